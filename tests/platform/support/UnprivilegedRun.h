// Runs checks as a user who is not root. Root passes every permission check, and CI runs as root, so a test
// of what a folder or a file refuses would check nothing there. Under root the test program runs one of its
// own test functions again as the user nobody, in a child process:
//
//   void T::savesWhereTheFolderRefuses() {
//       if (testrun::isUnprivilegedChild()) { checksAsTheUser(testrun::childFolder()); return; }
//       ... prepare a folder, testrun::handToNobody(path) for what the user owns ...
//       if (testrun::runningAsRoot()) QVERIFY2(testrun::rerunAsNobody(folder, output), qPrintable(output));
//       else checksAsTheUser(folder);   // a developer who is not root runs them directly
//       ... look at what the checks left in the folder ...
//   }
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace testrun {

inline const char* folderVariable() { return "MERIVAX_TEST_UNPRIVILEGED_FOLDER"; }

inline bool runningAsRoot() { return ::geteuid() == 0; }

// True inside the child that rerunAsNobody started.
inline bool isUnprivilegedChild() { return qEnvironmentVariableIsSet(folderVariable()) && !runningAsRoot(); }

// The folder the parent prepared, inside the child.
inline QString childFolder() { return qEnvironmentVariable(folderVariable()); }

// Gives a file or folder to nobody:nogroup; false when there is no such user or the change is refused.
inline bool handToNobody(const QString& path) {
    const passwd* user = ::getpwnam("nobody");
    const group* users = ::getgrnam("nogroup");
    return user && users && ::chown(QFile::encodeName(path).constData(), user->pw_uid, users->gr_gid) == 0;
}

// Runs the current test function of this program again as nobody:nogroup with no supplementary groups,
// with childFolder() giving `folder`; true when it ran that function and all its checks passed. `output`
// gets what the child printed. The program is copied to a folder of its own first, as the build tree may
// be out of nobody's reach.
inline bool rerunAsNobody(const QString& folder, QString& output) {
    QTemporaryDir programFolder;
    const QString program = programFolder.filePath(QStringLiteral("unprivileged-test"));
    if (!programFolder.isValid() || !QFile::copy(QCoreApplication::applicationFilePath(), program) ||
        !QFile::setPermissions(programFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadOther | QFile::ExeOther) ||
        !QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther)) {
        output = QStringLiteral("cannot copy the test program for the unprivileged run");
        return false;
    }
    const QString function = QString::fromLatin1(QTest::currentTestFunction());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(folderVariable()), folder);
    environment.insert(QStringLiteral("HOME"), programFolder.path());
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));  // root's, which nobody may not use
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                            QStringLiteral("--clear-groups"), QStringLiteral("--"), program, function});
    const bool finished = child.waitForFinished(120000);
    output = QString::fromLocal8Bit(child.readAll());
    if (!finished) {
        child.kill();
        child.waitForFinished();
        output += QStringLiteral("\n(the unprivileged run did not end)");
        return false;
    }
    // The function must have run and passed: a skip, or a function the child does not have, is no pass.
    const QRegularExpression passed(QStringLiteral("^PASS   : \\w+::%1\\(\\)$").arg(function),
                                    QRegularExpression::MultilineOption);
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && passed.match(output).hasMatch() &&
           output.contains(QStringLiteral(" 0 failed, 0 skipped"));
}

}  // namespace testrun
