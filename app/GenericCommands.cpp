// The generic read and write commands: parameter bytes, then data, for the slave of the bus settings.
#include "app/main.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <vector>

#include "components/HexText.h"
#include "components/MyMemo.h"
#include "core/CommandProgress.h"
#include "core/GenericCommands.h"
#include "components/hexEdit.h"
#include "platform/StrToInt.h"

namespace {

constexpr std::uint32_t kMaxGenericReadBytes = HID_SMBUS_MAX_READ_REQUEST;
constexpr unsigned kMaxWriteFrameBytes = HID_SMBUS_MAX_WRITE_REQUEST;

// Leading decimal digits of text as an unsigned 16-bit value (empty or no digits: 0).
std::uint16_t LeadingDecimal(const QString& text) {
    std::uint16_t value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        value = static_cast<std::uint16_t>(value * 10 + (c.unicode() - '0'));
    }
    return value;
}

}  // namespace

void TMainForm::Button4Click() {
    if (!connected) {
        AddLog(QString::fromUtf8("设备未连接!"), clRed);
        return;
    }
    if (CheckBox1->isChecked()) {
        EepromRead();
        return;
    }
    const QByteArray parameterText = HexEdit1->text().toLatin1();
    if (parameterText.size() % 2 != 0) {
        AddLog(QString::fromUtf8("读参数输入错!"), clRed);
        return;
    }
    std::uint32_t length = 0;
    if (!ReadLengthWithin(kMaxGenericReadBytes, length)) return;
    // The bridge sends at most 16 target address bytes ahead of a read.
    const unsigned parameterCount = static_cast<unsigned>(parameterText.size()) / 2;
    if (parameterCount > HID_SMBUS_MAX_TARGET_ADDRESS) {
        AddLog(QString::fromUtf8("读参数不能超过16字节!"), clRed);
        return;
    }

    std::vector<std::uint8_t> destination(length);
    std::uint8_t parameterBytes[HID_SMBUS_MAX_TARGET_ADDRESS] = {};
    if (parameterCount != 0)
        HexTextToBytes(parameterText.constData(), static_cast<unsigned>(parameterText.size()), parameterBytes);
    const std::vector<std::uint8_t> parameters(parameterBytes, parameterBytes + parameterCount);
    const std::uint8_t slaveAddress = settings.slaveAddress;

    const core::Outcome outcome = RunBusCommand(
        [&](core::TransferEngine& engine) {
            return core::GenericRead(engine, slaveAddress, parameters, destination.data(),
                                     static_cast<std::uint16_t>(length));
        },
        std::chrono::microseconds(0), length, false);
    if (outcome != core::Outcome::Completed) return;

    ShowReadData(destination.data(), length);
}

bool TMainForm::ReadLengthWithin(std::uint32_t maxBytes, std::uint32_t& length) {
    // Throws EConvertError on a non-number: the application's error box shows it.
    length = static_cast<std::uint32_t>(StrToInt(Edit1->text()));
    if (length == 0) {
        AddLog(QString::fromUtf8("读入的长度不能为0!"), clRed);
        return false;
    }
    // A negative entry reads as a count near 2^32 and lands here too.
    if (length > maxBytes) {
        AddLog(QString::asprintf("读入的长度不能大于%u!", maxBytes), clRed);
        return false;
    }
    return true;
}

void TMainForm::ShowReadData(const std::uint8_t* bytes, std::uint32_t length) {
    MyMemo2->AddBuf(bytes, length);
    Label35->setText(QString::asprintf("%06lu", static_cast<unsigned long>(MyMemo2->GetBufSize())));
    AddLog(QString::fromStdString(core::ReadSummaryLine(length)), clBlue);
    MyMemo2->ScrollToBottom();
}

void TMainForm::Button5Click() {
    std::uint16_t chunkBytes = LeadingDecimal(Edit3->text());
    if (!connected) {
        AddLog(QString::fromUtf8("设备未连接!"), clRed);
        return;
    }
    if (CheckBox1->isChecked()) {
        EepromWrite();
        return;
    }
    const QByteArray parameterText = HexEdit2->text().toLatin1();
    if (parameterText.size() % 2 != 0) {
        AddLog(QString::fromUtf8("写参数输入错!"), clRed);
        return;
    }
    const unsigned parameterCount = static_cast<unsigned>(parameterText.size()) / 2;
    // The write sends the send buffer as it is now: a copy, so that nothing done to the view meanwhile
    // reaches the bus or leaves the command holding a stale pointer.
    const std::vector<std::uint8_t> data = SendBufferSnapshot();
    const unsigned long bufferBytes = static_cast<unsigned long>(data.size());
    if (parameterCount + bufferBytes == 0) {
        AddLog(QString::fromUtf8("没有输入写数据!"), clRed);
        return;
    }
    // One request carries at most 61 bytes: the parameter bytes and at least one data byte must fit.
    if (chunkBytes == 0 && parameterCount < kMaxWriteFrameBytes)
        chunkBytes = static_cast<std::uint16_t>(kMaxWriteFrameBytes - parameterCount);
    const bool frameFits = bufferBytes == 0 ? parameterCount <= kMaxWriteFrameBytes
                                            : chunkBytes != 0 && parameterCount + chunkBytes <= kMaxWriteFrameBytes;
    if (!frameFits) {
        AddLog(QString::fromUtf8("写入的数据帧不能大于61字节!"), clRed);
        return;
    }

    std::uint8_t parameterBytes[kMaxWriteFrameBytes] = {};
    if (parameterCount != 0)
        HexTextToBytes(parameterText.constData(), static_cast<unsigned>(parameterText.size()), parameterBytes);

    if (bufferBytes == 0) {
        // The parameter bytes alone, for example a register pointer.
        TransferWrite(settings.slaveAddress, parameterBytes, static_cast<std::uint16_t>(parameterCount));
        return;
    }

    const std::vector<std::uint8_t> parameters(parameterBytes, parameterBytes + parameterCount);
    const std::uint8_t slaveAddress = settings.slaveAddress;
    std::uint32_t sentBytes = 0;
    sentCount = 0;
    const core::Outcome outcome = RunBusCommand(
        [&](core::TransferEngine& engine) {
            return core::GenericWrite(engine, slaveAddress, parameters, data.data(), data.size(), chunkBytes,
                                      sentBytes);
        },
        core::ExpectedGenericWriteTime(core::TransferEngine::DefaultTiming(), parameterCount, data.size(), chunkBytes,
                                       settings.bitRate),
        data.size(), true);
    // After a failure the count of the chunks that went out stays until the next write or a clear.
    sentCount = outcome == core::Outcome::Completed ? 0 : sentBytes;
}

void TMainForm::N1Click() { Button5Click(); }

void TMainForm::N4Click() { Button4Click(); }
