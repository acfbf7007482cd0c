// Why an adapter could not be opened, where the cause is the device node's permissions: the line the log
// adds below the refusal, naming the likely cause and its fix (the udev rule, the plugdev group).
#pragma once

#include <QString>
#include <string>

namespace platform {

// For the interface path of a bridge that refused to open ("hid#vid_10c4&pid_ea90#/dev/hidraw3"): a
// one-line hint when this user may not read and write its device node, empty otherwise (no node, as
// for a simulated adapter, or a node this user may open, where permissions are not the cause).
QString AdapterAccessHint(const std::string& interfacePath);

}  // namespace platform
