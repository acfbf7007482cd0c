/*
 * Puts a simulated backend behind process-wide hooks (device backend, notice source, message and
 * file dialog presenters, MainForm), runs the real window on top of it, and takes the hooks down
 * in reverse order. The presenters write into State, which the accessors read back, so a test sees
 * dialogs and messages as plain data. The log is read afresh from the window's document on each
 * call; only a line count remembers how much was already taken.
 */
#include "support/AppFixture.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTest>
#include <deque>

#include "adapter/DeviceBackend.h"
#include "platform/FileDialog.h"
#include "platform/Messages.h"
#include "platform/sim/SimNotices.h"
#include "sim/SimBackend.h"

using namespace Qt::StringLiterals;

struct AppFixture::State {
    std::shared_ptr<sim::SimBackend> backend;
    // Not owned. Stays null after a construction without adapter until adapter() finds one.
    sim::SimAdapter* adapter = nullptr;
    std::shared_ptr<sim::SimEeprom> eeprom;
    std::shared_ptr<sim::SimRegisterDevice> registerDevice;
    std::unique_ptr<TMainForm> form;
    // An entry without a value is a queued cancel; it still uses up one place in the queue.
    std::deque<std::optional<QString>> fileDialogAnswers;
    QStringList messages;
    QStringList lastFilters;
    int logLinesTaken = 0;
};

bool operator==(const LogLine& a, const LogLine& b) { return a.text == b.text && a.color == b.color; }

char* toString(const LogLine& line) {
    // Other colours print as at least six hex digits, zero-padded: 0x8000 becomes 0x008000.
    const QString color = line.color == clBlue ? QStringLiteral("blue")
                          : line.color == clRed ? QStringLiteral("red")
                                                : QStringLiteral("0x%1").arg(line.color, 6, 16, QLatin1Char('0'));
    // QTest releases the returned string with delete[], hence qstrdup.
    return qstrdup(QStringLiteral("%1 \"%2\"").arg(color, line.text).toUtf8().constData());
}

AppFixture::AppFixture(bool plugAdapter) : m_state(std::make_unique<State>()) {
    m_state->backend = std::make_shared<sim::SimBackend>();
    m_state->backend->setUsbFrameTime(std::chrono::microseconds(0));
    adapter::SetDeviceBackend(m_state->backend);
    platform::SetDeviceNoticeSource(std::make_shared<platform::SimNotices>(m_state->backend));
    if (plugAdapter) {
        m_state->adapter = &m_state->backend->plug(u"MX0001");
        m_state->eeprom = std::make_shared<sim::SimEeprom>(2, 0xA0);
        m_state->registerDevice = std::make_shared<sim::SimRegisterDevice>(0x90);
        m_state->adapter->addSlave(m_state->eeprom);
        m_state->adapter->addSlave(m_state->registerDevice);
    }

    // The presenters capture the heap-allocated State. The destructor uninstalls them before
    // m_state is freed, so the pointer stays valid for as long as they can be called.
    State* state = m_state.get();
    platform::SetMessagePresenter([state](const QString&, const QString& text) { state->messages.append(text); });
    platform::SetFileDialogPresenter([state](const platform::FileDialogRequest& request) -> std::optional<QString> {
        // Recorded before the queue is looked at, so a dialog that finds no answer still leaves
        // its filters.
        state->lastFilters = request.qtFilters;
        if (state->fileDialogAnswers.empty())
            return std::nullopt;
        // No answer (nullopt) is a cancel; the name is copied out before its answer leaves the queue.
        const bool cancelled = !state->fileDialogAnswers.front().has_value();
        const QString name = cancelled ? QString() : *state->fileDialogAnswers.front();
        state->fileDialogAnswers.pop_front();
        if (cancelled) return std::nullopt;
        return name;
    });

    // Notices of the plugging above are posted before the window exists; they are no one's business.
    processPostedEvents();
    m_state->form = std::make_unique<TMainForm>();
    // Set before FormCreate, so whatever start-up reaches through the global already finds this
    // window.
    MainForm = m_state->form.get();
    m_state->form->FormCreate();
    // Lines logged by events that start-up posted must be in the log before the take below counts
    // them.
    processPostedEvents();
    takeNewLog();  // the start-up lines count as taken
}

AppFixture::~AppFixture() {
    // The window goes while backend and presenters are still installed, so a message raised during
    // closing lands in State. After destroyForm() this does nothing.
    m_state->form.reset();
    MainForm = nullptr;
    processPostedEvents();
    platform::SetFileDialogPresenter({});
    platform::SetMessagePresenter({});
    platform::SetDeviceNoticeSource(nullptr);
    adapter::SetDeviceBackend(nullptr);
}

sim::SimBackend& AppFixture::backend() { return *m_state->backend; }

