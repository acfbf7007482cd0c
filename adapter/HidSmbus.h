// The bridge library: the operations the utility uses to drive the USB HID-to-SMBus bridge.
// Every operation returns a status byte (HID_SMBUS_SUCCESS = 0). Handles are opaque 32-bit values.
//
// Rules common to the operations:
// - 0 is never a handle. An operation on a device looks its handle up first: 0, an unknown or closed handle,
//   and a handle whose chip was reset give HID_SMBUS_INVALID_HANDLE, whatever the other arguments are. Two
//   operations answer otherwise: HidSmbus_Close closes a reset handle (once), and HidSmbus_IsOpened answers
//   success with *opened = 0. HidSmbus_GetOpenedString checks its buffer before the handle.
// - Then the arguments, before anything is sent: a null pointer gives HID_SMBUS_INVALID_PARAMETER, a byte
//   count or target address length outside the chip's range HID_SMBUS_INVALID_REQUEST_LENGTH.
// - Out-arguments are written only on success.
// - A device that fails (unplugged) gives HID_SMBUS_DEVICE_IO_FAILED, and its handle stays in the table:
//   HidSmbus_IsOpened says open and HidSmbus_GetOpenedString still names the device, until it is closed.
// - An answer that does not come within 1000 ms gives HID_SMBUS_READ_TIMED_OUT; a malformed one
//   HID_SMBUS_READ_ERROR. Answers are matched to requests by report ID, and input reports of another kind
//   that arrive meanwhile are kept for the operation that wants them.
// - Texts are UTF-8, cut before a character that would not fit.
#pragma once

#include <cstdint>

#include "adapter/BridgeLimits.h"

using HID_SMBUS_DEVICE = std::uint32_t;
using HID_SMBUS_STATUS = std::uint8_t;
using HID_SMBUS_BOOL = std::int32_t;

// Library status codes.
enum : HID_SMBUS_STATUS {
    HID_SMBUS_SUCCESS = 0x00,
    HID_SMBUS_DEVICE_NOT_FOUND = 0x01,
    HID_SMBUS_INVALID_HANDLE = 0x02,
    HID_SMBUS_INVALID_DEVICE_OBJECT = 0x03,
    HID_SMBUS_INVALID_PARAMETER = 0x04,
    HID_SMBUS_INVALID_REQUEST_LENGTH = 0x05,
    HID_SMBUS_READ_ERROR = 0x10,
    HID_SMBUS_WRITE_ERROR = 0x11,
    HID_SMBUS_READ_TIMED_OUT = 0x12,
    HID_SMBUS_WRITE_TIMED_OUT = 0x13,
    HID_SMBUS_DEVICE_IO_FAILED = 0x14,
    HID_SMBUS_DEVICE_ACCESS_ERROR = 0x15,
    HID_SMBUS_DEVICE_NOT_SUPPORTED = 0x16,
    HID_SMBUS_UNKNOWN_ERROR = 0xFF,
};

// Transfer status0 values and status1 details.
enum : std::uint8_t {
    HID_SMBUS_S0_IDLE = 0,
    HID_SMBUS_S0_BUSY = 1,
    HID_SMBUS_S0_COMPLETE = 2,
    HID_SMBUS_S0_ERROR = 3,
};
enum : std::uint8_t {
    HID_SMBUS_S1_BUSY_ADDRESS_ACKED = 0,
    HID_SMBUS_S1_BUSY_ADDRESS_NACKED = 1,
    HID_SMBUS_S1_BUSY_READING = 2,
    HID_SMBUS_S1_BUSY_WRITING = 3,
};
enum : std::uint8_t {
    HID_SMBUS_S1_ERROR_TIMEOUT_NACK = 0,
    HID_SMBUS_S1_ERROR_TIMEOUT_BUS_NOT_FREE = 1,
    HID_SMBUS_S1_ERROR_ARB_LOST = 2,
    HID_SMBUS_S1_ERROR_READ_INCOMPLETE = 3,
    HID_SMBUS_S1_ERROR_WRITE_INCOMPLETE = 4,
    HID_SMBUS_S1_ERROR_SUCCESS_AFTER_RETRY = 5,
};

// String options of HidSmbus_GetString and HidSmbus_GetOpenedString.
enum : std::uint8_t {
    HID_SMBUS_GET_VID_STR = 0x01,
    HID_SMBUS_GET_PID_STR = 0x02,
    HID_SMBUS_GET_PATH_STR = 0x03,
    HID_SMBUS_GET_SERIAL_STR = 0x04,
    HID_SMBUS_GET_MANUFACTURER_STR = 0x05,
    HID_SMBUS_GET_PRODUCT_STR = 0x06,
};

constexpr std::uint16_t MERIVAX_VID = 0x10C4;
constexpr std::uint16_t MERIVAX_PID = 0xEA90;
constexpr int HID_SMBUS_DEVICE_STRLEN = 260;    // device-string buffers, terminator included
constexpr int HID_SMBUS_SERIAL_STRLEN = int(adapter::limits::kMaxUsbStringChars);  // serial characters, unterminated
// The library's names of the bridge's request limits (adapter/BridgeLimits.h).
constexpr int HID_SMBUS_MAX_READ_REQUEST = adapter::limits::kMaxReadRequestBytes;
constexpr int HID_SMBUS_MAX_WRITE_REQUEST = adapter::limits::kMaxWriteRequestBytes;
constexpr int HID_SMBUS_MAX_READ_RESPONSE = adapter::limits::kMaxReadResponseBytes;
constexpr int HID_SMBUS_MAX_TARGET_ADDRESS = adapter::limits::kMaxTargetAddressBytes;

