// Buffer, renderings and files of the hex memo. Editing (keys, mouse, posted events) is in MyMemoEditing.cpp.
#include "components/MyMemo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <cstring>
#include <new>

#include "components/MemoRowText.h"
#include "components/MemoTextStyleEditor.h"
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

// What the editor's changes ask of the memo's view.
class TMyMemo::TEditorView : public memo::EditorView {
public:
    explicit TEditorView(TMyMemo& memo) : m_memo(memo) {}
    void TextChanged() override { m_memo.TextChanged(); }
    void BytesStored() override { m_memo.viewport()->update(); }
    void CaretMoved(bool hadSelection) override { m_memo.CaretMoved(hadSelection); }
    void ContentChanged() override { m_memo.Change(); }
    void ScrollToEdge(bool bottom) override {
        if (bottom)
            m_memo.ScrollToBottom();
        else
            m_memo.verticalScrollBar()->setValue(m_memo.verticalScrollBar()->minimum());
    }
    void CorrectionsWaiting() override { m_memo.WatchInputForCorrections(); }

private:
    TMyMemo& m_memo;
};

TMyMemo::TMyMemo(QWidget* owner) : TMemoTextControl(owner), FView(std::make_unique<TEditorView>(*this)) {
    SetDocument(&FEditor.Text(), &FEditor.CaretAndSelection());
    FEditor.SetView(FView.get());
    QFont fixedPitch(QStringLiteral("Courier New"));
    fixedPitch.setStyleHint(QFont::TypeWriter);
    fixedPitch.setFixedPitch(true);
    setFont(fixedPitch);

    // The text style's editor lies over the hex view while that style is shown. It takes no focus of its
    // own: the memo keeps the focus and hands it keys, input-method text and focus changes.
    FTextEditor = new TMemoTextStyleEditor(this);
    FTextEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    FTextEditor->setWordWrapMode(QTextOption::NoWrap);
    FTextEditor->setUndoRedoEnabled(false);
    FTextEditor->setFocusPolicy(Qt::NoFocus);
    FTextEditor->viewport()->installEventFilter(this);
    FTextEditor->hide();
    connect(FTextEditor, &QPlainTextEdit::textChanged, this, &TMyMemo::OnTextChanged);
}

TMyMemo::~TMyMemo() {
    FEditor.SetView(nullptr);
    if (FWatchingInput) QCoreApplication::instance()->removeEventFilter(this);
}

void TMyMemo::OnTextChanged() {
    if (FInternalEdit == 0) Change();
}

void TMyMemo::Change() {
    if (FDisplayStyle == STYLE_TXT) FDirty = true;
    emit OnChange();
}

QString TMyMemo::toPlainText() const {
    return FDisplayStyle == STYLE_TXT ? FTextEditor->toPlainText() : TMemoTextControl::toPlainText();
}

void TMyMemo::setReadOnly(bool readOnly) {
    TMemoTextControl::setReadOnly(readOnly);
    FEditor.SetReadOnly(readOnly);
    FTextEditor->setReadOnly(readOnly);
}

void TMyMemo::ShowTextStyle(bool shown) {
    if (shown) {
        FTextEditor->setGeometry(rect());
        FTextEditor->raise();
        FTextEditor->show();
        if (hasFocus()) {
            QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
            FTextEditor->HandleFocus(&in);
        }
    } else {
        FTextEditor->hide();
    }
}

void TMyMemo::resizeEvent(QResizeEvent* e) {
    TMemoTextControl::resizeEvent(e);
    FTextEditor->setGeometry(rect());
}

void TMyMemo::Clear() {
    FEditor.Clear();
    TChangeGuard quiet(*this);
    FTextEditor->clear();
}

void TMyMemo::AddBuf(const unsigned char* bytes, unsigned long count) {
    HandlePosted();  // a byte still being typed goes in before the new ones
    if (FDisplayStyle == STYLE_TXT) {
        // Hex rows do not belong in a text view: keep the user's text edits, append, show the whole as text.
        if (FDirty) UpdateBuf();
    }
    const int linesBefore = FEditor.LinesHoldingText();
    FEditor.AppendBytes(bytes, count);
    if (FDisplayStyle == STYLE_TXT) {
        DisplayTextString();
        return;
    }
    UpdateLines(linesBefore > 0 ? static_cast<unsigned long>(linesBefore - 1) : 0);
}

