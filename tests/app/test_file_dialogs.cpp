// The window's open and save dialogs as Qt shows them: a name typed into the open dialog that does not
// exist goes through to the load (and its red line), and both dialogs are freed with the window.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "platform/FileDialog.h"
#include "support/AppFixture.h"

using namespace Qt::StringLiterals;

namespace {

// What happened to a name typed into the next file dialog.
struct TypedName {
    bool dialogSeen = false;
    bool refused = false;  // the dialog said the file was not found and would not close
};

// Answers the next file dialog as a user does: types `name` into its file name field and presses Return.
// A dialog that refuses the name shows a warning box from inside the key press; the box is closed and the
// dialog cancelled, so that the test goes on.
void typeIntoNextFileDialog(const QString& name, TypedName& outcome) {
    QTimer::singleShot(0, qApp, [name, &outcome] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        outcome.dialogSeen = true;
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!field) {
            dialog->reject();
            return;
        }
        field->setText(name);
        QTimer::singleShot(0, dialog, [&outcome] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                outcome.refused = true;
                box->reject();
            }
        });
        QTest::keyClick(field, Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject();
    });
}

}  // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void openDialogLetsAMissingNameReachTheLoad();
    void dialogsAreFreedWithTheWindow();
};

void FileDialogsTest::openDialogLetsAMissingNameReachTheLoad() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));

    AppFixture app;
    platform::SetFileDialogPresenter({});  // Qt's own dialog, not the fixture's answers
    TypedName outcome;
    typeIntoNextFileDialog(missing, outcome);
    app.form().Button16Click();

    QVERIFY2(outcome.dialogSeen, "no file dialog was shown");
    QVERIFY2(!outcome.refused, "the open dialog refused a name that does not exist");
    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{u"无法读取文件: "_s + missing, clRed}}));
}

void FileDialogsTest::dialogsAreFreedWithTheWindow() {
    AppFixture app;
    const QPointer<TFileDialog> save = app.form().SaveDialog1;
    const QPointer<TFileDialog> open = app.form().OpenDialog1;
    QVERIFY(save && open);
    app.destroyForm();
    QVERIFY(save.isNull());
    QVERIFY(open.isNull());
}

QTEST_MAIN(FileDialogsTest)
#include "test_file_dialogs.moc"
