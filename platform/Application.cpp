#include "platform/Application.h"

#include "platform/Messages.h"
#include "platform/StrToInt.h"
#include "platform/Utf8Locale.h"

namespace platform {
namespace {

// The environment's locale is settled before QApplication's constructor reads it.
int& WithLocaleSettled(int& argc)
{
    TakeCLocaleAsUtf8();
    return argc;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(WithLocaleSettled(argc), argv) {}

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
