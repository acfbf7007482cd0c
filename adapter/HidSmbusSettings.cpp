// Bus settings, GPIO configuration and latch, and the serial string of an open bridge.
#include <cstring>

#include "adapter/DeviceStrings.h"
#include "adapter/HidSmbus.h"
#include "adapter/Reports.h"
#include "adapter/SessionAccess.h"

namespace {

namespace reports = adapter::reports;
using adapter::BridgeSession;

// Any nonzero value becomes 1, so a flag byte built from it is 0 or 1 whatever the caller uses for
// true; 5, for instance, travels as 1.
std::uint8_t asFlag(HID_SMBUS_BOOL value) { return value != 0 ? 1 : 0; }

// Reads and decodes one feature report; a report too short for its fields gives a read error.
template <typename Report, typename Decoder>
HID_SMBUS_STATUS readFeature(BridgeSession& session, std::uint8_t reportId, std::size_t size, Decoder decode,
                             Report& report) {
    reports::ReportBytes bytes;
    const HID_SMBUS_STATUS status = session.getFeature(reportId, size, bytes);
    // A transport failure goes back unchanged, and report keeps whatever the caller had put there.
    if (status != HID_SMBUS_SUCCESS) return status;
    // The decoders passed in also compare byte 0 with the expected ID, so a long enough answer
    // that belongs to another report ends as a read error too. An answer longer than needed is
    // accepted, because they check a minimum size.
    const std::optional<Report> decoded = decode(bytes);
    if (!decoded) return HID_SMBUS_READ_ERROR;
    report = *decoded;
    return HID_SMBUS_SUCCESS;
}

}  // namespace

// All seven settings travel in one report, so none can be changed alone: to alter one, read the
// rest with HidSmbus_GetSmbusConfig and pass them back. The bit rate only has to be nonzero, and
// the slave address goes out as given, without a check.
HID_SMBUS_STATUS HidSmbus_SetSmbusConfig(HID_SMBUS_DEVICE device, std::uint32_t bitRate, std::uint8_t address,
                                         HID_SMBUS_BOOL autoReadRespond, std::uint16_t writeTimeout,
                                         std::uint16_t readTimeout, HID_SMBUS_BOOL sclLowTimeout,
                                         std::uint16_t transferRetries) {
    // The range checks sit inside the callback, so WithOpenSession judges the handle first: a
    // handle it turns down is reported as such even when the arguments are bad as well.
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        // The chip's limits; a value out of range is refused, never clamped.
        if (bitRate == 0 || writeTimeout > adapter::limits::kMaxTimeoutMs || readTimeout > adapter::limits::kMaxTimeoutMs ||
            transferRetries > adapter::limits::kMaxRetries)
            return HID_SMBUS_INVALID_PARAMETER;
        reports::SmbusConfig config;
        config.bitRateHz = bitRate;
        config.slaveAddress = address;
        config.autoReadRespond = asFlag(autoReadRespond);
        config.writeTimeoutMs = writeTimeout;
        config.readTimeoutMs = readTimeout;
        config.sclLowTimeout = asFlag(sclLowTimeout);
        config.retries = transferRetries;
        // The status tells how the sending went; the settings are not read back to compare them.
        return session.sendFeature(reports::encode(config));
    });
}

HID_SMBUS_STATUS HidSmbus_GetSmbusConfig(HID_SMBUS_DEVICE device, std::uint32_t* bitRate, std::uint8_t* address,
                                         HID_SMBUS_BOOL* autoReadRespond, std::uint16_t* writeTimeout,
                                         std::uint16_t* readTimeout, HID_SMBUS_BOOL* sclLowTimeout,
                                         std::uint16_t* transferRetries) {
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        // The pointers are checked before the device is asked, and the outputs are written only
        // after a good decode, so the caller gets either all seven values or none.
        if (bitRate == nullptr || address == nullptr || autoReadRespond == nullptr || writeTimeout == nullptr ||
            readTimeout == nullptr || sclLowTimeout == nullptr || transferRetries == nullptr)
            return HID_SMBUS_INVALID_PARAMETER;
        reports::SmbusConfig config;
        // The decoder keeps both flag bytes as they arrived; they are brought down to 0 or 1 when
        // copied out below, so callers may compare them with 1.
        const HID_SMBUS_STATUS status = readFeature(session, reports::kSmbusConfigId, reports::kSmbusConfigSize,
                                                    reports::decodeSmbusConfig, config);
        if (status != HID_SMBUS_SUCCESS) return status;
        *bitRate = config.bitRateHz;
        *address = config.slaveAddress;
        *autoReadRespond = config.autoReadRespond != 0 ? 1 : 0;
        *writeTimeout = config.writeTimeoutMs;
        *readTimeout = config.readTimeoutMs;
        *sclLowTimeout = config.sclLowTimeout != 0 ? 1 : 0;
        *transferRetries = config.retries;
        return HID_SMBUS_SUCCESS;
    });
}

