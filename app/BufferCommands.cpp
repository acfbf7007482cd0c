// The buffer commands: load the send buffer from a raw binary file, save the receive buffer to one, clear
// either buffer, and keep the two byte counters in step with the buffers.
#include "app/main.h"

#include <QFileInfo>
#include <QLabel>

#include "components/MyMemo.h"
#include "platform/CodePage.h"
#include "platform/FileDialog.h"

namespace {

const QString kBinFilter = QStringLiteral("bin file (*.bin)|*.bin|all file (*.*)|*.*");

// Six decimal digits with leading zeros, more from a million bytes on.
QString byteCounterText(std::uint32_t sizeBytes)
{
    return QStringLiteral("%1").arg(sizeBytes, 6, 10, QLatin1Char('0'));
}

// What the red line of a failed load adds to the file's name: the bound, for a file past it (a load that
// failed for another reason says nothing more).
QString loadRefusalReason(const QString& fileName)
{
    const QFileInfo file(fileName);
    if (!file.isFile() || static_cast<unsigned long long>(file.size()) <= TMyMemo::MaxFileBytes) {
        return QString();
    }
    return QStringLiteral(" (文件太大: 上限 %1 GiB)").arg(TMyMemo::MaxFileBytes >> 30);
}

}  // namespace

void TMainForm::Button16Click()
{
    OpenDialog1->Filter = kBinFilter;
    if (!OpenDialog1->Execute()) {
        return;
    }
    MyMemo1->setFocus();
    // A file that cannot be read leaves the buffer and its view as they were.
    if (!MyMemo1->LoadFromFile(OpenDialog1->FileName)) {
        AddLog(QStringLiteral("无法读取文件: %1").arg(OpenDialog1->FileName) + loadRefusalReason(OpenDialog1->FileName), clRed);
        return;
    }
    MyMemo1->ScrollToBottom();
    Label38->setText(byteCounterText(MyMemo1->GetBufSize()));
}

void TMainForm::Button14Click()
{
    SaveDialog1->Filter = kBinFilter;
    if (!SaveDialog1->Execute()) {
        return;
    }
    // The extension test is case-sensitive and looks at the whole path, folders included.
    QString fileName = SaveDialog1->FileName;
    if (!platform::toAnsi(fileName).contains(".bin")) {
        fileName += QStringLiteral(".bin");
    }
    if (!MyMemo2->SaveToFile(fileName)) {
        AddLog(QStringLiteral("无法写入文件: %1").arg(fileName), clRed);
    }
}

void TMainForm::Button17Click()
{
    MyMemo1->Clear();  // raises no change notification: the counter is set here
    Label38->setText(byteCounterText(0));
    sentCount = 0;
}

void TMainForm::Button13Click()
{
    MyMemo2->Clear();
    Label35->setText(byteCounterText(0));
}

void TMainForm::MyMemo1Change() { Label38->setText(byteCounterText(MyMemo1->GetBufSize())); }

void TMainForm::MyMemo2Change() { Label35->setText(byteCounterText(MyMemo2->GetBufSize())); }

void TMainForm::N2Click() { Button16Click(); }

void TMainForm::N3Click() { Button17Click(); }

void TMainForm::N5Click() { Button14Click(); }

void TMainForm::N6Click() { Button13Click(); }
