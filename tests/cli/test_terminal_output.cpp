// What the command line prints: the hex dump of data read (rows on 16-byte boundaries of the device's
// addresses, hex and text) and the progress line (bar, share, rate, time left, fitted to the terminal).
#include <QtTest>

#include <cstdio>
#include <unistd.h>

#include "cli/HexDump.h"
#include "cli/ProgressBar.h"

// Checks the text made by cli::hexDump and cli::progressLine against exact strings, then checks
// that cli::ProgressBar stays silent on a pipe. Qt Test runs each slot ending in _data first and
// calls the slot of the same name once per row, where QFETCH picks the values up by column name
// and type. Spaces in the expected strings count, since they are compared whole.
class TestTerminalOutput : public QObject {
    Q_OBJECT

private slots:
    void hexDump_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("first");
        QTest::addColumn<QString>("dump");
        QTest::newRow("one full row") << QByteArray("MERIVAX demo EEP") << quint32(0)
                                      << "0000: 4d 45 52 49 56 41 58 20 64 65 6d 6f 20 45 45 50    MERIVAX demo EEP\n";
        // The length 6 is given because the data starts with a zero byte, at which a plain C
        // string would end. 0x1f, 0x7f and 0x80 print as dots, while space and ~ show as
        // themselves.
        QTest::newRow("not printable, short last row") << QByteArray("\x00\x1f\x7f\x80 ~", 6) << quint32(0x20)
                                                       << "0020: 00 1f 7f 80 20 7e                                  .... ~\n";
        // 0x1E lies 14 bytes into the row at 0x10, so A and B fill its last two places, in the
        // text column too, and C opens the row at 0x20.
        QTest::newRow("starts inside a row") << QByteArray("ABC") << quint32(0x1E)
                                             << "0010:                                           41 42                  AB\n"
                                                "0020: 43                                                 C\n";
        QTest::newRow("addresses past 64 KiB") << QByteArray("\x01", 1) << quint32(0x10000)
                                               << "10000: 01                                                 .\n";
        QTest::newRow("nothing") << QByteArray() << quint32(0) << "";
    }
    void hexDump() {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, first);
        QFETCH(QString, dump);
        QCOMPARE(QString::fromStdString(cli::hexDump(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                     std::size_t(bytes.size()), first)),
                 dump);
    }

    void progressLine_data() {
        QTest::addColumn<qulonglong>("done");
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("line");
        QTest::newRow("start") << 0ull << 32768ull << 0.0 << 80 << "read [----------------------------------------]    0%";
        // 16384 bytes in 0.5 s is 32.0 KiB/s; the other 16384 need 0.5 s more, shown as 0:01, not
        // 0:00.
        QTest::newRow("half, time left") << 16384ull << 32768ull << 0.5 << 80
                                         << "read [####################--------------------]   50%  32.0 KiB/s  0:01 left";
        QTest::newRow("done shows the time taken") << 32768ull << 32768ull << 65.0 << 80
                                                   << "read [########################################]  100%  504 B/s  1:05";
        QTest::newRow("narrow terminal: short bar") << 16384ull << 32768ull << 0.5 << 50
                                                    << "read [######-------]   50%  32.0 KiB/s  0:01 left";
        QTest::newRow("very narrow: cut, never wrapped") << 16384ull << 32768ull << 0.5 << 20 << "read []   50%  32.0";
    }
    void progressLine() {
        QFETCH(qulonglong, done);
        QFETCH(qulonglong, total);
        QFETCH(double, seconds);
        QFETCH(int, width);
        QFETCH(QString, line);
        const QString got = QString::fromStdString(cli::progressLine("read", done, total, seconds, width));
        QCOMPARE(got, line);
        // Strictly less, so the last column stays free: width 20 gives at most 19 characters.
        QVERIFY(got.size() < width);
    }

    void barWritesNothingWhereNoTerminalIs() {
        // A pipe, as when the output is taken by a script: not one byte.
        int fds[2];
        QVERIFY(pipe(fds) == 0);
        std::FILE* out = fdopen(fds[1], "w");
        {
            cli::ProgressBar bar(out, true, "read", 100);
            QVERIFY(!bar.drawing());
            bar.update(50);
            bar.update(100);
        }
        // Closes the pipe's only write end, so the read below meets end of file instead of
        // blocking. The inner block has already destroyed the bar, which was given this stream.
        std::fclose(out);
        char buffer[16];
        QCOMPARE(read(fds[0], buffer, sizeof buffer), ssize_t(0));
        close(fds[0]);
    }
};

QTEST_GUILESS_MAIN(TestTerminalOutput)
#include "test_terminal_output.moc"
