// The activity log: dated lines in blue or red at the bottom of the window, cleared or exported from its
// context menu.
#include "app/main.h"

#include <QDateTime>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/CodePage.h"
#include "platform/FileDialog.h"
#include "platform/FileSave.h"
#include "platform/LogTime.h"

using namespace Qt::StringLiterals;

void TMainForm::AddLog(const QString& text, TColor color) {
    const QString prefix = platform::LogLinePrefix(QDateTime::currentDateTime());
    const QString line = platform::fromAnsi(platform::toAnsi(prefix) + platform::toAnsi(text));

    QTextCharFormat format;
    format.setForeground(TColorToQColor(color));
    format.setProperty(LogColorProperty, color);
    QTextCursor cursor(RichEdit1->document());
    cursor.movePosition(QTextCursor::End);
    if (!RichEdit1->document()->isEmpty())
        cursor.insertBlock();
    cursor.setBlockCharFormat(format);
    cursor.insertText(line, format);
    RichEdit1->setCurrentCharFormat(format);

    QScrollBar* scroll = RichEdit1->verticalScrollBar();
    scroll->setValue(scroll->maximum());
}

void TMainForm::Save1Click() { RichEdit1->clear(); }

void TMainForm::Save2Click() {
    SaveDialog1->Filter = QStringLiteral("txt file (*.txt)|*.txt|all file (*.*)|*.*");
    if (!SaveDialog1->Execute())
        return;
    QString fileName = SaveDialog1->FileName;
    // The extension test is on the code-page bytes and case-sensitive: "a.TXT" becomes "a.TXT.txt".
    if (!platform::toAnsi(fileName).contains(".txt"))
        fileName += QStringLiteral(".txt");

    // Every line ends with a line break, so the file is the lines one after another and an empty log is
    // an empty file.
    QString text;
    if (!RichEdit1->document()->isEmpty()) {
        for (QTextBlock block = RichEdit1->document()->begin(); block.isValid(); block = block.next())
            text += block.text() + QLatin1Char('\n');
    }
    const QByteArray bytes = platform::toAnsi(text);

    if (!platform::SaveFileContent(fileName, bytes))
        AddLog(u"导出信息失败: "_s + fileName, clRed);
}