sim::SimAdapter& AppFixture::adapter() {
    // The adapter found here is kept, so plugging another one later does not change the result.
    if (!m_state->adapter) {
        const std::vector<sim::SimAdapter*> plugged = m_state->backend->adapters();
        if (!plugged.empty())
            m_state->adapter = plugged.front();
    }
    if (!m_state->adapter)
        qFatal("AppFixture::adapter(): no adapter is plugged in");
    return *m_state->adapter;
}

sim::SimEeprom& AppFixture::eeprom() {
    if (!m_state->eeprom)
        qFatal("AppFixture::eeprom(): the fixture was made without its adapter");
    return *m_state->eeprom;
}

sim::SimRegisterDevice& AppFixture::registerDevice() {
    if (!m_state->registerDevice)
        qFatal("AppFixture::registerDevice(): the fixture was made without its adapter");
    return *m_state->registerDevice;
}

TMainForm& AppFixture::form() {
    if (!m_state->form)
        qFatal("AppFixture::form(): the window was destroyed");
    return *m_state->form;
}

void AppFixture::destroyForm() {
    // From here on form(), log() and takeNewLog() abort through qFatal.
    m_state->form.reset();
    MainForm = nullptr;
    processPostedEvents();
}

bool AppFixture::connect() {
    m_state->form->Button7Click();
    processPostedEvents();
    return m_state->form->connected;
}

QList<QWidget*> AppFixture::connectionControls() {
    TMainForm& window = form();
    return {window.Button1, window.Button2, window.Button6, window.GroupBox4, window.GroupBox7};
}

QStringList AppFixture::defaultStatusPanels(bool connected) {
    return {connected ? u"设备已连接  |"_s : u"设备未连接"_s,
            u"设备地址:0xA0"_s,
            u"频率:100KHz"_s,
            u"读超时:0ms"_s,
            u"写超时:0ms"_s,
            u"重试次数:0"_s,
            u"SCL Low Timeout: 禁止"_s};
}

bool AppFixture::splitLogLine(const QString& line, QString& prefix, QString& message) {
    // Date and time hold single spaces at most; the two spaces end the prefix.
    const int end = line.indexOf(QStringLiteral("  "));
    // Covers both no double space (-1) and a line that starts with one (0); the outputs then stay
    // untouched.
    if (end <= 0)
        return false;
    prefix = line.left(end + 2);
    message = line.mid(end + 2);
    // One space between date and time plus the two that end the prefix: "D T  msg" gives 3 and
    // passes, "D  msg" gives 2 and fails.
    return prefix.count(QLatin1Char(' ')) >= 3;
}

QList<LogLine> AppFixture::log() const {
    QList<LogLine> lines;
    if (!m_state->form)
        qFatal("AppFixture::log(): the window was destroyed");
    const QTextDocument* document = m_state->form->RichEdit1->document();
    // An empty QTextDocument still has one block, which would otherwise count as a log line.
    if (document->isEmpty())
        return lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QString prefix;
        // Starts as the whole text, so a line without a double space is reported in full.
        QString message = block.text();
        splitLogLine(block.text(), prefix, message);
        // The colour as the screen shows it, checked against the TColor the line was written with.
        const QTextCharFormat format = block.begin().fragment().charFormat();
        const TColor written = TColor(format.property(TMainForm::LogColorProperty).toUInt());
        // On a mismatch the colour becomes all one bits, so a comparison with the expected colour
        // fails even though the stored property was right.
        const TColor painted = format.foreground().color() == TColorToQColor(written) ? written : ~TColor(0);
        lines.append({message, painted});
    }
    return lines;
}

QList<LogLine> AppFixture::takeNewLog() {
    const QList<LogLine> lines = log();
    // With 5 lines taken and 7 present, the last 2 are returned. If the log shrank to 2, first is
    // 2, the result is empty and counting goes on from 2.
    const int first = qMin(m_state->logLinesTaken, int(lines.size()));
    m_state->logLinesTaken = int(lines.size());
    return lines.mid(first);
}

void AppFixture::answerNextFileDialog(std::optional<QString> fileName) {
    m_state->fileDialogAnswers.push_back(std::move(fileName));
}

int AppFixture::pendingFileDialogAnswers() const { return int(m_state->fileDialogAnswers.size()); }

QStringList AppFixture::lastFileDialogFilters() const { return m_state->lastFilters; }

// The list grows over the fixture's whole life; a test of one action has to allow for earlier
// messages.
QStringList AppFixture::shownMessages() const { return m_state->messages; }

void AppFixture::processPostedEvents() {
    // A notice handed over from another thread is first queued to the application, then posted to the
    // window: the second pass delivers what the first one posted.
    for (int pass = 0; pass < 2; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
