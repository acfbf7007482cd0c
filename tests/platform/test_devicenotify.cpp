/*
 * Checks how windows register for device notices, how notices reach them and how the raw broadcast
 * is laid out. A recipient registers with a HID filter and gets a handle; DeliverDeviceNotice then
 * posts an event to the registered recipients, which see it once posted events are processed.
 * Registrations also decide when the installed notice source runs. Handles and source are shared
 * by the whole process, so tests give their handles back and cleanup removes the source.
 */
#include <QtTest>

#include <thread>

#include "adapter/HidSmbus.h"
#include "platform/DeviceNotify.h"
#include "support/NoticeRecipient.h"

namespace {

class CountingSource : public platform::DeviceNoticeSource {
public:
    int starts = 0;
    int stops = 0;
    // Counting calls instead of keeping a flag lets a test notice a needless second start, which a
    // flag would hide.
    bool running() const { return starts > stops; }
    void start() override { ++starts; }
    void stop() override { ++stops; }
};

const QString kBridge = QStringLiteral("hid#vid_10c4&pid_ea90#/dev/hidraw3");

}  // namespace

class TestDeviceNotify : public QObject {
    Q_OBJECT

private slots:
    // Runs after a failed test too, so a source installed there does not stay in place for the
    // next one.
    void cleanup() { platform::SetDeviceNoticeSource(nullptr); }

    void filterIsChecked_data();
    void filterIsChecked();
    void broadcastLayout_data();
    void broadcastLayout();
    void nullBroadcast_data();
    void nullBroadcast();
    void noticesArePostedToRegisteredWindows();
    void destroyedWindowIsSkipped();
    void sourceRunsWhileAnyoneIsRegistered();
    void replacingSourceWhileWatching();
    void noticeFromAnotherThreadArrivesOnGuiThread();
};

void TestDeviceNotify::filterIsChecked_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("guidByte0");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("registered");

    const int hidGuid0 = 0xB2;
    // This is the accepted combination. Each row below changes a single field of it, so a refusal
    // can be traced to that field.
    QTest::newRow("HID interface filter") << 32 << 5 << hidGuid0 << 0 << true;
    QTest::newRow("size of the common header") << 12 << 5 << hidGuid0 << 0 << false;
    QTest::newRow("size too large") << 40 << 5 << hidGuid0 << 0 << false;
    QTest::newRow("volume device type") << 32 << 2 << hidGuid0 << 0 << false;
    QTest::newRow("another interface class") << 32 << 5 << 0x00 << 0 << false;
    QTest::newRow("service handle flag") << 32 << 5 << hidGuid0 << 1 << false;
}

void TestDeviceNotify::filterIsChecked()
{
    QFETCH(int, size);
    QFETCH(int, deviceType);
    QFETCH(int, guidByte0);
    QFETCH(int, flags);
    QFETCH(bool, registered);

    auto filter = HidFilter();
    // The rows assume that the HID GUID starts with 0xB2. If it did not, the assignment below
    // would alter the GUID in rows meant to leave it intact.
    QCOMPARE(int(filter.dbcc_classguid[0]), 0xB2);
    filter.dbcc_size = std::uint32_t(size);
    filter.dbcc_devicetype = std::uint32_t(deviceType);
    filter.dbcc_classguid[0] = std::uint8_t(guidByte0);
    Recipient window;
    const platform::HDEVNOTIFY handle = platform::RegisterDeviceNotification(&window, &filter, std::uint32_t(flags));
    // A handle of 0 means that the registration was refused.
    QCOMPARE(handle != 0, registered);
    if (handle != 0)
        QVERIFY(platform::UnregisterDeviceNotification(handle));
}

void TestDeviceNotify::broadcastLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");

    // The fixed part takes 28 bytes and the name two bytes per UTF-16 unit, with one more unit for
    // the terminator. This path has 34 units, so the size is 28 + 2 * 35 = 98.
    QTest::newRow("bridge path") << kBridge << int(28 + 2 * (kBridge.size() + 1));
    // An empty name needs only 28 + 2 = 30 bytes, but the size never goes below the 32 of the
    // struct. One character needs exactly 32.
    QTest::newRow("empty name keeps the struct size") << QString() << 32;
    QTest::newRow("one character") << QString("x") << 32;
    // Six UTF-16 units and the terminator make 7, so the size is 42. Counting UTF-8 bytes would
    // give more.
    QTest::newRow("non-ASCII name") << QString::fromUtf8("hid#设备") << 28 + 2 * 7;
}

