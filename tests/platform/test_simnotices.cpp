/*
 * Plugs and unplugs simulated adapters and checks which device notices reach a registered
 * recipient. Each test installs a SimNotices over its own SimBackend as the process-wide notice
 * source, then registers a window. Backend events arrive there as posted events, so they have to
 * be flushed before the window's list is read.
 */
#include <QtTest>

#include "platform/sim/SimNotices.h"
#include "sim/SimBackend.h"
#include "support/NoticeRecipient.h"

class TestSimNotices : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this after each test function, also after a failed one, so that no source stays
    // installed for the next.
    void cleanup() { platform::SetDeviceNoticeSource(nullptr); }

    void plugAndUnplugBecomeNotices();
    void nothingWhileNoOneIsRegistered();
    void backendGoneFirst();
};

void TestSimNotices::plugAndUnplugBecomeNotices()
{
    auto backend = std::make_shared<sim::SimBackend>();
    platform::SetDeviceNoticeSource(std::make_shared<platform::SimNotices>(backend));
    Recipient window;
    const auto handle = Register(&window);
    QVERIFY(handle != 0);

    sim::SimAdapter& adapter = backend->plug(u"MX0001");
    // Copied while the adapter is plugged in, so the comparisons after unplug() need not touch the
    // adapter.
    const QString path = QString::fromStdString(adapter.path());
    QVERIFY(path.contains("vid_10c4&pid_ea90"));
    backend->notifyForeignDevice(true, "hid#vid_046d&pid_c52b#sim9");
    backend->unplug(adapter);
    // No event loop runs in this test; this call delivers what was posted, in the order it was
    // posted.
    QCoreApplication::sendPostedEvents();

    QCOMPARE(window.notices.size(), 3);
    QCOMPARE(window.notices[0].event, platform::DBT_DEVICEARRIVAL);
    QCOMPARE(window.notices[0].name, path);
    QCOMPARE(window.notices[1].event, platform::DBT_DEVICEARRIVAL);
    QCOMPARE(window.notices[1].name, QString("hid#vid_046d&pid_c52b#sim9"));
    QCOMPARE(window.notices[2].event, platform::DBT_DEVICEREMOVECOMPLETE);
    QCOMPARE(window.notices[2].name, path);
    QVERIFY(platform::UnregisterDeviceNotification(handle));
}

void TestSimNotices::nothingWhileNoOneIsRegistered()
{
    auto backend = std::make_shared<sim::SimBackend>();
    platform::SetDeviceNoticeSource(std::make_shared<platform::SimNotices>(backend));
    Recipient window;
    const auto handle = Register(&window);
    QVERIFY(platform::UnregisterDeviceNotification(handle));

    sim::SimAdapter& adapter = backend->plug(u"MX0001");
    // Flushed first, so that an empty list means nothing was sent and not merely that it is still
    // waiting.
    QCoreApplication::sendPostedEvents();
    QVERIFY(window.notices.isEmpty());

    // Registering again listens again.
    const auto again = Register(&window);
    backend->unplug(adapter);
    QCoreApplication::sendPostedEvents();
    // One notice, not two: the arrival from the unregistered time is not delivered late.
    QCOMPARE(window.notices.size(), 1);
    QCOMPARE(window.notices[0].event, platform::DBT_DEVICEREMOVECOMPLETE);
    QVERIFY(platform::UnregisterDeviceNotification(again));
}

void TestSimNotices::backendGoneFirst()
{
    auto backend = std::make_shared<sim::SimBackend>();
    platform::SetDeviceNoticeSource(std::make_shared<platform::SimNotices>(backend));
    Recipient window;
    const auto handle = Register(&window);
    backend.reset();  // the source does not keep it alive, and stopping later must not touch it
    QVERIFY(platform::UnregisterDeviceNotification(handle));
    QVERIFY(window.notices.isEmpty());
}

QTEST_GUILESS_MAIN(TestSimNotices)
#include "test_simnotices.moc"
