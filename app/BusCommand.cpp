// The window's side of its bus commands: the job on the bus core, run through the command gate
// (app/CommandGate.h), which keeps the window alive and its inputs still around it.
#include "app/main.h"

#include <QCoreApplication>

#include "app/CommandGate.h"
#include "app/CommandProgress.h"
#include "app/StatusBar.h"
#include "components/MyMemo.h"

void TMainForm::CreateCommandRunner() {
    CommandProgress1 = new TCommandProgress(StatusBar1);
    CommandProgress1->setObjectName(QStringLiteral("CommandProgress1"));
    StatusBar1->addTrailingWidget(CommandProgress1);
    commandGate = new CommandGate(*this, *CommandProgress1);
}

bool TMainForm::CommandRunning() const { return commandGate != nullptr && commandGate->Running(); }

void TMainForm::CancelCommand() { commandGate->Cancel(); }

std::vector<std::uint8_t> TMainForm::SendBufferSnapshot() {
    // The memo finishes a typed digit with events it posts to itself; they belong to input that came
    // before this command.
    QCoreApplication::sendPostedEvents(MyMemo1);
    const unsigned char* bytes = MyMemo1->GetBuf();
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + MyMemo1->GetBufSize()) : std::vector<std::uint8_t>{};
}

core::Outcome TMainForm::RunBusCommand(const std::function<core::Outcome(core::TransferEngine&)>& job,
                                       std::chrono::microseconds expected, std::uint64_t totalBytes,
                                       bool sendsSendBuffer) {
    return commandGate->Run(Session(), job, expected, totalBytes, sendsSendBuffer);
}
