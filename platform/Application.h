// The application object: Qt's, with the class library's habit of catching what an event handler
// throws, showing it in the error box and carrying on with the next event. The program's handlers are
// caught at their own edge already (HandlerBoundary.h); notify is the last resort for anything else.
#pragma once

#include <QApplication>
#include <exception>

namespace platform {

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the given exception in the error box: EConvertError and std::exception by their message,
    // anything else with an empty message. Call it with std::current_exception() in a catch block.
    static void ShowException(std::exception_ptr error);
};

}  // namespace platform
