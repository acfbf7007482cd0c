// Qt's own texts in the window's language once the program has installed Qt's Chinese translations:
// the file dialog's labels, the message box's buttons and the text fields' context menus.
#include <QtTest>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QMessageBox>
#include <QPushButton>

#include "platform/QtTranslations.h"

using namespace Qt::StringLiterals;

class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fileDialogSpeaksChinese();
    void messageBoxButtonsSpeakChinese();
    void lineEditContextMenuSpeaksChinese();
};

void TestQtTranslations::initTestCase()
{
    QVERIFY2(platform::InstallQtChineseTranslations(), "qtbase_zh_CN.qm: install qt6-translations-l10n (scripts/setup)");
}

void TestQtTranslations::fileDialogSpeaksChinese()
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    QVERIFY2(labels.contains(u"查找范围："_s), qPrintable(labels.join(u'|')));  // "Look in:"
    QVERIFY2(labels.contains(u"文件名称(&N)："_s), qPrintable(labels.join(u'|')));  // "File &name:"
    // The file list's type column, named by the default locale.
    QCOMPARE(QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment(), u"文件夹"_s);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), u"取消"_s);
}

void TestQtTranslations::messageBoxButtonsSpeakChinese()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), u"确定"_s);
}

void TestQtTranslations::lineEditContextMenuSpeaksChinese()
{
    QLineEdit edit(QStringLiteral("text"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    QVERIFY2(texts.contains(u"复制(&C)"_s), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(u"全选"_s), qPrintable(texts.join(u'|')));
}

QTEST_MAIN(TestQtTranslations)
#include "test_qt_translations.moc"
