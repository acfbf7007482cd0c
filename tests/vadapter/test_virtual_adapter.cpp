// The virtual adapter's side of the uhid conversation, over a SOCK_SEQPACKET pair that keeps the kernel's
// framing (one event per read and write): what it creates, how it answers feature reports and output
// reports with the simulated chip, and what it sends as input reports.
#include <QtTest>

#include <linux/uhid.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "adapter/Reports.h"
#include "sim/SimBackend.h"
#include "sim/SimEeprom.h"
#include "vadapter/ReportDescriptor.h"
#include "vadapter/VirtualAdapter.h"

namespace r = adapter::reports;

namespace {

// The fixture passes this as the first constructor argument of the EEPROM that it puts on the
// simulated bus.
constexpr int k24C02 = 1;

// The kernel's end of the conversation.
class Kernel {
public:
    // Plugs the chip before building the adapter, because the adapter's constructor takes a
    // reference to the chip. The EEPROM answers at 0xA0, the address the bus test reads from.
    Kernel() {
        int pair[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0);
        kernel_ = pair[0];
        device_ = pair[1];
        backend_ = std::make_shared<sim::SimBackend>();
        backend_->setUsbFrameTime(std::chrono::microseconds(0));
        chip_ = &backend_->plug(u"MXTEST42");
        eeprom_ = std::make_shared<sim::SimEeprom>(k24C02, 0xA0);
        // Cell i holds the low byte of i * 7 + 1, so cell 0x10 holds 113. As 7 is odd, two cells
        // less than 256 apart never hold the same value, and a read from a shifted offset shows up
        // in the comparison.
        for (std::size_t i = 0; i < eeprom_->memory().size(); ++i) eeprom_->memory()[i] = std::uint8_t(i * 7 + 1);
        chip_->addSlave(eeprom_);
        adapter_ = std::make_unique<vadapter::VirtualAdapter>(
            device_, backend_, *chip_, vadapter::UsbIdentity{"MERIVAX USB-I2C Adapter", "MXTEST42", 0x10C4, 0xEA90, 0x0100});
    }
    // The adapter goes first, while both socket ends are still open, so its destructor never runs
    // with a descriptor that has been closed. The fixture closes both ends itself.
    ~Kernel() {
        adapter_.reset();
        ::close(kernel_);
        ::close(device_);
    }

    vadapter::VirtualAdapter& adapter() { return *adapter_; }

