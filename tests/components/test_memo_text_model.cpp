// The hex view's text without a stored copy: the rendering of the buffer, a tail typed at its end and one
// character typed over a cell, against a plain string that is edited the same way.
#include <QRandomGenerator>
#include <QTest>
#include <memory>

#include "components/MemoRowText.h"
#include "components/MemoTextModel.h"
#include "support/MemoBytes.h"

Q_DECLARE_METATYPE(TBytesOfEachLine)

namespace {

// The bytes a model holds, set and read as a byte array.
struct Bytes {
    Bytes(memo::TextModel& model, const QByteArray& initial) : model(model) { Set(initial); }
    void Set(const QByteArray& bytes) {
        memo::ByteBuffer& buffer = model.Buffer();
        QVERIFY(buffer.Reserve(static_cast<unsigned long>(bytes.size())));
        std::copy(bytes.begin(), bytes.end(), buffer.Data());
        buffer.SetSize(static_cast<unsigned long>(bytes.size()));
    }
    QByteArray Get() const { return QByteArray(reinterpret_cast<const char*>(Data()), qsizetype(Size())); }
    const unsigned char* Data() const { return model.Bytes(); }
    unsigned long Size() const { return model.SizeBytes(); }
    memo::TextModel& model;
};

// Every query of the model against the same text held as a string; an empty string when they agree.
QString Disagreement(const memo::TextModel& model, const QString& text) {
    if (model.Text() != text) return QStringLiteral("text [%1], expected [%2]").arg(model.Text(), text);
    if (model.Length() != text.size()) return QStringLiteral("length");
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (model.LineCount() != lines.size()) return QStringLiteral("line count %1, expected %2").arg(model.LineCount()).arg(lines.size());
    qint64 start = 0;
    for (int line = 0; line < lines.size(); ++line) {
        if (model.LineStart(line) != start) return QStringLiteral("start of line %1").arg(line);
        if (model.LineLength(line) != lines[line].size()) return QStringLiteral("length of line %1").arg(line);
        if (model.LineText(line) != lines[line]) return QStringLiteral("text of line %1").arg(line);
        for (qint64 p = start; p <= start + lines[line].size(); ++p) {
            if (model.LineOf(p) != line) return QStringLiteral("line of position %1").arg(p);
        }
        start += lines[line].size() + 1;
    }
    // Stretches of the text, as a selection copies them: across rows, the overlay and the tail.
    for (qint64 from = 0; from < text.size(); from += 7) {
        const qint64 to = std::min<qint64>(text.size(), from + 61);
        if (model.Text(from, to) != text.mid(from, to - from)) return QStringLiteral("text from %1 to %2").arg(from).arg(to);
    }
    return QString();
}

QString Rows(const QByteArray& bytes, TBytesOfEachLine width) { return memotest::Rendering(bytes, width); }

}  // namespace

class TestMemoTextModel : public QObject {
    Q_OBJECT

private slots:
    void renderingOfTheBuffer_data();
    void renderingOfTheBuffer();
    void typingAByteAtTheEnd_data();
    void typingAByteAtTheEnd();
    void digitTypedOverACell();
    void randomEditsAgreeWithAString();
};

void TestMemoTextModel::renderingOfTheBuffer_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("size");
    for (const int size : {0, 1, 7, 8, 15, 16, 20, 32, 33, 100}) {
        QTest::addRow("8 a row, %d bytes", size) << LEN_EIGHT << size;
        QTest::addRow("16 a row, %d bytes", size) << LEN_SIXTEEN << size;
        QTest::addRow("32 a row, %d bytes", size) << LEN_THIRTY2 << size;
    }
}

void TestMemoTextModel::renderingOfTheBuffer() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, size);
    memo::TextModel model;
    Bytes bytes(model, memotest::Counting(size, 0xF0));
    model.Render(memo::GeometryOf(width));
    const QString rows = memo::RenderRows(bytes.Data(), bytes.Size(), memo::GeometryOf(width), 0);
    QCOMPARE(rows, Rows(bytes.Get(), width));
    QCOMPARE(Disagreement(model, rows), QString());
    QCOMPARE(model.RenderedLength(), rows.size());
}

