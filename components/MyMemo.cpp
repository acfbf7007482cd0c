// Buffer, renderings and files of the hex memo. Editing (keys, mouse, posted events) is in MyMemoEditing.cpp.
#include "components/MyMemo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstring>
#include <new>

#include "components/MemoRowText.h"
#include "platform/CodePage.h"
#include "platform/FileSave.h"

// While alive, text changes made by the memo itself do not raise OnChange on their own; the memo raises
// it once, where the content as a whole has changed.
class TMyMemo::TChangeGuard {
public:
    explicit TChangeGuard(TMyMemo& memo) : m_memo(memo) { ++m_memo.FInternalEdit; }
    ~TChangeGuard() { --m_memo.FInternalEdit; }
    TChangeGuard(const TChangeGuard&) = delete;
    TChangeGuard& operator=(const TChangeGuard&) = delete;

private:
    TMyMemo& m_memo;
};

TMyMemo::TMyMemo(QWidget* owner) : QPlainTextEdit(owner) {
    QFont fixedPitch(QStringLiteral("Courier New"));
    fixedPitch.setStyleHint(QFont::TypeWriter);
    fixedPitch.setFixedPitch(true);
    setFont(fixedPitch);
    // Every position is computed as (column, row): a row must never wrap onto a second line.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    // The buffer follows the text only through the memo's own edits; an undo would bypass them.
    setUndoRedoEnabled(false);
    connect(this, &QPlainTextEdit::textChanged, this, &TMyMemo::OnTextChanged);
}

TMyMemo::~TMyMemo() {
    if (FWatchingInput) QCoreApplication::instance()->removeEventFilter(this);
}

void TMyMemo::OnTextChanged() {
    if (FInternalEdit == 0) Change();
}

void TMyMemo::Change() {
    if (FDisplayStyle == STYLE_TXT) FDirty = true;
    emit OnChange();
}

void TMyMemo::ReplaceBuffer(std::unique_ptr<unsigned char[]> block, unsigned long size) {
    FBuf = std::move(block);
    FBufSize = size;
}

void TMyMemo::Clear() {
    FPosted.clear();  // corrections of text that is gone
    FBuf.reset();
    FBufSize = 0;
    TChangeGuard quiet(*this);
    QPlainTextEdit::clear();
}

void TMyMemo::AddBuf(const unsigned char* bytes, unsigned long count) {
    HandlePosted();  // a byte still being typed goes in before the new ones
    if (FDisplayStyle == STYLE_TXT) {
        // Hex rows do not belong in a text view: keep the user's text edits, append, show the whole as text.
        if (FDirty) UpdateBuf();
    }
    const int linesBefore = LinesHoldingText();
    std::unique_ptr<unsigned char[]> block(new unsigned char[FBufSize + count]);
    if (FBufSize) std::memcpy(block.get(), FBuf.get(), FBufSize);
    if (count) std::memcpy(block.get() + FBufSize, bytes, count);
    ReplaceBuffer(std::move(block), FBufSize + count);
    if (FDisplayStyle == STYLE_TXT) {
        DisplayTextString();
        return;
    }
    UpdateLines(linesBefore > 0 ? static_cast<unsigned long>(linesBefore - 1) : 0);
}

int TMyMemo::LinesHoldingText() const {
    const QTextDocument* doc = document();
    int lines = doc->blockCount();
    if (doc->lastBlock().length() <= 1) --lines;  // an empty last line after a final line break
    return lines;
}

void TMyMemo::SetDisplayStyle(TDisplayStyle style) {
    FDisplayStyle = style;
    DisplayString();
}

void TMyMemo::DisplayString() {
    if (FDisplayStyle == STYLE_HEX)
        DisplayHexString();
    else
        DisplayTextString();
}

QString TMyMemo::RenderHexRows(unsigned long firstRow) const {
    return memo::RenderRows(FBuf.get(), FBufSize, Geometry(), firstRow);
}

void TMyMemo::DisplayHexString() {
    if (FDirty) UpdateBuf();
    setReadOnly(false);
    {
        TChangeGuard quiet(*this);
        setPlainText(FBufSize ? RenderHexRows(0) : QString());
    }
    Change();
    FDirty = false;
}

void TMyMemo::DisplayTextString() {
    QString text;
    if (FBufSize) {
        std::unique_ptr<unsigned char[]> scratch(new unsigned char[FBufSize]);
        std::memcpy(scratch.get(), FBuf.get(), FBufSize);
        text = Byte2ToTChar(scratch.get(), FBufSize);
    }
    {
        TChangeGuard quiet(*this);
        setPlainText(text);
    }
    Change();
    FDirty = false;
}

void TMyMemo::FormatHexString(QString& out, unsigned long position, unsigned char bytesPerRow) const {
    const memo::RowGeometry g = memo::GeometryOf(bytesPerRow == 8 ? LEN_EIGHT : bytesPerRow == 16 ? LEN_SIXTEEN : LEN_THIRTY2);
    // Callers ask for full rows only; a row past the end of the buffer still reads nothing beyond it.
    const unsigned long available = position < FBufSize ? FBufSize - position : 0;
    const unsigned long count = std::min(static_cast<unsigned long>(g.bytesPerRow), available);
    out = count ? memo::RenderRows(FBuf.get() + position, count, g, 0) : QString();
}