    // The next event the device sent, or one of type 0xFFFFFFFF when none came within timeoutMs.
    std::unique_ptr<uhid_event> receive(int timeoutMs = 2000) {
        auto event = std::make_unique<uhid_event>();
        std::memset(event.get(), 0, sizeof *event);
        // The marker is set before the poll, so a timeout returns it untouched. Callers have to
        // compare the type before they trust the payload, which is all zeros in that case.
        event->type = 0xFFFFFFFF;
        pollfd wait{kernel_, POLLIN, 0};
        if (::poll(&wait, 1, timeoutMs) == 1) {
            // One read takes one whole event. If the message is shorter than uhid_event, the rest
            // stays zero from the memset. An empty or failed read counts as no event.
            if (::read(kernel_, event.get(), sizeof *event) <= 0) event->type = 0xFFFFFFFF;
        }
        return event;
    }
    // Hands the device one event and lets it answer.
    void deliver(const uhid_event& event) {
        QVERIFY(::write(kernel_, &event, sizeof event) == ssize_t(sizeof event));
        // Nothing runs the adapter in the background here: it takes the event during this call, on
        // the test's own thread. One call goes with one event written.
        QVERIFY(adapter_->handleEvent());
    }
    // Returns the next event of whatever type, so events sent earlier, such as the one from
    // create(), must be received first or they are taken for the reply. The requestId is what ties
    // a reply to its request.
    std::unique_ptr<uhid_event> getFeature(std::uint8_t id, std::uint32_t requestId) {
        auto event = std::make_unique<uhid_event>();
        std::memset(event.get(), 0, sizeof *event);
        event->type = UHID_GET_REPORT;
        // The fields are, in order, the request ID, the report number and the report type.
        event->u.get_report = {requestId, id, UHID_FEATURE_REPORT};
        deliver(*event);
        return receive();
    }
    // The first byte of bytes is the report ID; it goes into rnum and also stays at the front of
    // the data. bytes must therefore not be empty, and it must fit the event's fixed data array.
    std::unique_ptr<uhid_event> setReport(const r::ReportBytes& bytes, std::uint8_t type, std::uint32_t requestId) {
        auto event = std::make_unique<uhid_event>();
        std::memset(event.get(), 0, sizeof *event);
        event->type = UHID_SET_REPORT;
        event->u.set_report.id = requestId;
        event->u.set_report.rnum = bytes[0];
        event->u.set_report.rtype = type;
        event->u.set_report.size = std::uint16_t(bytes.size());
        std::memcpy(event->u.set_report.data, bytes.data(), bytes.size());
        deliver(*event);
        return receive();
    }
    // An output report has no reply event in uhid, so nothing is received here. What the chip
    // sends back is fetched with input().
    void output(const r::ReportBytes& bytes) {
        auto event = std::make_unique<uhid_event>();
        std::memset(event.get(), 0, sizeof *event);
        event->type = UHID_OUTPUT;
        event->u.output.rtype = UHID_OUTPUT_REPORT;
        event->u.output.size = std::uint16_t(bytes.size());
        std::memcpy(event->u.output.data, bytes.data(), bytes.size());
        deliver(*event);
    }
    // The next input report the device sends.
    std::unique_ptr<uhid_event> input() {
        // Each round lets the adapter forward input, then looks at the socket without waiting.
        // After 40 rounds, or once forwardInput returns false, a last look picks up an event
        // already queued or returns the marker. The event's type is not checked here, so the
        // caller compares the type or the report ID.
        for (int tries = 0; tries < 40; ++tries) {
            if (!adapter_->forwardInput(50)) break;
            auto event = receive(0);
            if (event->type != 0xFFFFFFFF) return event;
        }
        return receive(0);
    }

    // Not owned: it points at the chip that backend_ plugged. Tests use it to read the chip's
    // settings directly and to make a report fail.
    sim::SimAdapter* chip_ = nullptr;
    std::shared_ptr<sim::SimEeprom> eeprom_;

private:
    // kernel_ is the test's end of the pair and device_ the one handed to the adapter.
    int kernel_ = -1, device_ = -1;
    std::shared_ptr<sim::SimBackend> backend_;
    std::unique_ptr<vadapter::VirtualAdapter> adapter_;
};

// Pads an encoded report with zeros to the full interrupt report length, ID included, since the
// encoded requests may be shorter than what goes over the wire.
r::ReportBytes interrupt(r::ReportBytes bytes) {
    bytes.resize(r::kInterruptReportSize, 0);
    return bytes;
}

}  // namespace

// Each test builds its own Kernel, so no chip settings, EEPROM contents or queued events carry
// over from one test to the next.
class VirtualAdapterTest : public QObject {
    Q_OBJECT
private slots:
    void createsAUsbHidDeviceWithTheBridgesIdentity();
    void answersFeatureReportsWithTheReportIdFirst();
    void refusesWhatTheChipRefuses();
    void readsTheBusThroughOutputAndInputReports();
    void aResetReenumerates();
    void destroyIsAnUnplug();
};