void TestMemoTextModel::typingAByteAtTheEnd_data() {
    QTest::addColumn<TBytesOfEachLine>("width");
    QTest::addColumn<int>("size");
    QTest::newRow("a cell") << LEN_SIXTEEN << 3;
    QTest::newRow("the cell before the gap") << LEN_SIXTEEN << 7;
    QTest::newRow("the cell that fills the row") << LEN_SIXTEEN << 15;
    QTest::newRow("32 a row, before the gap") << LEN_THIRTY2 << 47;
    QTest::newRow("8 a row, filling it") << LEN_EIGHT << 7;
    QTest::newRow("into an empty buffer") << LEN_EIGHT << 0;
}

// What the memo does when the two digits of a new byte are typed at the end: first digit, second digit,
// the separator, the byte stored, then the gap spaces or the line break that follow; the text at every
// step is the one typed so far.
void TestMemoTextModel::typingAByteAtTheEnd() {
    QFETCH(TBytesOfEachLine, width);
    QFETCH(int, size);
    const QByteArray before = memotest::Counting(size);
    memo::TextModel model;
    Bytes bytes(model, before);
    model.Render(memo::GeometryOf(width));
    QString text = Rows(before, width);
    const QString after = Rows(before + '\xAB', width);
    const auto type = [&](const QString& typed) {
        model.Replace(text.size(), 0, typed);
        text += typed;
    };
    type(QStringLiteral("A"));
    QCOMPARE(Disagreement(model, text), QString());
    type(QStringLiteral("B"));
    type(QStringLiteral(" "));
    QCOMPARE(Disagreement(model, text), QString());
    bytes.Set(before + '\xAB');
    model.BufferChanged();
    QCOMPARE(Disagreement(model, text), QString());  // storing the byte changes nothing shown
    while (text.size() < after.size()) {
        type(after.mid(text.size(), 1));
        QCOMPARE(Disagreement(model, text), QString());
    }
    QCOMPARE(model.Text(), after);
    QCOMPARE(model.RenderedLength(), model.Length());  // nothing of it held apart from the rows
}

void TestMemoTextModel::digitTypedOverACell() {
    memo::TextModel model;
    Bytes bytes(model, memotest::Counting(20));
    model.Render(memo::GeometryOf(LEN_SIXTEEN));
    QString text = Rows(bytes.Get(), LEN_SIXTEEN);
    model.Replace(27, 1, QStringLiteral("F"));
    text[27] = QLatin1Char('F');
    QCOMPARE(Disagreement(model, text), QString());
    QByteArray stored = bytes.Get();
    stored[8] = '\xF8';
    bytes.Set(stored);
    model.BufferChanged();
    QCOMPARE(Disagreement(model, text), QString());
    QCOMPARE(model.Text(), Rows(stored, LEN_SIXTEEN));
    // Rows shown again from line 1 on: earlier lines keep what they show.
    model.Replace(0, 1, QStringLiteral("9"));
    model.RenderFromLine(1);
    text = Rows(stored, LEN_SIXTEEN);
    text[0] = QLatin1Char('9');
    QCOMPARE(Disagreement(model, text), QString());
}

void TestMemoTextModel::randomEditsAgreeWithAString() {
    for (const quint32 seed : {1u, 2u, 3u}) {
        QRandomGenerator random(seed);
        memo::TextModel model;
        Bytes bytes(model, memotest::Counting(40));
        model.Render(memo::GeometryOf(LEN_SIXTEEN));
        QString text = Rows(bytes.Get(), LEN_SIXTEEN);
        const QString alphabet = QStringLiteral("0A \n");
        for (int step = 0; step < 300; ++step) {
            const qint64 at = random.bounded(int(text.size()) + 1);
            const int replace = at < text.size() ? int(random.bounded(2)) : 0;
            const QString typed = alphabet.mid(int(random.bounded(int(alphabet.size()))), 1);
            model.Replace(at, replace, typed);
            text.replace(int(at), replace, typed);
            const QString why = Disagreement(model, text);
            if (!why.isEmpty()) QFAIL(qPrintable(QStringLiteral("seed %1, step %2: %3").arg(seed).arg(step).arg(why)));
        }
        model.Render(memo::GeometryOf(LEN_SIXTEEN));
        QCOMPARE(model.Text(), Rows(bytes.Get(), LEN_SIXTEEN));
    }
}

QTEST_MAIN(TestMemoTextModel)
#include "test_memo_text_model.moc"
