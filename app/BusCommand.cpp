// Running the bus work of a command on the bus core, with its lines in the activity log.
#include "app/main.h"

#include "core/TransferEngine.h"

namespace {

class WindowLog : public core::LogSink {
public:
    explicit WindowLog(TMainForm& form) : m_form(form) {}
    void AddLog(const std::string& text, TColor color) override { m_form.AddLog(QString::fromStdString(text), color); }

private:
    TMainForm& m_form;
};

}  // namespace

core::Outcome TMainForm::RunBusCommand(const std::function<core::Outcome(core::TransferEngine&)>& job,
                                       std::chrono::microseconds) {
    WindowLog log(*this);
    const core::AdapterSession session = Session();
    core::TransferEngine engine(session, core::Reporter{log});
    return job(engine);
}
