#include "components/MemoClipboard.h"

#include <QMimeData>
#include <QStringList>
#include <memory>

#include "components/MemoTextSnapshot.h"

using namespace Qt::StringLiterals;

namespace memo {

namespace {

constexpr qint64 kTextMadeWhenPastedAbove = 1 << 20;

// The clipboard's data of a long selection: plain text, made each time something asks for it.
class SnapshotMimeData : public QMimeData {
public:
    explicit SnapshotMimeData(std::unique_ptr<TextSnapshot> snapshot) : m_snapshot(std::move(snapshot)) {}

    QStringList formats() const override { return {u"text/plain"_s}; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == "text/plain"_L1; }

protected:
    // Asked for as "text/plain" or "text/plain;charset=utf-8", as a string or as bytes; QMimeData turns
    // the string into the UTF-8 bytes.
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        if (!mimeType.startsWith("text/plain"_L1)) return {};
        return m_snapshot->Text();
    }

private:
    std::unique_ptr<TextSnapshot> m_snapshot;
};

}  // namespace

QMimeData* MimeDataOf(const TextModel& text, qint64 from, qint64 to) {
    if (to - from > kTextMadeWhenPastedAbove) {
        if (auto snapshot = TextSnapshot::Take(text, from, to)) return new SnapshotMimeData(std::move(snapshot));
        return new QMimeData;  // no memory even for the bytes: nothing is copied
    }
    auto* data = new QMimeData;
    data->setText(text.Text(from, to));
    return data;
}

}  // namespace memo
