// Timed polling: Button1 starts and stops the repetition, every tick of Timer1 clicks the read or the
// write button again with the period reread from Edit2.
#include "app/main.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "app/CommandGate.h"
#include "platform/StrToInt.h"

namespace {

// A period of 0 ms (or less) gives no ticks. QTimer would fire a 0 ms timer on every pass of the event
// loop, so such a timer is kept stopped while polling stays on.
void applyPeriod(QTimer& timer, int periodMs)
{
    if (periodMs <= 0) {
        timer.stop();
        timer.setInterval(0);
        return;
    }
    // QTimer::setInterval restarts a running timer: only a different period may restart the countdown.
    if (timer.interval() != periodMs) {
        timer.setInterval(periodMs);
    }
}

void ensureRunning(QTimer& timer)
{
    if (!timer.isActive() && timer.interval() > 0) {
        timer.start();
    }
}

}  // namespace

void TMainForm::Button1Click()
{
    if (RadioButton4->isChecked()) {
        return;  // manual mode: the button neither starts nor stops
    }
    if (polling) {
        Timer1->stop();
        polling = false;
    } else {
        // A period that is not a number throws here, before anything changed: polling does not start
        // and the application's error box names the text.
        const int periodMs = StrToInt(Edit2->text());
        applyPeriod(*Timer1, periodMs);
        ensureRunning(*Timer1);
        polling = true;
        pollingPeriodErrorShown = false;
    }
    UpdateControlState();
    commandGate->KeepInert();  // a refresh during a command leaves its controls inert
}

void TMainForm::Timer1Timer()
{
    // A tick never starts a command while one runs: it is taken up once that command has ended, as a
    // tick that waited for a busy window would have been.
    if (commandGate->Waits()) {
        commandGate->TickLater();
        return;
    }
    // The period is reread on every tick, so a change made while polling takes effect from the next tick.
    // A field the user emptied keeps the period in force; it is reported once, not on every tick.
    try {
        applyPeriod(*Timer1, StrToInt(Edit2->text()));
        pollingPeriodErrorShown = false;
    } catch (const EConvertError&) {
        if (polling && !pollingPeriodErrorShown) {
            AddLog(QStringLiteral("轮询周期输入错, 保持原周期"), clRed);
            pollingPeriodErrorShown = true;
        }
    }
    if (!polling) {
        return;
    }
    if (RadioButton5->isChecked()) {
        Button4Click();
    } else {
        Button5Click();
    }
    // The command may have found the adapter gone and stopped polling; only a live repetition restarts.
    if (polling) {
        ensureRunning(*Timer1);
    }
}
