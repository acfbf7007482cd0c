// The command line's one-line reasons, worded from the kind of failure that the core returns, naming the
// slave in both address forms; never from the log's text.
#include <QtTest>

#include "cli/FailureText.h"

// Compares the sentence made for a failed transfer with the exact text expected for each kind of
// failure. The table test builds a failure from a kind, a library status and an optional slave,
// and passes 0xA0 as the command's slave for the sentence to fall back on. A second test covers a
// failure that carries the bridge's two status bytes and has no slave from either side. Declaring
// the enum as a metatype lets it travel through the table's columns.
Q_DECLARE_METATYPE(core::FailureKind)

class TestFailureText : public QObject {
    Q_OBJECT

private slots:
    void reasonOfEachKind_data() {
        QTest::addColumn<core::FailureKind>("kind");
        QTest::addColumn<int>("libraryStatus");
        QTest::addColumn<int>("slave");  // -1: the failure names none (the command's slave, 0xA0, is used)
        QTest::addColumn<QString>("reason");
        using K = core::FailureKind;
        // The failure's own slave wins over the command's: 0xA2 shifted right by one gives 0x51,
        // although reasonOfEachKind passes 0xA0 as well. The next row leaves the slave out and
        // gets 0x50 from that 0xA0.
        QTest::newRow("not acknowledged, block slave") << K::NotAcknowledged << 0 << 0xA2
                                                       << "slave 0x51 (8-bit 0xA2) did not acknowledge: nothing answers there, or a part busy writing";
        QTest::newRow("not acknowledged, command's slave") << K::NotAcknowledged << 0 << -1
                                                           << "slave 0x50 (8-bit 0xA0) did not acknowledge: nothing answers there, or a part busy writing";
        QTest::newRow("bus not free") << K::BusNotFree << 0 << 0x90
                                      << "the bus was not free for slave 0x48 (8-bit 0x90): SDA or SCL held low (a slave stuck in a transfer, or no pull-ups)";
        QTest::newRow("arbitration lost") << K::ArbitrationLost << 0 << 0x90
                                          << "lost the bus to another master during the transfer to slave 0x48 (8-bit 0x90)";
        QTest::newRow("read incomplete") << K::ReadIncomplete << 0 << 0x90 << "the read from slave 0x48 (8-bit 0x90) ended before all its bytes came";
        QTest::newRow("write incomplete") << K::WriteIncomplete << 0 << 0x90 << "the write to slave 0x48 (8-bit 0x90) ended before all its bytes went out";
        QTest::newRow("timed out") << K::TimedOut << 0 << 0x90
                                   << "the transfer with slave 0x48 (8-bit 0x90) did not end within the bridge's time-outs and was cancelled";
        QTest::newRow("cancelled") << K::Cancelled << 0 << 0x90 << "cancelled";
        // For this kind and for the refusal below, the library status picks the last part of the
        // sentence. The column is an int, so the status is cast here and cast back in
        // reasonOfEachKind.
        QTest::newRow("unplugged") << K::Unplugged << int(HID_SMBUS_DEVICE_IO_FAILED) << 0x90
                                   << "the adapter went away: the adapter stopped answering (unplugged?)";
        QTest::newRow("refused by the library") << K::LibraryRefused << int(HID_SMBUS_READ_TIMED_OUT) << 0x90
                                                << "for slave 0x48 (8-bit 0x90), the adapter did not answer in time";
        QTest::newRow("not open") << K::NotOpen << int(HID_SMBUS_INVALID_HANDLE) << -1 << "the adapter is not open (closed, or its bridge was reset)";
        QTest::newRow("undefined transfer state") << K::TransferFailed << 0 << 0x90
                                                  << "the bridge reported a transfer state it does not define, for slave 0x48 (8-bit 0x90)";
    }
    void reasonOfEachKind() {
        QFETCH(core::FailureKind, kind);
        QFETCH(int, libraryStatus);
        QFETCH(int, slave);
        QFETCH(QString, reason);
        core::Failure failure;
        failure.kind = kind;
        failure.libraryStatus = HID_SMBUS_STATUS(libraryStatus);
        // A slave of -1 leaves the field unset rather than storing a wrapped 0xFF, which would be
        // taken for an address.
        if (slave >= 0) failure.slaveAddress = std::uint8_t(slave);
        QCOMPARE(QString::fromStdString(cli::failureReason(failure, std::uint8_t(0xA0))), reason);
    }

    void undefinedStateGivesTheBridgeBytes() {
        core::Failure failure;
        failure.kind = core::FailureKind::TransferFailed;
        // The status bytes are optional in a failure, so the response must be created before its
        // fields are set. The table's row of the same kind leaves it out and expects the sentence
        // without the bytes in brackets.
        failure.transfer = adapter::reports::TransferStatusResponse{};
        failure.transfer->status0 = 0x07;
        failure.transfer->status1 = 0x09;
        QCOMPARE(QString::fromStdString(cli::failureReason(failure, std::nullopt)),
                 QString("the bridge reported a transfer state it does not define, for the slave (status 0x07, detail 0x09)"));
    }
};

QTEST_GUILESS_MAIN(TestFailureText)
#include "test_failure_text.moc"
