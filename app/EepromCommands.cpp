// EEPROM read and write: the window's checks, then the bus core's EEPROM commands.
#include "app/main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <memory>
#include <new>

#include "components/HexText.h"
#include "components/MyMemo.h"
#include "components/hexEdit.h"
#include "core/EepromCommands.h"
#include "core/EepromVerify.h"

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

    const std::uint8_t baseSlaveAddress = settings.slaveAddress;
    const int typeIndex = ComboBox1->currentIndex();
    const std::uint16_t startAddress = StartAddress(addressText);
    const core::Outcome outcome = RunBusCommand(
        [&](core::TransferEngine& engine) {
            return core::EepromRead(engine, baseSlaveAddress, typeIndex, startAddress, destination.get(), length);
        },
        core::ExpectedEepromReadTime(core::TransferEngine::DefaultTiming(), typeIndex, startAddress, length,
                                     settings.bitRate),
        length, false);
    if (outcome != core::Outcome::Completed) return;

    ShowReadData(destination.get(), length);
}

void TMainForm::EepromWrite(bool thenVerify) {
    const QByteArray addressText = HexEdit2->text().toLatin1();
    if (addressText.isEmpty() || addressText.size() % 2 != 0) {
        AddLog(QString::fromUtf8("写参数输入错!"), clRed);
        return;
    }
    // The send buffer as it is now: a copy, so that nothing done to the view meanwhile reaches the part.
    const std::vector<std::uint8_t> data = SendBufferSnapshot();
    if (data.empty()) {
        AddLog(QString::fromUtf8("没有输入内容!"), clRed);
        return;
    }
    const std::uint8_t baseSlaveAddress = settings.slaveAddress;
    const int typeIndex = ComboBox1->currentIndex();
    const std::uint16_t startAddress = StartAddress(addressText);
    const auto length = static_cast<std::uint32_t>(data.size());
    RunBusCommand(
        [&](core::TransferEngine& engine) {
            const core::Outcome written =
                core::EepromWrite(engine, baseSlaveAddress, typeIndex, startAddress, data.data(), length).outcome();
            if (written != core::Outcome::Completed || !thenVerify) return written;
            core::VerifyResult result;
            return core::EepromVerify(engine, baseSlaveAddress, typeIndex, startAddress, data.data(), length, result).outcome();
        },
        core::ExpectedEepromWriteTime(core::TransferEngine::DefaultTiming(), typeIndex, startAddress,
                                      static_cast<std::uint32_t>(data.size()), settings.bitRate),
        data.size(), true);
}

void TMainForm::N7Click() {
    if (!connected) {
        AddLog(QString::fromUtf8("设备未连接!"), clRed);
        return;
    }
    // Only an EEPROM's memory can be read back where it was written.
    if (!CheckBox1->isChecked()) {
        AddLog(QString::fromUtf8("写入并校验只用于EEPROM, 请先勾选EEPROM!"), clRed);
        return;
    }
    EepromWrite(true);
}
