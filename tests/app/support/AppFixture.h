// The main window on a simulated bridge, as the program builds it, for the tests of tests/app.
//
//   AppFixture app;                       // one adapter "MX0001": a 24C04 at 0xA0, a register device at 0x90
//   QVERIFY(app.connect());               // presses the connect button; true when the window is connected
//   app.form().Button4Click();
//   QCOMPARE(app.takeNewLog().last().text, u"成功读入16字节!"_s);
//
// Each fixture makes a fresh simulated backend (no USB frame timing, so tests run fast) and makes it the
// library's backend and the source of device notices; creates the window and runs its start-up as the
// program does; catches the message boxes (ShowMessage and the error box of an exception) instead of
// showing them; and answers the file dialogs with what the test queued (a cancel when nothing is queued).
// Destroying the fixture destroys the window first (closing the adapter if it is open), then the backend.
// One fixture at a time. Handlers are best called directly: what a handler throws then reaches the test
// (QVERIFY_THROWS_EXCEPTION), where the program's TApplication would show it in the error box.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/main.h"

namespace sim {
class SimBackend;
class SimAdapter;
class SimEeprom;
class SimRegisterDevice;
}  // namespace sim

struct LogLine {
    QString text;   // the message without the date and time in front
    TColor color;
};
bool operator==(const LogLine& a, const LogLine& b);
// Printed by QCOMPARE on a mismatch.
char* toString(const LogLine& line);

class AppFixture {
public:
    // plugAdapter false: the bus starts without any adapter (plug one through backend()).
    explicit AppFixture(bool plugAdapter = true);
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    sim::SimBackend& backend();
    // The adapter plugged at construction (the first one plugged, when constructed with false).
    sim::SimAdapter& adapter();
    sim::SimEeprom& eeprom();                    // the 24C04 at 0xA0 of the default adapter
    sim::SimRegisterDevice& registerDevice();    // the register device at 0x90 of the default adapter

    TMainForm& form();
    // Destroys the window now (as the program does after its window closed); the backend stays.
    void destroyForm();

    // Presses the connect button (Button7Click) and handles the notices it raised; true when the window is
    // connected afterwards.
    bool connect();

    QList<LogLine> log() const;       // every line of RichEdit1 with its colour
    QList<LogLine> takeNewLog();      // the lines added since the last take; start-up's count as taken

    // The answer of the next file dialog: a file name, or nullopt for a cancel. Queued in order.
    void answerNextFileDialog(std::optional<QString> fileName);
    int pendingFileDialogAnswers() const;
    // The filters (in Qt's syntax) of the last file dialog that was opened.
    QStringList lastFileDialogFilters() const;

    QStringList shownMessages() const;   // texts of the message boxes shown so far, in order

    // Delivers posted events (device notices among them) so that the window has handled them.
    void processPostedEvents();

    // The controls that are enabled only while the window shows the connected state, in the order the
    // window switches them: Button1, Button2, Button6, GroupBox4, GroupBox7.
    QList<QWidget*> connectionControls();
    // The seven status panels with the default bus settings, for the connected or the disconnected look.
    static QStringList defaultStatusPanels(bool connected);

    // Splits one line of the log into its date-and-time prefix and its message; false when the line does
    // not have the prefix's shape (date, one space, time, two spaces).
    static bool splitLogLine(const QString& line, QString& prefix, QString& message);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
