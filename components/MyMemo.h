// TMyMemo: a text view that owns a byte buffer and shows it either as hex rows (STYLE_HEX), in which the
// user edits the bytes digit by digit, or as code-page text (STYLE_TXT), an ordinary text editor whose text
// becomes the buffer again when the hex style returns.
//
// The rest of the program exchanges bytes only through AddBuf / GetBuf / GetBufSize / Clear and the file
// operations; it never reads the text. In the hex style the text control keeps no copy of the text: it
// draws the rows on screen from the buffer (MemoTextControl.h, MemoTextModel.h). The editing rules, with
// the buffer, caret and selection they work on, are in MemoHexEditor.h; row geometry and caret rules in
// MemoGeometry.h.
#pragma once

#include <QString>
#include <memory>

#include "components/MemoGeometry.h"
#include "components/MemoHexEditor.h"
#include "components/MemoTextControl.h"
#include "components/MemoTextModel.h"

class QMenu;
class QMimeData;
class TMemoTextStyleEditor;

class TMyMemo : public TMemoTextControl {
    Q_OBJECT
    Q_PROPERTY(TBytesOfEachLine BytesOfEachLine READ BytesOfEachLine WRITE setBytesOfEachLine)
    Q_PROPERTY(TDisplayStyle DisplayStyle READ DisplayStyle WRITE setDisplayStyle)

public:
    explicit TMyMemo(QWidget* owner = nullptr);
    ~TMyMemo() override;

    // Row width in the hex style; setting it does not re-render (it takes effect at the next rendering).
    TBytesOfEachLine BytesOfEachLine() const { return FBytesOfEachLine; }
    void setBytesOfEachLine(TBytesOfEachLine value) {
        FBytesOfEachLine = value;
        FEditor.SetWidth(value);
    }

    // The style property alone: setting it does not re-render. SetDisplayStyle sets it and renders.
    TDisplayStyle DisplayStyle() const { return FDisplayStyle; }
    void setDisplayStyle(TDisplayStyle value) {
        FDisplayStyle = value;
        FEditor.SetHexStyle(value == STYLE_HEX);
    }
    void SetDisplayStyle(TDisplayStyle style);

    // --- buffer ---
    // Appends count bytes and re-renders from the last row that held text; raises OnChange.
    void AddBuf(const unsigned char* bytes, unsigned long count);
    // The buffer (null when empty). Valid until the next change of the buffer; the memo owns it.
    unsigned char* GetBuf() const { return GetBufSize() ? const_cast<unsigned char*>(FEditor.Bytes().Data()) : nullptr; }
    unsigned long GetBufSize() const { return FEditor.SizeBytes(); }
    // Empties buffer and text. Raises no OnChange: callers refresh what they show themselves.
    void Clear();
    // The user has edited the text in the text style; the buffer is rebuilt from it before the next hex view.
    bool TextIsDirty() const { return FDirty; }

    // --- the text control ---
    // The text as a whole: the hex rows, or the text of the text style.
    QString toPlainText() const;
    // In the text style the text editor is read-only as well.
    void setReadOnly(bool readOnly);

    // --- renderings ---
    void DisplayString();      // the whole buffer in the current style
    void DisplayHexString();   // the whole buffer as hex rows
    void DisplayTextString();  // the whole buffer as code-page text
    // Writes the full row that starts at byte position into out (its line break included).
    void FormatHexString(QString& out, unsigned long position, unsigned char bytesPerRow) const;
    // Re-renders the hex rows from firstRow to the end, leaving earlier lines untouched; raises OnChange.
    void UpdateLines(unsigned long firstRow);
    // Rebuilds the buffer from the text in the code page (line breaks become 0x0D 0x0A).
    void UpdateBuf();
    // Code-page bytes to text; zero bytes are shown as '.' (changed in the array given) and make the
    // memo read-only until the next hex rendering.
    QString Byte2ToTChar(unsigned char* bytes, unsigned long count);
    int GetFontAveWidth() const;

    // --- files: raw bytes, whole file at once ---
    // The largest file LoadFromFile takes. The whole file is held in memory, and the view's rows of it
    // (134 million at 8 bytes a row) stay well inside the range of its scroll bar.
    static constexpr unsigned long long MaxFileBytes = 1024ull * 1024 * 1024;
    // Replaces the buffer with the file's bytes and renders it, the caret (and the view with it) at the end
    // of the hex rows. False, changing nothing, when the file
    // cannot be opened or read, is larger than MaxFileBytes or does not fit in memory.
    bool LoadFromFile(const QString& fileName);
    // Writes the buffer to the file, replacing it only once the new content is complete. False when it
    // cannot be written (an existing file then stays as it was).
    bool SaveToFile(const QString& fileName);

    // Scrolls the view to its last line.
    void ScrollToBottom();

    // Adds a separator, then "复制" (copy the selection; enabled while there is one) and "全选" (select
    // all) acting on this memo, to a context menu of the window's own.
    void AddCopyActions(QMenu* menu);

signals:
    // Raised on every change of the content except Clear, and on every edit the user makes.
    void OnChange();

protected:
    // Sets FDirty in the text style, then raises OnChange.
    virtual void Change();

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    class TChangeGuard;
    class TEditorView;

    // Keys of the hex style: the navigation keys and Delete as the editor's keys, then typed characters.
    bool KeyDown(QKeyEvent* e);
    void KeyPress(QChar c) { FEditor.KeyPress(c); }
    static bool IsHexKey(QChar& c) { return memo::HexEditor::IsHexKey(c); }

    // The editor's corrections run after the current event and before any further key or mouse input,
    // however much of it is already waiting in the queue: while they wait, the application's input is
    // watched, and a posted event covers the case of no input at all.
    void WatchInputForCorrections();
    // Handles every waiting correction, including those that the handlers make in turn.
    void HandlePosted();
    bool eventFilter(QObject* watched, QEvent* e) override;

    // The hex rows shown again from the buffer, from a line on or whole, and the view told.
    void ShowRowsFrom(int line) { FEditor.ShowRowsFrom(line); }
    void ShowTextStyle(bool shown);
    void OnTextChanged();

    bool FDirty = false;
    TBytesOfEachLine FBytesOfEachLine = LEN_EIGHT;
    TDisplayStyle FDisplayStyle = STYLE_HEX;
    // The buffer, the hex rows it shows, the caret and selection, and the hex editing rules over them.
    memo::HexEditor FEditor;
    std::unique_ptr<TEditorView> FView;
    TMemoTextStyleEditor* FTextEditor = nullptr;  // the text style's ordinary editor, over the hex view
    bool FWatchingInput = false;  // the application's input is watched while corrections wait
    int FInternalEdit = 0;  // > 0 while the memo itself changes the text (OnChange is then raised explicitly)
};
