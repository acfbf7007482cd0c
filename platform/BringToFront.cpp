#include "platform/BringToFront.h"

#include <QApplication>
#include <QWidget>
#include <vector>

namespace platform {

namespace {

// The modal windows open over `window`, from the one right above it to the one the user answers now
// (a message box over the settings dialog); empty when none is open or the open one belongs elsewhere.
std::vector<QWidget*> ModalWindowsOver(QWidget& window)
{
    std::vector<QWidget*> fromTop;
    for (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &window;
         modal = modal->parentWidget() ? modal->parentWidget()->window() : nullptr) {
        fromTop.push_back(modal);
        if (!modal->parentWidget())
            return {};
    }
    return {fromTop.rbegin(), fromTop.rend()};
}

}  // namespace

void BringToFront(QWidget& window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    // An open dialog of the window comes with it, on top of it, and takes the focus: without a window
    // manager that keeps a dialog above its window, raising the window alone would cover its dialog.
    QWidget* answered = &window;
    for (QWidget* modal : ModalWindowsOver(window)) {
        modal->raise();
        answered = modal;
    }
    answered->activateWindow();
}

}  // namespace platform
