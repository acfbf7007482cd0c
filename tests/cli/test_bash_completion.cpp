// The bash completion that merivax-cli makes from its own option table, run by bash as a user's Tab runs
// it: subcommands, options of the command typed so far and the tool's own, and the values of options.
#include <QtTest>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// Checks what bash offers on Tab by letting a real bash do the completing. For each row the tool
// writes its completion script into a fresh folder; a short bash program then sources it, sets the
// two variables that bash fills in before it calls a completion function, calls that function and
// prints the offers from COMPREPLY joined by spaces. The rows hold the typed words and the offers
// in the order they must come.
class TestBashCompletion : public QObject {
    Q_OBJECT

private slots:
    void completesAsTyped_data() {
        QTest::addColumn<QStringList>("typed");  // the words after merivax-cli, the last one being completed
        QTest::addColumn<QString>("offered");
        QTest::newRow("subcommands") << QStringList{""} << "list scan read write xfer eeprom gpio clock info";
        QTest::newRow("a subcommand begun") << QStringList{"ee"} << "eeprom";
        QTest::newRow("eeprom's subcommands") << QStringList{"eeprom", ""} << "read write verify";
        QTest::newRow("after a global option and its value") << QStringList{"--log", "run.log", "sc"} << "scan";
        QTest::newRow("the subcommand's options and the tool's") << QStringList{"eeprom", "read", "--t"} << "--type --timeout --timing --trace";
        QTest::newRow("part types") << QStringList{"eeprom", "read", "--type", "24C2"} << "24C256 24C2048";
        QTest::newRow("a choice") << QStringList{"--timing", ""} << "fast original";
        QTest::newRow("a choice of the subcommand") << QStringList{"read", "0x48", "1", "--format", ""} << "raw ihex";
        // The offer is the part.bin that completesAsTyped makes in bash's working folder; without
        // that file nothing there begins with "pa".
        QTest::newRow("a file") << QStringList{"eeprom", "write", "-i", "pa"} << "part.bin";
        QTest::newRow("a value to type") << QStringList{"--speed", ""} << "";
        QTest::newRow("gpio --dir") << QStringList{"gpio", "--dir", ""} << "in out";
    }
    void completesAsTyped() {
        QFETCH(QStringList, typed);
        QFETCH(QString, offered);
        if (QStandardPaths::findExecutable("bash").isEmpty()) QSKIP("bash is needed to run the completion");
        QTemporaryDir dir;
        QProcess make;
        make.setStandardOutputFile(dir.filePath("merivax-cli.bash"));
        make.start(QStringLiteral(MERIVAX_CLI), {"--bash-completion"});
        QVERIFY(make.waitForFinished(30000));
        QCOMPARE(make.exitCode(), 0);
        QFile part(dir.filePath("part.bin"));
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.close();

        QString words = "merivax-cli";
        // Single quotes keep an empty word as an element of the array: "eeprom" and "" give three
        // words, so COMP_CWORD is 2 and points at the empty one. A typed word must not contain a
        // single quote itself, which would end the quoting early.
        for (const QString& word : typed) words += " '" + word + "'";
        const QString script = "source ./merivax-cli.bash\n"
                               "COMP_WORDS=(" + words + ")\n"
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                               "_merivax_cli\n"
                               "echo \"${COMPREPLY[*]}\"\n";
        QProcess bash;
        bash.setWorkingDirectory(dir.path());
        bash.start("bash", {"--norc", "--noprofile", "-c", script});
        QVERIFY(bash.waitForFinished(30000));
        // Compared before the offers, so that a script bash cannot parse fails with bash's own
        // message.
        QCOMPARE(QString::fromUtf8(bash.readAllStandardError()), QString());
        QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).trimmed(), offered);
    }
};

QTEST_GUILESS_MAIN(TestBashCompletion)
#include "test_bash_completion.moc"
