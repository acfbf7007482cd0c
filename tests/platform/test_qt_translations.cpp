// Qt's own texts in the window's language once the program has installed Qt's Chinese translations:
// the file dialog's labels, the message box's buttons and the text fields' context menus.
#include <QtTest>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/FileDialog.h"
#include "platform/QtTranslations.h"

using namespace Qt::StringLiterals;

class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fileDialogSpeaksChinese();
    void fileDialogTypeColumnSpeaksChinese();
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
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), u"取消"_s);
}

// The type column of the program's open dialog, as it shows a folder, a file of no known type, a text
// file and a picture: shared-mime-info 2.4 has no Chinese for the first three that Qt finds, and keeps
// the picture's only in its gettext catalogue; Qt's own word for a folder is untranslated.
void TestQtTranslations::fileDialogTypeColumnSpeaksChinese()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
    for (const auto& [name, bytes] : {std::pair{u"x.bin"_s, QByteArray("\x01\x02\xff", 3)},
                                      std::pair{u"y.txt"_s, QByteArray("hello\n")},
                                      std::pair{u"z.png"_s, QByteArray("\x89PNG\r\n\x1a\n")}}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QMap<QString, QString> types;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* model = dialog->findChild<QFileSystemModel*>();
        const QModelIndex folder = model ? model->index(dir.path()) : QModelIndex();
        // The model gathers the types on a thread of its own; what it has after the wait is compared below.
        (void)QTest::qWaitFor([&] {
            types.clear();
            for (int row = 0; row < model->rowCount(folder); ++row)
                types.insert(model->index(row, 0, folder).data().toString(), model->index(row, 2, folder).data().toString());
            return types.size() == 4 && !types.values().contains(QString());
        }, 10000);
        dialog->reject();
    });
    TFileDialog dialog(TFileDialog::Kind::Open, nullptr);
    dialog.Filter = u"all file (*.*)|*.*"_s;
    dialog.FileName = dir.filePath(u"y.txt"_s);
    QVERIFY(!dialog.Execute());
    const QMap<QString, QString> expected{
        {u"sub"_s, u"文件夹"_s}, {u"x.bin"_s, u"未知"_s}, {u"y.txt"_s, u"纯文本文档"_s}, {u"z.png"_s, u"PNG 图像"_s}};
    QCOMPARE(types, expected);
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