void VirtualAdapterTest::createsAUsbHidDeviceWithTheBridgesIdentity() {
    Kernel kernel;
    std::string error;
    QVERIFY2(kernel.adapter().create(error), error.c_str());
    const auto event = kernel.receive();
    QCOMPARE(event->type, std::uint32_t(UHID_CREATE2));
    const uhid_create2_req& create = event->u.create2;
    QCOMPARE(int(create.bus), 0x03);  // BUS_USB
    QCOMPARE(create.vendor, 0x10C4u);
    QCOMPARE(create.product, 0xEA90u);
    // QByteArray reads up to the first zero byte, so the fixed-size field has to hold the text
    // with its terminator.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(create.uniq)), QByteArray("MXTEST42"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(create.name)), QByteArray("MERIVAX USB-I2C Adapter"));
    const std::vector<std::uint8_t> descriptor = vadapter::BridgeReportDescriptor();
    // rd_data is a fixed array, so rd_size alone tells how much of it is descriptor; the sizes are
    // compared before the bytes.
    QCOMPARE(int(create.rd_size), int(descriptor.size()));
    QVERIFY(std::memcmp(create.rd_data, descriptor.data(), descriptor.size()) == 0);
}

void VirtualAdapterTest::answersFeatureReportsWithTheReportIdFirst() {
    Kernel kernel;
    std::string error;
    QVERIFY(kernel.adapter().create(error));
    // Takes the UHID_CREATE2 event off the socket; otherwise getFeature would return it in place
    // of the reply.
    kernel.receive();

    auto reply = kernel.getFeature(r::kSerialStringId, 7);
    QCOMPARE(reply->type, std::uint32_t(UHID_GET_REPORT_REPLY));
    QCOMPARE(reply->u.get_report_reply.id, 7u);
    QCOMPARE(int(reply->u.get_report_reply.err), 0);
    QCOMPARE(int(reply->u.get_report_reply.size), int(r::kUsbStringSize));
    const auto serial = r::decodeUsbString(r::ByteView(reply->u.get_report_reply.data, reply->u.get_report_reply.size));
    QVERIFY(serial);
    QVERIFY(serial->text == u"MXTEST42");

    // Bus settings set through a feature report and read back.
    r::SmbusConfig config{50000, 0x02, 0, 200, 300, 1, 3};
    // The setting is checked twice: on the chip itself, which shows that it arrived there, and
    // then through a feature report, which shows the way back.
    reply = kernel.setReport(r::encode(config), UHID_FEATURE_REPORT, 8);
    QCOMPARE(reply->type, std::uint32_t(UHID_SET_REPORT_REPLY));
    QCOMPARE(reply->u.set_report_reply.id, 8u);
    QCOMPARE(int(reply->u.set_report_reply.err), 0);
    QCOMPARE(kernel.chip_->smbusConfig().bitRate, 50000u);
    reply = kernel.getFeature(r::kSmbusConfigId, 9);
    QCOMPARE(int(reply->u.get_report_reply.size), int(r::kSmbusConfigSize));
    const auto back = r::decodeSmbusConfig(r::ByteView(reply->u.get_report_reply.data, reply->u.get_report_reply.size));
    QVERIFY(back);
    QCOMPARE(back->bitRateHz, 50000u);
    // 300 differs from the 200 beside it in the initializer, so neighbouring fields swapped in the
    // encoding would show.
    QCOMPARE(back->readTimeoutMs, std::uint16_t(300));
    QCOMPARE(back->retries, std::uint16_t(3));
}

void VirtualAdapterTest::refusesWhatTheChipRefuses() {
    Kernel kernel;
    std::string error;
    QVERIFY(kernel.adapter().create(error));
    kernel.receive();
    // No feature report 0x30, and 0x13 is an input report: the kernel gets EIO for both.
    for (const std::uint8_t id : {std::uint8_t(0x30), r::kReadResponseId}) {
        // A refusal is still a reply with the usual type and an error code. Without one, the
        // kernel's caller would wait until its request timed out.
        const auto reply = kernel.getFeature(id, 11);
        QCOMPARE(reply->type, std::uint32_t(UHID_GET_REPORT_REPLY));
        QCOMPARE(int(reply->u.get_report_reply.err), EIO);
    }
    // Makes the chip fail this report, so a request that is otherwise well formed has to come back
    // with an error.
    kernel.chip_->failReport(r::kSmbusConfigId, 1);
    const auto reply = kernel.setReport(r::encode(r::SmbusConfig{100000, 0x02, 0, 0, 0, 0, 0}), UHID_FEATURE_REPORT, 12);
    QCOMPARE(int(reply->u.set_report_reply.err), EIO);
}

