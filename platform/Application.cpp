#include "platform/Application.h"

#include "platform/Messages.h"
#include "platform/StrToInt.h"

namespace platform {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
    }
    return true;  // dealt with: shown in the error box
}

void TApplication::ShowException(std::exception_ptr error)
{
    QString message;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const EConvertError& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        // Not one of ours: shown as an exception with an empty message.
    }
    ShowErrorMessage(message);
}

}  // namespace platform