void TMyMemo::SetDisplayStyle(TDisplayStyle style) {
    setDisplayStyle(style);
    DisplayString();
}

void TMyMemo::DisplayString() {
    if (FDisplayStyle == STYLE_HEX)
        DisplayHexString();
    else
        DisplayTextString();
}

void TMyMemo::DisplayHexString() {
    if (FDirty) UpdateBuf();
    setReadOnly(false);
    ShowTextStyle(false);
    // As when a text control is given a new text: the caret at its start, the view at the top.
    ShowRowsFrom(0);
    SetCaretPosition(0);
    {
        TChangeGuard quiet(*this);
        FTextEditor->clear();
    }
    Change();
    FDirty = false;
}

void TMyMemo::DisplayTextString() {
    QString text;
    if (GetBufSize()) {
        const unsigned long size = GetBufSize();
        std::unique_ptr<unsigned char[]> scratch(new unsigned char[size]);
        std::memcpy(scratch.get(), GetBuf(), size);
        text = Byte2ToTChar(scratch.get(), size);
    }
    {
        TChangeGuard quiet(*this);
        FTextEditor->setPlainText(text);
    }
    ShowTextStyle(true);
    Change();
    FDirty = false;
}

void TMyMemo::FormatHexString(QString& out, unsigned long position, unsigned char bytesPerRow) const {
    const memo::RowGeometry g = memo::GeometryOf(bytesPerRow == 8 ? LEN_EIGHT : bytesPerRow == 16 ? LEN_SIXTEEN : LEN_THIRTY2);
    // Callers ask for full rows only; a row past the end of the buffer still reads nothing beyond it.
    const unsigned long available = position < GetBufSize() ? GetBufSize() - position : 0;
    const unsigned long count = std::min(static_cast<unsigned long>(g.bytesPerRow), available);
    out = count ? memo::RenderRows(GetBuf() + position, count, g, 0) : QString();
}

void TMyMemo::UpdateLines(unsigned long firstRow) { FEditor.UpdateLines(firstRow); }

void TMyMemo::UpdateBuf() {
    // The document keeps a line break as a block separator; in the buffer it is CR LF.
    QString text = FTextEditor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    text.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    const QByteArray bytes = platform::toAnsi(text);
    const auto size = static_cast<unsigned long>(bytes.size());
    std::unique_ptr<unsigned char[]> block(size ? new unsigned char[size] : nullptr);
    if (size) std::memcpy(block.get(), bytes.constData(), size);
    FEditor.ReplaceBytes(memo::ByteBuffer(std::move(block), size));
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

bool TMyMemo::LoadFromFile(const QString& fileName) {
    // Only a regular file has an end to read up to: a pipe could wait for ever, a device never end.
    if (!QFileInfo(fileName).isFile()) return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 fileBytes = file.size();
    if (fileBytes < 0 || static_cast<unsigned long long>(fileBytes) > MaxFileBytes) return false;
    const auto size = static_cast<unsigned long>(fileBytes);

    // Everything that can fail (memory, the read) happens before the buffer is replaced, so that a failed
    // load leaves buffer and view as they were. The view itself needs no memory for the bytes it shows.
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
    if (FDisplayStyle == STYLE_TXT) {
        // The text style's editor keeps the whole text, and crashes rather than fails when memory runs
        // out: the room it will take is asked for, and given back, first.
        if (size && !std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size * 8ul])) return false;
    }
    FEditor.DropCorrections();  // corrections of text that is gone
    FEditor.ReplaceBytes(memo::ByteBuffer(std::move(block), size));
    // The file's bytes supersede any text edited in the text style.
    FDirty = false;
    DisplayString();
    // The window shows a loaded file from its end: the caret goes there too, so that typing goes on from
    // the end of the data that is in view, not from byte 0 off screen.
    if (FDisplayStyle == STYLE_HEX) SetCaretPosition(FEditor.Text().Length());
    return true;
}

bool TMyMemo::SaveToFile(const QString& fileName) {
    return platform::SaveFileContent(
        fileName, QByteArrayView(reinterpret_cast<const char*>(FEditor.Bytes().Data()), static_cast<qsizetype>(GetBufSize())));
}

void TMyMemo::ScrollToBottom() {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}
