// A second start brings the running window to the front, on a real X server (Xvfb, no window manager):
// the first merivax-demo is covered by another program's window, a second merivax-demo is started, and
// the first one's window must then lie above the cover (with its open dialog above it), while the second
// shows "程序已经运行!" in its box and ends once the box is answered. The window stacking is read with
// xwininfo, the windows are found, clicked and answered with xdotool.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString demoProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../app/merivax-demo"));
}

class XServer {
public:
    bool start() {
        m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                  QStringLiteral("-screen"), QStringLiteral("0"),
                                                  QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                                  QStringLiteral("tcp")});
        if (!m_process.waitForStarted(5000))
            return false;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        const QByteArray number = m_process.readLine().trimmed();
        if (number.isEmpty())
            return false;
        m_display = u':' + QString::fromLatin1(number);
        return true;
    }
    ~XServer() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

class Clients {
public:
    Clients(const QString& display, const QString& runtimeDir) {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the real xcb platform, not offscreen
        m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_environment.insert(QStringLiteral("DISPLAY"), display);
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    }
    ~Clients() {
        for (auto& process : m_started) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    QProcess* start(const QString& program, const QStringList& arguments) {
        m_started.push_back(std::make_unique<QProcess>());
        QProcess* process = m_started.back().get();
        process->setProcessEnvironment(m_environment);
        process->start(program, arguments);
        return process->waitForStarted(5000) ? process : nullptr;
    }

    // Runs a tool to its end and gives its standard output.
    QString run(const QString& program, const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(m_environment);
        tool.start(program, arguments);
        tool.waitForFinished(10000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }

    // The visible windows of a process, in the order xdotool finds them; polled for up to 10 s.
    QStringList visibleWindowsOf(const QProcess* process) {
        return visibleWindows({QStringLiteral("--pid"), QString::number(process->processId())});
    }
    QStringList visibleWindows(const QStringList& criteria) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QStringList found =
                run(QStringLiteral("xdotool"), QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + criteria)
                    .split(u'\n', Qt::SkipEmptyParts);
            if (!found.isEmpty())
                return found;
            QTest::qWait(100);
        }
        return {};
    }

    // A left click at a window-relative point.
    void click(const QString& window, int x, int y) {
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                                        QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
    }

    // Top-level windows from the top of the stack down.
    QList<qulonglong> stackingFromTop() {
        QList<qulonglong> windows;
        static const QRegularExpression windowLine(QStringLiteral("^\\s+0x([0-9a-f]+) "));
        const QStringList lines = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")})
                                      .split(u'\n');
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = windowLine.match(line);
            if (match.hasMatch())
                windows.append(match.captured(1).toULongLong(nullptr, 16));
        }
        return windows;
    }

    bool isAbove(const QString& upperWindow, const QString& lowerWindow) {
        const QList<qulonglong> order = stackingFromTop();
        const qsizetype upper = order.indexOf(upperWindow.toULongLong());
        const qsizetype lower = order.indexOf(lowerWindow.toULongLong());
        return upper >= 0 && lower >= 0 && upper < lower;
    }

private:
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_started;
};

}  // namespace

class BringForwardTest : public QObject {
    Q_OBJECT

private slots:
    void secondStartRaisesTheFirstWindow_data();
    void secondStartRaisesTheFirstWindow();
};

// With the settings dialog open, the window comes with its dialog on top of it (a window manager would
// keep a dialog above its window; without one, raising the window alone covers the dialog).
void BringForwardTest::secondStartRaisesTheFirstWindow_data() {
    QTest::addColumn<bool>("settingsDialogOpen");
    QTest::newRow("main window alone") << false;
    QTest::newRow("settings dialog open") << true;
}

void BringForwardTest::secondStartRaisesTheFirstWindow() {
    QFETCH(bool, settingsDialogOpen);
    for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xmessage", "xprop"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 "missing X tools: run scripts/setup");
    XServer server;
    QVERIFY(server.start());
    QTemporaryDir runtimeDir;
    Clients clients(server.display(), runtimeDir.path());

    QProcess* first = clients.start(demoProgram(), {});
    QVERIFY(first);
    // The main window, by its title; the demo's simulator window ("模拟器") shows beside it.
    QStringList firstWindows;
    for (const QString& window : clients.visibleWindowsOf(first))
        if (clients.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}).startsWith(u"MERIVAX适配器"_s))
            firstWindows << window;
    QCOMPARE(firstWindows.size(), 1);
    const QString mainWindow = firstWindows.first();
    // The plain window class that the desktop entry names (StartupWMClass).
    const QString windowClass = clients.run(QStringLiteral("xprop"), {QStringLiteral("-id"), mainWindow, QStringLiteral("WM_CLASS")});
    QVERIFY2(windowClass.contains(QStringLiteral("= \"merivax-demo\", \"merivax-demo\"")), qPrintable(windowClass));

    QString dialog;
    if (settingsDialogOpen) {
        // 连接, then 设置, at the middle of each button (window-relative places of the window's design).
        clients.click(mainWindow, 633, 23);
        QTest::qWait(500);
        clients.click(mainWindow, 698, 23);
        const QStringList dialogs = clients.visibleWindows({QStringLiteral("--name"), u"^I2C设置$"_s});
        QCOMPARE(dialogs.size(), 1);
        dialog = dialogs.first();
    }

    QProcess* cover = clients.start(QStringLiteral("xmessage"),
                                    {QStringLiteral("-geometry"), QStringLiteral("1280x1024+0+0"), QStringLiteral("cover")});
    QVERIFY(cover);
    // xmessage does not say its process id; it is found by its class.
    const QStringList coverWindows = clients.visibleWindows({QStringLiteral("--class"), QStringLiteral("Xmessage")});
    QVERIFY(!coverWindows.isEmpty());
    QVERIFY2(clients.isAbove(coverWindows.first(), mainWindow), "the cover lies over the first window");

    QProcess* second = clients.start(demoProgram(), {});
    QVERIFY(second);
    const QStringList boxWindows = clients.visibleWindowsOf(second);  // its "程序已经运行!" box
    QCOMPARE(boxWindows.size(), 1);
    QVERIFY2(clients.isAbove(mainWindow, coverWindows.first()), "the first window came to the front");
    if (settingsDialogOpen) {
        QVERIFY2(clients.isAbove(dialog, mainWindow), "the window's dialog came with it, on top of it");
        QVERIFY2(clients.isAbove(dialog, coverWindows.first()), "the window's dialog came to the front");
    }
    QVERIFY(first->state() == QProcess::Running);

    clients.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), boxWindows.first(),
                                            QStringLiteral("Return")});
    QVERIFY2(second->waitForFinished(10000), "the second start ends once its box is answered");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(first->state() == QProcess::Running);
}

QTEST_GUILESS_MAIN(BringForwardTest)
#include "test_bring_forward.moc"