void VirtualAdapterTest::readsTheBusThroughOutputAndInputReports() {
    Kernel kernel;
    std::string error;
    QVERIFY(kernel.adapter().create(error));
    kernel.receive();
    // Asks for 8 bytes from cell 0x10. With the address bytes that is about 11 bytes of 9 bits,
    // roughly 1 ms at 100 kHz, so the 20 ms wait leaves a wide margin.
    kernel.output(interrupt(r::encode(r::AddressReadRequest{0xA0, 8, {0x10}})));
    // The read is on the bus for a while at 100 kHz; then the data is asked for.
    QTest::qWait(20);
    kernel.output(interrupt(r::encode(r::ForceReadRequest{8})));
    const auto event = kernel.input();
    QCOMPARE(event->type, std::uint32_t(UHID_INPUT2));
    // The report keeps its full length although only 8 bytes of it are data; the decoded response
    // gives the real count.
    QCOMPARE(int(event->u.input2.size), int(r::kInterruptReportSize));
    QCOMPARE(int(event->u.input2.data[0]), int(r::kReadResponseId));
    const auto response = r::decodeReadResponse(r::ByteView(event->u.input2.data, event->u.input2.size));
    QVERIFY(response);
    QCOMPARE(int(response->data.size()), 8);
    // Same formula as the fixture's fill: cells 0x10 to 0x17 give 113 to 162. The cast matters
    // from cell 37 on, where 260 wraps to 4.
    for (int i = 0; i < 8; ++i) QCOMPARE(int(response->data[i]), int(std::uint8_t((0x10 + i) * 7 + 1)));

    kernel.output(interrupt(r::encode(r::TransferStatusRequest{})));
    const auto status = kernel.input();
    QCOMPARE(int(status->u.input2.data[0]), int(r::kTransferStatusResponseId));
}

void VirtualAdapterTest::aResetReenumerates() {
    Kernel kernel;
    std::string error;
    QVERIFY(kernel.adapter().create(error));
    kernel.receive();
    // The order is part of the test: the reply to the reset comes before UHID_DESTROY, while the
    // device that was asked still exists, and UHID_CREATE2 follows. Both later events must be
    // received before the next getFeature.
    const auto reply = kernel.setReport(r::encode(r::ResetDevice{}), UHID_FEATURE_REPORT, 21);
    QCOMPARE(int(reply->u.set_report_reply.err), 0);
    QCOMPARE(kernel.receive()->type, std::uint32_t(UHID_DESTROY));
    QCOMPARE(kernel.receive()->type, std::uint32_t(UHID_CREATE2));
    // The new device answers with the chip's power-on settings.
    const auto config = kernel.getFeature(r::kSmbusConfigId, 22);
    QCOMPARE(int(config->u.get_report_reply.err), 0);
}

void VirtualAdapterTest::destroyIsAnUnplug() {
    Kernel kernel;
    std::string error;
    QVERIFY(kernel.adapter().create(error));
    kernel.receive();
    kernel.adapter().destroy();
    QCOMPARE(kernel.receive()->type, std::uint32_t(UHID_DESTROY));
    kernel.adapter().destroy();  // once only
    // The passing case waits out the whole timeout, hence 100 ms in place of the default 2000.
    QCOMPARE(kernel.receive(100)->type, 0xFFFFFFFFu);
}

// QTest::qWait runs the event loop, so the test needs a core application, though no GUI.
QTEST_GUILESS_MAIN(VirtualAdapterTest)
#include "test_virtual_adapter.moc"