void TestDeviceNotify::broadcastLayout()
{
    QFETCH(QString, name);
    QFETCH(int, size);

    // The event is never posted, so Qt does not take it over and the test has to delete it.
    std::unique_ptr<platform::DeviceChangeEvent> notice(
        platform::DeviceChangeEvent::interfaceNotice(platform::DBT_DEVICEREMOVECOMPLETE, name));
    QCOMPARE(notice->type(), platform::DeviceChangeEvent::eventType());
    QCOMPARE(notice->wParam(), platform::DBT_DEVICEREMOVECOMPLETE);
    const auto* header = notice->lParam();
    QVERIFY(header != nullptr);
    QCOMPARE(int(header->dbch_size), size);
    QCOMPARE(header->dbch_devicetype, platform::DBT_DEVTYP_DEVICEINTERFACE);
    QCOMPARE(header->dbch_reserved, 0u);

    const auto* bytes = reinterpret_cast<const char*>(header);
    std::uint8_t hidGuid[16];
    HidSmbus_GetHidGuid(hidGuid);
    // The GUID follows the 12-byte header directly and fills bytes 12 to 27, which puts the name
    // at byte 28.
    QCOMPARE(QByteArray(bytes + 12, 16), QByteArray(reinterpret_cast<const char*>(hidGuid), 16));
    const auto* nameUnits = reinterpret_cast<const char16_t*>(bytes + 28);
    QCOMPARE(QString::fromUtf16(nameUnits, name.size()), name);
    // The text above is read by its length, so the terminator needs a check of its own.
    QCOMPARE(int(nameUnits[name.size()]), 0);
}

void TestDeviceNotify::nullBroadcast_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Size field (little-endian), device type 5, reserved.
    const auto header = [](std::uint32_t size) {
        QByteArray bytes(12, '\0');
        bytes[0] = char(size & 0xFF);
        bytes[1] = char(size >> 8);
        bytes[4] = 5;
        return bytes;
    };
    QTest::newRow("no bytes") << QByteArray();
    // The size field claims 12 bytes but only 8 are there, so the header itself is incomplete.
    QTest::newRow("shorter than a header") << header(12).left(8);
    // The header claims 300 bytes while 12 + 20 = 32 are present; trusting the field would mean
    // reading past the end.
    QTest::newRow("size beyond the bytes") << header(300) + QByteArray(20, 'x');
    // All 12 header bytes are present here, but the size field claims 4, less than the header
    // itself.
    QTest::newRow("size below a header") << header(4);
    // (Well-formed broadcasts are handed out: broadcastLayout.)
}

void TestDeviceNotify::nullBroadcast()
{
    QFETCH(QByteArray, bytes);
    platform::DeviceChangeEvent notice(platform::DBT_DEVICEARRIVAL, bytes);
    QVERIFY(notice.lParam() == nullptr);
}

void TestDeviceNotify::noticesArePostedToRegisteredWindows()
{
    Recipient first;
    Recipient second;
    Recipient unregistered;
    const auto firstHandle = Register(&first);
    const auto secondHandle = Register(&second);
    const auto goneHandle = Register(&unregistered);
    QVERIFY(firstHandle != 0 && secondHandle != 0 && firstHandle != secondHandle);
    QVERIFY(platform::UnregisterDeviceNotification(goneHandle));

    // Arrival goes out before removal, and the checks below expect the recipients to see them in
    // that order.
    platform::DeliverDeviceNotice(platform::DBT_DEVICEARRIVAL, kBridge);
    platform::DeliverDeviceNotice(platform::DBT_DEVICEREMOVECOMPLETE, kBridge);
    QVERIFY(first.notices.isEmpty());  // posted, not sent: handled after the current event
    QCoreApplication::sendPostedEvents();

    for (const Recipient* window : {&first, &second}) {
        QCOMPARE(window->notices.size(), 2);
        QCOMPARE(window->notices[0].event, platform::DBT_DEVICEARRIVAL);
        QCOMPARE(window->notices[0].name, kBridge);
        QCOMPARE(window->notices[1].event, platform::DBT_DEVICEREMOVECOMPLETE);
    }
    QVERIFY(unregistered.notices.isEmpty());
    QVERIFY(platform::UnregisterDeviceNotification(firstHandle));
    QVERIFY(platform::UnregisterDeviceNotification(secondHandle));
    // A handle works once: giving it back again returns false, and so does 0, the value of a
    // refused registration.
    QVERIFY(!platform::UnregisterDeviceNotification(secondHandle));
    QVERIFY(!platform::UnregisterDeviceNotification(0));
}