// Device strings go into a 260-byte buffer, zero-terminated; option 3 is DeviceInfo::path exactly.
HID_SMBUS_STATUS HidSmbus_GetNumDevices(std::uint32_t* numDevices, std::uint16_t vid, std::uint16_t pid);
HID_SMBUS_STATUS HidSmbus_GetString(std::uint32_t deviceNum, std::uint16_t vid, std::uint16_t pid,
                                    char* deviceString, std::uint8_t option);
HID_SMBUS_STATUS HidSmbus_GetOpenedString(HID_SMBUS_DEVICE device, char* deviceString, std::uint8_t option);
// Fills 16 bytes with the HID device-interface class GUID {4D1E55B2-F16F-11CF-88CB-001111000030}.
HID_SMBUS_STATUS HidSmbus_GetHidGuid(void* guid);

HID_SMBUS_STATUS HidSmbus_Open(HID_SMBUS_DEVICE* device, std::uint32_t deviceNum, std::uint16_t vid,
                               std::uint16_t pid);
// Also accepts, once, a handle whose chip was reset.
HID_SMBUS_STATUS HidSmbus_Close(HID_SMBUS_DEVICE device);
// An unknown, closed or reset handle gives success with *opened = 0. Asks nothing of the device, so an
// unplugged adapter counts as open until its handle is closed.
HID_SMBUS_STATUS HidSmbus_IsOpened(HID_SMBUS_DEVICE device, HID_SMBUS_BOOL* opened);
// The chip re-enumerates: after a successful reset the handle serves no call but HidSmbus_Close.
HID_SMBUS_STATUS HidSmbus_Reset(HID_SMBUS_DEVICE device);

// A new read or write request drops read data and status answers left over from the transfer before.
// The library does not track whether a transfer is running: a request during one reaches the chip,
// which ends the earlier transfer.

HID_SMBUS_STATUS HidSmbus_ReadRequest(HID_SMBUS_DEVICE device, std::uint8_t slaveAddress,
                                      std::uint16_t numBytesToRead);
HID_SMBUS_STATUS HidSmbus_AddressReadRequest(HID_SMBUS_DEVICE device, std::uint8_t slaveAddress,
                                             std::uint16_t numBytesToRead, std::uint8_t targetAddressSize,
                                             const std::uint8_t* targetAddress);
HID_SMBUS_STATUS HidSmbus_ForceReadResponse(HID_SMBUS_DEVICE device, std::uint16_t numBytesToRead);
// One read response a call: at most bufferSize bytes (bufferSize 0 is refused); bytes of the response that
// did not fit come first in the next call. *status is the response's status byte.
HID_SMBUS_STATUS HidSmbus_GetReadResponse(HID_SMBUS_DEVICE device, std::uint8_t* status, std::uint8_t* buffer,
                                          std::uint8_t bufferSize, std::uint8_t* numBytesRead);
HID_SMBUS_STATUS HidSmbus_WriteRequest(HID_SMBUS_DEVICE device, std::uint8_t slaveAddress,
                                       const std::uint8_t* buffer, std::uint8_t numBytesToWrite);
HID_SMBUS_STATUS HidSmbus_TransferStatusRequest(HID_SMBUS_DEVICE device);
HID_SMBUS_STATUS HidSmbus_GetTransferStatusResponse(HID_SMBUS_DEVICE device, std::uint8_t* status0,
                                                    std::uint8_t* status1, std::uint16_t* numRetries,
                                                    std::uint16_t* bytesRead);
HID_SMBUS_STATUS HidSmbus_CancelTransfer(HID_SMBUS_DEVICE device);

// Refused with HID_SMBUS_INVALID_PARAMETER, never clamped: bit rate 0, a time-out or retry count above 1000.
// The two booleans are sent as 0 or 1.
HID_SMBUS_STATUS HidSmbus_SetSmbusConfig(HID_SMBUS_DEVICE device, std::uint32_t bitRate, std::uint8_t address,
                                         HID_SMBUS_BOOL autoReadRespond, std::uint16_t writeTimeout,
                                         std::uint16_t readTimeout, HID_SMBUS_BOOL sclLowTimeout,
                                         std::uint16_t transferRetries);
// Not used by the window; lets tools and tests read back what the bridge holds.
HID_SMBUS_STATUS HidSmbus_GetSmbusConfig(HID_SMBUS_DEVICE device, std::uint32_t* bitRate, std::uint8_t* address,
                                         HID_SMBUS_BOOL* autoReadRespond, std::uint16_t* writeTimeout,
                                         std::uint16_t* readTimeout, HID_SMBUS_BOOL* sclLowTimeout,
                                         std::uint16_t* transferRetries);

HID_SMBUS_STATUS HidSmbus_SetGpioConfig(HID_SMBUS_DEVICE device, std::uint8_t direction, std::uint8_t mode,
                                        std::uint8_t special, std::uint8_t clockDivider);
HID_SMBUS_STATUS HidSmbus_GetGpioConfig(HID_SMBUS_DEVICE device, std::uint8_t* direction, std::uint8_t* mode,
                                        std::uint8_t* special, std::uint8_t* clockDivider);
HID_SMBUS_STATUS HidSmbus_ReadLatch(HID_SMBUS_DEVICE device, std::uint8_t* latchValue);
HID_SMBUS_STATUS HidSmbus_WriteLatch(HID_SMBUS_DEVICE device, std::uint8_t latchValue, std::uint8_t latchMask);

// Up to 30 bytes of UTF-8 (whole characters), not terminated; *length receives the count.
HID_SMBUS_STATUS HidSmbus_GetSerialString(HID_SMBUS_DEVICE device, char* serialString, std::uint8_t* length);
