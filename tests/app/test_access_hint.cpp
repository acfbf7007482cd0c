// A connect that the device node's permissions refuse: below the red status line the log names the likely
// cause and its fix. The adapter is a device node made in a temporary folder, opened as hidapi opens a
// hidraw node; the window runs as the user nobody (this program starts a copy of itself as that user
// when it runs as root, since root passes every permission check).
#include <QDir>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "adapter/DeviceBackend.h"
#include "adapter/HidApiBackend.h"
#include "adapter/StatusText.h"
#include "sim/SimBackend.h"
#include "support/AppFixture.h"

using namespace Qt::StringLiterals;

namespace {

constexpr char kNodeFolderVariable[] = "MERIVAX_TEST_NODE_FOLDER";

// One bridge whose interface path names a node file; opening it opens that file, as hidapi opens the node.
class NodeBackend : public adapter::DeviceBackend {
public:
    explicit NodeBackend(std::string node) : m_node(std::move(node)) {}
    std::vector<adapter::DeviceInfo> enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
        adapter::DeviceInfo info;
        info.path = adapter::HidrawInterfacePath(vendorId, productId, m_node);
        info.serial = u"MX0001";
        info.vendorId = vendorId;
        info.productId = productId;
        return {info};
    }
    std::unique_ptr<adapter::DeviceConnection> open(const std::string&) override {
        const int fd = ::open(m_node.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        return nullptr;  // what happens after an open that succeeds is not this test's matter
    }

private:
    std::string m_node;
};

QString accessStatus() { return QString::fromStdString(StatusText(HID_SMBUS_DEVICE_ACCESS_ERROR)); }

}  // namespace

class AccessHintTest : public QObject {
    Q_OBJECT

private slots:
    void refusedNodeNamesCauseAndFix_data();
    void refusedNodeNamesCauseAndFix();
    void simulatedRefusalAddsNoHint();
};

void AccessHintTest::refusedNodeNamesCauseAndFix_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("cause");
    // Made by the root side below: a node the rule never reached (root's, 0600) and one the rule gave to
    // the plugdev group (0660), of which nobody is not a member.
    QTest::newRow("rule not applied") << "hidraw-root" << u"udev规则70-merivax.rules未生效"_s;
    QTest::newRow("not in the group") << "hidraw-plugdev" << u"用户不在plugdev组"_s;
}

void AccessHintTest::refusedNodeNamesCauseAndFix() {
    QFETCH(QString, node);
    QFETCH(QString, cause);
    if (::getuid() == 0) {
        // Lower-case folder: the interface path is lower-cased as a whole.
        const QString folder = QStringLiteral("/tmp/merivax-access-hint-%1").arg(::getpid());
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        const QString self = folder + QStringLiteral("/test");
        QFile::remove(self);
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), self));
        for (const char* name : {"hidraw-root", "hidraw-plugdev"}) {
            QFile file(folder + u'/' + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(::chmod(qPrintable(folder + QStringLiteral("/hidraw-root")), 0600) == 0);
        const group* plugdev = ::getgrnam("plugdev");
        QVERIFY2(plugdev, "the plugdev group exists on Debian");
        QVERIFY(::chown(qPrintable(folder + QStringLiteral("/hidraw-plugdev")), 0, plugdev->gr_gid) == 0);
        QVERIFY(::chmod(qPrintable(folder + QStringLiteral("/hidraw-plugdev")), 0660) == 0);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kNodeFolderVariable), folder);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                                QStringLiteral("--clear-groups"), self,
                                                QStringLiteral("refusedNodeNamesCauseAndFix:") +
                                                    QString::fromLatin1(QTest::currentDataTag())});
        const bool finished = child.waitForFinished(60000);
        const QString output = QString::fromLocal8Bit(child.readAll());
        QDir(folder).removeRecursively();
        QVERIFY2(finished && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : AccessHintTest::refusedNodeNamesCauseAndFix(")), qPrintable(output));
        return;
    }

    const QString folder = qEnvironmentVariable(kNodeFolderVariable);
    if (folder.isEmpty())
        QSKIP("the nodes are made by the root side of this test");
    const std::string nodePath = (folder + u'/' + node).toStdString();
    AppFixture app;
    adapter::SetDeviceBackend(std::make_shared<NodeBackend>(nodePath));
    app.takeNewLog();
    app.form().Button7Click();
    const QList<LogLine> lines = app.takeNewLog();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], (LogLine{accessStatus(), clRed}));
    QCOMPARE(lines[1].color, clRed);
    QVERIFY2(lines[1].text.startsWith(u"无权访问"_s + QString::fromStdString(nodePath)), qPrintable(lines[1].text));
    QVERIFY2(lines[1].text.contains(cause), qPrintable(lines[1].text));
    QVERIFY(!app.form().connected);
}

// The simulated adapter has no device node: a refused open logs only its status line.
void AccessHintTest::simulatedRefusalAddsNoHint() {
    AppFixture app;
    app.backend().refuseOpen(true);
    app.takeNewLog();
    app.form().Button7Click();
    QCOMPARE(app.takeNewLog(), (QList<LogLine>{{accessStatus(), clRed}}));
}

QTEST_MAIN(AccessHintTest)
#include "test_access_hint.moc"