void TestDeviceNotify::destroyedWindowIsSkipped()
{
    Recipient survivor;
    auto doomed = std::make_unique<Recipient>();
    const auto doomedHandle = Register(doomed.get());
    const auto survivorHandle = Register(&survivor);
    // The window dies while still registered. It was registered before the survivor, so delivery
    // has to cope with the dead entry as well as reach the live one.
    doomed.reset();

    platform::DeliverDeviceNotice(platform::DBT_DEVICEARRIVAL, kBridge);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(survivor.notices.size(), 1);
    // Destroying a window does not end its registration; the handle remains valid until it is
    // given back.
    QVERIFY(platform::UnregisterDeviceNotification(doomedHandle));
    QVERIFY(platform::UnregisterDeviceNotification(survivorHandle));
}

void TestDeviceNotify::sourceRunsWhileAnyoneIsRegistered()
{
    auto source = std::make_shared<CountingSource>();
    platform::SetDeviceNoticeSource(source);
    // Installing a source starts nothing while nobody is registered.
    QCOMPARE(source->starts, 0);

    Recipient a;
    Recipient b;
    const auto handleA = Register(&a);
    QCOMPARE(source->starts, 1);
    const auto handleB = Register(&b);
    // A second registration shares the running source, and only the last one given back stops it.
    QCOMPARE(source->starts, 1);
    QVERIFY(platform::UnregisterDeviceNotification(handleA));
    QVERIFY(source->running());
    QVERIFY(platform::UnregisterDeviceNotification(handleB));
    QCOMPARE(source->stops, 1);
    QVERIFY(!source->running());

    // The source has to start again after a full stop, so the start cannot be a one-time step.
    const auto again = Register(&a);
    QCOMPARE(source->starts, 2);
    QVERIFY(platform::UnregisterDeviceNotification(again));
    QCOMPARE(source->stops, 2);
}

void TestDeviceNotify::replacingSourceWhileWatching()
{
    auto oldSource = std::make_shared<CountingSource>();
    auto newSource = std::make_shared<CountingSource>();
    platform::SetDeviceNoticeSource(oldSource);
    Recipient window;
    const auto handle = Register(&window);
    // Swapping the source during a registration stops the old one and starts the new one. The
    // window's handle stays valid and does not have to be registered again.
    platform::SetDeviceNoticeSource(newSource);
    QVERIFY(!oldSource->running());
    QVERIFY(newSource->running());
    QVERIFY(platform::UnregisterDeviceNotification(handle));
    QVERIFY(!newSource->running());
}

void TestDeviceNotify::noticeFromAnotherThreadArrivesOnGuiThread()
{
    Recipient window;
    const auto handle = Register(&window);
    std::thread reporter([] { platform::DeliverDeviceNotice(platform::DBT_DEVICEARRIVAL, kBridge); });
    // After the join the notice has been delivered from the other thread, but this thread has not
    // run its event loop since. QTRY_COMPARE runs the loop until the event arrives or the wait
    // times out.
    reporter.join();
    QTRY_COMPARE(window.notices.size(), 1);
    QCOMPARE(window.notices[0].name, kBridge);
    QVERIFY(platform::UnregisterDeviceNotification(handle));
}

QTEST_GUILESS_MAIN(TestDeviceNotify)
#include "test_devicenotify.moc"