HID_SMBUS_STATUS HidSmbus_SetGpioConfig(HID_SMBUS_DEVICE device, std::uint8_t direction, std::uint8_t mode,
                                        std::uint8_t special, std::uint8_t clockDivider) {
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        // The braces fill GpioConfig by position, and the four arguments share one type, so a
        // swapped pair would still compile. The bytes go out without a range check.
        return session.sendFeature(reports::encode(reports::GpioConfig{direction, mode, special, clockDivider}));
    });
}

// What the caller knows as mode is the field called drive in the report struct. As with the bus
// settings, a failed read leaves every output untouched.
HID_SMBUS_STATUS HidSmbus_GetGpioConfig(HID_SMBUS_DEVICE device, std::uint8_t* direction, std::uint8_t* mode,
                                        std::uint8_t* special, std::uint8_t* clockDivider) {
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        if (direction == nullptr || mode == nullptr || special == nullptr || clockDivider == nullptr)
            return HID_SMBUS_INVALID_PARAMETER;
        reports::GpioConfig config;
        const HID_SMBUS_STATUS status = readFeature(session, reports::kGpioConfigId, reports::kGpioConfigSize,
                                                    reports::decodeGpioConfig, config);
        if (status != HID_SMBUS_SUCCESS) return status;
        *direction = config.direction;
        *mode = config.drive;
        *special = config.special;
        *clockDivider = config.clockDivider;
        return HID_SMBUS_SUCCESS;
    });
}

HID_SMBUS_STATUS HidSmbus_ReadLatch(HID_SMBUS_DEVICE device, std::uint8_t* latchValue) {
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        // Checked before the exchange, so a missing output pointer costs no traffic to the device.
        if (latchValue == nullptr) return HID_SMBUS_INVALID_PARAMETER;
        reports::LatchValue latch;
        const HID_SMBUS_STATUS status = readFeature(session, reports::kGetLatchId, reports::kGetLatchSize,
                                                    reports::decodeLatchValue, latch);
        if (status != HID_SMBUS_SUCCESS) return status;
        *latchValue = latch.latch;
        return HID_SMBUS_SUCCESS;
    });
}

// Value and mask leave together in one report. They are not merged with the current latch on this
// side, so no read comes before the write.
HID_SMBUS_STATUS HidSmbus_WriteLatch(HID_SMBUS_DEVICE device, std::uint8_t latchValue, std::uint8_t latchMask) {
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        return session.sendFeature(reports::encode(reports::SetLatch{latchValue, latchMask}));
    });
}

// Writes the characters without a terminating zero: a serial that narrows to 8 bytes fills 8 bytes
// and sets length to 8. Callers must go by length, whereas HidSmbus_GetOpenedString terminates its
// text.
HID_SMBUS_STATUS HidSmbus_GetSerialString(HID_SMBUS_DEVICE device, char* serialString, std::uint8_t* length) {
    return adapter::WithOpenSession(device, [&](BridgeSession& session) -> HID_SMBUS_STATUS {
        if (serialString == nullptr || length == nullptr) return HID_SMBUS_INVALID_PARAMETER;
        std::u16string serial;
        if (!session.serialNumber(serial)) return HID_SMBUS_DEVICE_IO_FAILED;
        // The limit is the full HID_SMBUS_SERIAL_STRLEN with no byte held back for a terminator,
        // so the caller's buffer has to offer that many bytes.
        const std::string narrow = adapter::NarrowUtf16(serial, HID_SMBUS_SERIAL_STRLEN);
        std::memcpy(serialString, narrow.data(), narrow.size());
        *length = static_cast<std::uint8_t>(narrow.size());
        return HID_SMBUS_SUCCESS;
    });
}