void TMyMemo::UpdateLines(unsigned long firstRow) {
    QTextDocument* doc = document();
    const QTextBlock first = doc->findBlockByNumber(static_cast<int>(firstRow));
    const int endPosition = doc->characterCount() - 1;
    QTextCursor tail(doc);
    tail.setPosition(first.isValid() ? first.position() : endPosition);
    tail.setPosition(endPosition, QTextCursor::KeepAnchor);
    {
        TChangeGuard quiet(*this);
        tail.insertText(RenderHexRows(firstRow));
    }
    setTextCursor(tail);
    Change();
}

void TMyMemo::UpdateBuf() {
    // The document keeps a line break as a block separator; in the buffer it is CR LF.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    text.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    const QByteArray bytes = platform::toAnsi(text);
    const auto size = static_cast<unsigned long>(bytes.size());
    std::unique_ptr<unsigned char[]> block(size ? new unsigned char[size] : nullptr);
    if (size) std::memcpy(block.get(), bytes.constData(), size);
    ReplaceBuffer(std::move(block), size);
    FDirty = false;
}

QString TMyMemo::Byte2ToTChar(unsigned char* bytes, unsigned long count) {
    bool replacedZero = false;
    for (unsigned long i = 0; i < count; ++i) {
        if (bytes[i] == 0) {
            bytes[i] = '.';
            replacedZero = true;
        }
    }
    // The dots cannot be told from real dots any more: editing that text would corrupt the zero bytes.
    if (replacedZero) setReadOnly(true);
    return platform::fromAnsi(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count)));
}

int TMyMemo::GetFontAveWidth() const { return QFontMetrics(font()).averageCharWidth(); }

namespace {
// Memory the text control takes for each byte it shows as hex rows (measured: about 57).
constexpr unsigned long kViewBytesPerByte = 64;
}  // namespace

bool TMyMemo::LoadFromFile(const QString& fileName) {
    // Only a regular file has an end to read up to: a pipe could wait for ever, a device never end.
    if (!QFileInfo(fileName).isFile()) return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 fileBytes = file.size();
    if (fileBytes < 0 || static_cast<unsigned long long>(fileBytes) > MaxFileBytes) return false;
    const auto size = static_cast<unsigned long>(fileBytes);

    // Everything that can fail (memory, the read, the rendering) happens before the buffer is replaced, so
    // that a failed load leaves buffer and view as they were.
    std::unique_ptr<unsigned char[]> block(size ? new (std::nothrow) unsigned char[size] : nullptr);
    if (size && !block) return false;
    for (unsigned long done = 0; done < size;) {
        const qint64 got = file.read(reinterpret_cast<char*>(block.get()) + done, static_cast<qint64>(size - done));
        if (got <= 0) return false;  // the file shrank or cannot be read: nothing beyond what it gave
        done += static_cast<unsigned long>(got);
    }
    // A file that reads on past its size (one that grows, or a kernel file that gives no size) is not the
    // file whose size was taken.
    char beyond = 0;
    if (file.read(&beyond, 1) != 0) return false;
    // The text control does not survive running out of memory (it does not fail, it crashes), so the room
    // its rows will take is asked for, and given back, before it builds them.
    if (size && !std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size * kViewBytesPerByte])) return false;
    std::unique_ptr<unsigned char[]> oldBlock = std::move(FBuf);
    const unsigned long oldSize = FBufSize;
    const bool oldDirty = FDirty;
    bool viewTouched = false;
    try {
        QString text;
        if (FDisplayStyle == STYLE_HEX) {
            text = size ? memo::RenderRows(block.get(), size, Geometry(), 0) : QString();
        } else if (size) {
            std::unique_ptr<unsigned char[]> scratch(new unsigned char[size]);
            std::memcpy(scratch.get(), block.get(), size);
            text = Byte2ToTChar(scratch.get(), size);
        }
        ReplaceBuffer(std::move(block), size);
        {
            TChangeGuard quiet(*this);
            if (FDisplayStyle == STYLE_HEX) setReadOnly(false);
            viewTouched = true;
            setPlainText(text);
        }
    } catch (const std::bad_alloc&) {
        // The rendering did not fit in memory: the old buffer comes back, and its view if it was touched.
        ReplaceBuffer(std::move(oldBlock), oldSize);
        FDirty = oldDirty;
        if (viewTouched) {
            TChangeGuard quiet(*this);
            try {
                if (FDisplayStyle == STYLE_HEX) {
                    setPlainText(RenderHexRows(0));
                } else {
                    std::unique_ptr<unsigned char[]> scratch(new unsigned char[FBufSize ? FBufSize : 1]);
                    if (FBufSize) std::memcpy(scratch.get(), FBuf.get(), FBufSize);
                    setPlainText(Byte2ToTChar(scratch.get(), FBufSize));
                }
            } catch (const std::bad_alloc&) {
                // Not even the old view fits: an empty buffer is at least in step with an empty view.
                FBuf.reset();
                FBufSize = 0;
                QPlainTextEdit::clear();
            }
        }
        return false;
    }
    // The file's bytes supersede any text edited in the text style.
    FDirty = false;
    FPosted.clear();
    Change();
    FDirty = false;
    return true;
}

bool TMyMemo::SaveToFile(const QString& fileName) {
    return platform::SaveFileContent(
        fileName, QByteArrayView(reinterpret_cast<const char*>(FBuf.get()), static_cast<qsizetype>(FBufSize)));
}

void TMyMemo::ScrollToBottom() {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}
