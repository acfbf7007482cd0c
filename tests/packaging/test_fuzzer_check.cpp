// The sanitizer tree's libFuzzer check, in a project of its own configured here with a compiler that
// cannot link libFuzzer programs (g++): the failed check is not remembered, so that the next configure
// of the same tree, after the runtime was installed, checks again instead of building no fuzz target.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

class FuzzerCheckTest : public QObject {
    Q_OBJECT

private slots:
    void failedCheckIsMadeAgainAtTheNextConfigure();
};

void FuzzerCheckTest::failedCheckIsMadeAgainAtTheNextConfigure()
{
    if (QStandardPaths::findExecutable(u"g++"_s).isEmpty() || QStandardPaths::findExecutable(u"cmake"_s).isEmpty())
        QSKIP("needs g++ and cmake (package build-essential, cmake: scripts/setup)");
    QTemporaryDir dir;
    QFile project(dir.filePath(u"CMakeLists.txt"_s));
    QVERIFY(project.open(QIODevice::WriteOnly));
    project.write("cmake_minimum_required(VERSION 3.16)\nproject(check CXX)\ninclude(\"" MERIVAX_SOURCE_DIR
                  "/cmake/LibFuzzer.cmake\")\nmessage(STATUS \"libFuzzer: [${MERIVAX_HAVE_LIBFUZZER}]\")\n");
    project.close();
    for (int configure = 1; configure <= 2; ++configure) {
        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        cmake.start(u"cmake"_s, {u"-S"_s, dir.path(), u"-B"_s, dir.filePath(u"tree"_s), u"-DCMAKE_CXX_COMPILER=g++"_s});
        QVERIFY(cmake.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(cmake.readAll());
        QVERIFY2(cmake.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(u"Performing Test MERIVAX_HAVE_LIBFUZZER"_s), qPrintable(output));
        QVERIFY2(output.contains(u"libFuzzer: []"_s), qPrintable(output));
    }
}

QTEST_GUILESS_MAIN(FuzzerCheckTest)
#include "test_fuzzer_check.moc"
