// The open adapter as a bus command sees it: the bridge handle, the settings record the requests are
// addressed from, and the bus settings the bridge itself is running with.
#pragma once

#include <optional>

#include "adapter/AdapterSettings.h"
#include "adapter/HidSmbus.h"

namespace core {

struct AdapterSession {
    HID_SMBUS_DEVICE handle = 0;
    // The record of the user's choices: every request of a command is addressed from its slave address.
    AdapterSettings settings{};
    // The bus settings of the last HidSmbus_SetSmbusConfig the bridge accepted since it was opened; empty
    // when it accepted none. A refused call leaves the bridge on these, whatever the record now says.
    std::optional<AdapterSettings> accepted;
};

// Sends the record's bus fields to the bridge (HidSmbus_SetSmbusConfig); the caller notes them as accepted
// on success.
inline HID_SMBUS_STATUS SendBusSettings(HID_SMBUS_DEVICE handle, const AdapterSettings& s) {
    return HidSmbus_SetSmbusConfig(handle, s.bitRate, s.slaveAddress, s.autoReadRespond, s.writeTimeout, s.readTimeout,
                                   s.sclLowTimeout, s.transferRetries);
}

}  // namespace core
