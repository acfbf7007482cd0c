/*
 * Connects the library to real adapters through hidapi. Enumeration wraps each hidraw node in an
 * interface path that also carries the USB IDs, and open unwraps that path to find the node again,
 * so the two path functions must stay inverse to each other. The connection it returns owns the
 * hidapi device and passes report calls straight through, because hidapi's results already follow
 * the DeviceConnection conventions. Backends share one use count that decides when hidapi starts
 * and ends.
 */
#include "adapter/HidApiBackend.h"

#include <hidapi.h>

#include <cctype>
#include <cstdio>
#include <mutex>

#include "adapter/SerialReport.h"

namespace adapter {
namespace {

constexpr char kInterfacePathPrefix[] = "hid#";

// hidapi hands out wchar_t text, which is UTF-32 on Linux.
std::u16string utf16Of(const wchar_t* text) {
    std::u16string utf16;
    if (text == nullptr) return utf16;
    for (; *text != 0; ++text) {
        const auto codePoint = static_cast<char32_t>(*text);
        if (codePoint >= 0x10000 && codePoint <= 0x10FFFF) {
            // Splits a code point above U+FFFF into a surrogate pair: for U+1F600 the offset is
            // 0xF600, its top bits 0x3D give D83D and its low ten bits 0x200 give DE00.
            utf16 += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            utf16 += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else if (codePoint < 0x10000) {
            // A surrogate value passes through unchanged here; NarrowUtf16 replaces a lone one
            // when the text is narrowed.
            utf16 += static_cast<char16_t>(codePoint);
        } else {
            utf16 += u'\uFFFD';
        }
    }
    return utf16;
}

// hidapi is initialised once for all backends alive, and released with the last one.
std::mutex libraryMutex;
// Guarded by libraryMutex.
int libraryUsers = 0;

// Owns the device from construction and closes it on destruction. Copying is deleted because two
// copies would close the same device twice. The device must not be null, which open checks first.
class HidApiConnection : public DeviceConnection {
public:
    explicit HidApiConnection(hid_device* device) : device_(device) {}
    ~HidApiConnection() override { hid_close(device_); }
    HidApiConnection(const HidApiConnection&) = delete;
    HidApiConnection& operator=(const HidApiConnection&) = delete;

    int sendFeatureReport(const std::uint8_t* data, std::size_t length) override {
        return hid_send_feature_report(device_, data, length);
    }
    int getFeatureReport(std::uint8_t* data, std::size_t length) override {
        return hid_get_feature_report(device_, data, length);
    }
    int writeInterrupt(const std::uint8_t* data, std::size_t length) override {
        return hid_write(device_, data, length);
    }
    // A time-out of 0 polls and a negative one blocks until a report arrives.
    int readInterrupt(std::uint8_t* data, std::size_t length, int timeoutMs) override {
        return hid_read_timeout(device_, data, length, timeoutMs);
    }
    // Not hid_get_serial_number_string: it answers from what hidapi read at open, after a removal too.
    bool serialNumber(std::u16string& serial) override { return ReadSerialStringReport(*this, serial); }

private:
    hid_device* device_;
};

}  // namespace

std::string HidrawInterfacePath(std::uint16_t vendorId, std::uint16_t productId, const std::string& nodePath) {
    // The text takes 18 characters and a terminator, as each ID prints as exactly four digits.
    char ids[32];
    std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x#", static_cast<unsigned>(vendorId),
                  static_cast<unsigned>(productId));
    std::string path = kInterfacePathPrefix + std::string(ids) + nodePath;
    // Lower-cases the node path too, so the node comes back unchanged only if it had no upper-case
    // letters, as in /dev/hidraw3.
    for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path;
}

std::optional<std::string> HidrawNodeOfInterfacePath(const std::string& interfacePath) {
    const std::string prefix = kInterfacePathPrefix;
    if (interfacePath.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    // The search starts after the prefix so that it finds the second '#'. In
    // "hid#vid_10c4&pid_ea90#/dev/hidraw3" that is index 21, and the node starts at 22.
    const std::size_t idsEnd = interfacePath.find('#', prefix.size());
    // Also refuses an empty node, which is what enumeration produces when hidapi gives no path;
    // such a device is listed but cannot be opened.
    if (idsEnd == std::string::npos || idsEnd + 1 >= interfacePath.size()) return std::nullopt;
    return interfacePath.substr(idsEnd + 1);
}

HidApiBackend::HidApiBackend() {
    std::lock_guard<std::mutex> lock(libraryMutex);
    // The count changes under the lock, so a backend being created cannot overlap the release of
    // the last one.
    if (libraryUsers++ == 0) hid_init();
}

HidApiBackend::~HidApiBackend() {
    std::lock_guard<std::mutex> lock(libraryMutex);
    if (--libraryUsers == 0) hid_exit();
}

std::vector<DeviceInfo> HidApiBackend::enumerate(std::uint16_t vendorId, std::uint16_t productId) {
    std::vector<DeviceInfo> devices;
    // hidapi treats an ID of 0 as a wildcard. The list may be null, in which case the result is
    // empty.
    hid_device_info* const first = hid_enumerate(vendorId, productId);
    for (const hid_device_info* found = first; found != nullptr; found = found->next) {
        DeviceInfo info;
        info.path = HidrawInterfacePath(found->vendor_id, found->product_id, found->path ? found->path : "");
        info.serial = utf16Of(found->serial_number);
        info.manufacturer = utf16Of(found->manufacturer_string);
        info.product = utf16Of(found->product_string);
        info.vendorId = found->vendor_id;
        info.productId = found->product_id;
        info.releaseNumber = found->release_number;
        devices.push_back(std::move(info));
    }
    // Freed only after the loop, since the strings read there belong to this list; each DeviceInfo
    // holds its own copies.
    hid_free_enumeration(first);
    return devices;
}

std::unique_ptr<DeviceConnection> HidApiBackend::open(const std::string& path) {
    const std::optional<std::string> node = HidrawNodeOfInterfacePath(path);
    if (!node) return nullptr;
    hid_device* const device = hid_open_path(node->c_str());
    if (device == nullptr) return nullptr;
    return std::make_unique<HidApiConnection>(device);
}

}  // namespace adapter
