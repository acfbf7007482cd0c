// EEPROM read and write: the plan of EepromPlan walked through the transfer engine.
#include "app/main.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <memory>
#include <new>

#include "app/EepromPlan.h"
#include "app/HexText.h"
#include "components/MyMemo.h"
#include "components/hexEdit.h"

namespace {

// Twice the largest part (24C4096, 512 KiB): more cannot be a sensible read, and a negative entry, which
// reads as a count near 2^32, lands here too.
constexpr std::uint32_t kMaxEepromReadBytes = 2u * 512u * 1024u;

// The start address: the last two bytes of the field's hex text.
std::uint16_t StartAddress(const QByteArray& text) {
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(text.size()) / 2 + 1);
    return HexTextToBytes(text.constData(), static_cast<unsigned>(text.size()), scratch.data());
}

}  // namespace

void TMainForm::EepromRead() {
    const QByteArray addressText = HexEdit1->text().toLatin1();
    if (addressText.isEmpty() || addressText.size() % 2 != 0) {
        AddLog(QString::fromUtf8("读参数输入错!"), clRed);
        return;
    }
    std::uint32_t length = 0;
    if (!ReadLengthWithin(kMaxEepromReadBytes, length)) return;
    std::unique_ptr<std::uint8_t[]> destination(new (std::nothrow) std::uint8_t[length]);
    if (!destination) {
        AddLog(QString::fromUtf8("内存不足, 无法读入!"), clRed);
        return;
    }

    const std::vector<eeprom::Request> plan =
        eeprom::PlanRead(settings.slaveAddress, ComboBox1->currentIndex(), StartAddress(addressText), length);
    for (const eeprom::Request& request : plan) {
        if (!TransferRead(request.slaveAddress, destination.get() + request.dataOffset, request.dataBytes,
                          request.addressByteCount, request.addressBytes))
            return;
    }

    ShowReadData(destination.get(), length);
}

void TMainForm::EepromWrite() {
    const QByteArray addressText = HexEdit2->text().toLatin1();
    if (addressText.isEmpty() || addressText.size() % 2 != 0) {
        AddLog(QString::fromUtf8("写参数输入错!"), clRed);
        return;
    }
    const unsigned long bufferBytes = MyMemo1->GetBufSize();
    if (bufferBytes == 0) {
        AddLog(QString::fromUtf8("没有输入内容!"), clRed);
        return;
    }

    const std::uint8_t* sendBuffer = MyMemo1->GetBuf();
    const std::vector<eeprom::Request> plan = eeprom::PlanWrite(
        settings.slaveAddress, ComboBox1->currentIndex(), StartAddress(addressText), static_cast<std::uint32_t>(bufferBytes));
    // Two address bytes and one write page at most.
    std::uint8_t frame[2 + eeprom::kMaxWritePageBytes];
    std::uint32_t written = 0;
    for (const eeprom::Request& request : plan) {
        std::copy(request.addressBytes, request.addressBytes + request.addressByteCount, frame);
        std::copy(sendBuffer + request.dataOffset, sendBuffer + request.dataOffset + request.dataBytes,
                  frame + request.addressByteCount);
        if (!TransferWrite(request.slaveAddress, frame,
                           static_cast<std::uint16_t>(request.addressByteCount + request.dataBytes)))
            return;
        written += request.dataBytes;
    }
    AddLog(QString::asprintf("成功写入%d字节!", static_cast<int>(written)), clBlue);
}
