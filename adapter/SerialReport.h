// The serial number asked of the device itself: the chip's serial-string feature report (0x24) holds the
// same text as the USB serial number string. Both backends read it this way, so that a device that is gone
// fails the read: hidapi answers the USB string from what it read at open, even after the device was
// removed.
#pragma once

#include <string>

#include "adapter/DeviceBackend.h"

namespace adapter {

// false when the report cannot be read or is malformed.
bool ReadSerialStringReport(DeviceConnection& connection, std::u16string& serial);

}  // namespace adapter
