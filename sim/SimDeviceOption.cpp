/*
 * Turns the command-line texts for simulated bus devices and stuck cells into checked records,
 * then makes the devices, loads their image files and writes those files back. The parsers only
 * look at the text; whatever needs the other devices or the file system is tested in build. The
 * stages share slaves_ and images_, so build has to succeed before faults are added, the devices
 * go on an adapter or the images are saved. Failures come back as a one-line reason in `error`,
 * which is left alone on success.
 */
#include "sim/SimDeviceOption.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "adapter/SlaveAddressText.h"
#include "parts/EepromParts.h"
#include "platform/posix/WholeFileSave.h"
#include "sim/SimAdapter.h"
#include "sim/SimEeprom.h"
#include "sim/SimRegisterDevice.h"

namespace sim {
namespace {

constexpr std::size_t kRegisterCount = 256;

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char above 0x7F can be.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

// The folder in which a new image would be made: "a/b.bin" gives "a", "b.bin" gives "." and
// "/b.bin" gives "/", where cutting at the slash would leave an empty name.
std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string deviceName(const SimDeviceOption& option) {
    return (option.kind == SimDeviceOption::Kind::Eeprom ? eepromTypeName(option.eepromType) : std::string("REG")) + "@" +
           adapter::SevenBitText(option.address);
}

}  // namespace

// Gives an empty string when the parts table has no entry for the type.
std::string eepromTypeName(int type) {
    const eeprom::Part* part = eeprom::PartAt(type);
    return part ? part->name : std::string();
}

int eepromTypeOfName(const std::string& name) { return eeprom::TypeOfName(name); }

std::optional<SimDeviceOption> parseSimDeviceOption(const std::string& text, std::string& error) {
    const auto fail = [&](const std::string& why) {
        error = "--sim-device " + text + ": " + why;
        return std::nullopt;
    };
    SimDeviceOption option;
    option.text = text;
    const auto at = text.find('@');
    if (at == std::string::npos) return fail("expected TYPE@ADDR, such as 24C256@0x50");
    const std::string type = text.substr(0, at);
    std::string rest = text.substr(at + 1);
    // Splits at the first '=' after the '@', so the image name may itself hold either sign:
    // "24C256@0x50=a=b.bin" gives the address "0x50" and the image "a=b.bin".
    if (const auto equals = rest.find('='); equals != std::string::npos) {
        option.imagePath = rest.substr(equals + 1);
        rest = rest.substr(0, equals);
        if (option.imagePath.empty()) return fail("the image file name after '=' is empty");
        // Only the bare "-" is refused; a file of that name can still be given as "./-".
        if (option.imagePath == "-")
            return fail("an image is read at the start and written back at the end: not standard input or output");
    }

    if (upper(type) == "REG") {
        option.kind = SimDeviceOption::Kind::RegisterDevice;
    } else {
        option.eepromType = eepromTypeOfName(type);
        if (option.eepromType < 0) return fail("unknown type '" + type + "' (24C01 .. 24C4096, or REG)");
    }

    std::string why;
    const auto sevenBit = adapter::ParseSevenBitAddress(rest, why);
    if (!sevenBit) return fail(why);
    // From here on the address is in 8-bit form, with bit 0 clear: 0x50 becomes 0xA0.
    const unsigned address = unsigned(*sevenBit) << 1;
    // For REG, eepromType is still 0, so the lookup uses the first part and the test below ignores
    // the mask.
    const unsigned blockBits = eeprom::BlockMask(*eeprom::PartAt(option.eepromType));
    // With a mask of 0x0E, for example, 0x52 is 0xA4 here and 0xA4 & 0x0E is 0x04, so it is
    // refused; the message then names the bits as 0x07 and suggests 0xA0 >> 1, which is 0x50.
    if (option.kind == SimDeviceOption::Kind::Eeprom && (address & blockBits))
        return fail("a " + eepromTypeName(option.eepromType) + " takes address bits " + hexByte(blockBits >> 1) +
                    " for its memory blocks; give an address with them clear, such as " + hexByte((address & ~blockBits) >> 1));
    option.address = static_cast<std::uint8_t>(address);
    return option;
}

std::optional<SimStuckByte> parseSimStuckByte(const std::string& text, std::string& error) {
    const auto fail = [&](const std::string& why) {
        error = "--sim-stuck-byte " + text + ": " + why;
        return std::nullopt;
    };
    const auto colon = text.find(':');
    // Searching from the colon on makes sure the '=' found ends the address; without a colon the
    // start does not matter, as the next line refuses the text anyway.
    const auto equals = text.find('=', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || equals == std::string::npos) return fail("expected SLAVE:ADDRESS=VALUE, such as 0x50:0x0105=00");
    // Reads hex with or without 0x. A lone "0x" keeps its prefix and fails on the 'x'; signs and
    // spaces fail the digit test too. The limit of eight digits, leading zeros included, keeps
    // std::stoull from overflowing and throwing.
    const auto number = [](std::string digits, unsigned long long max, unsigned long long& value) {
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
        if (digits.empty() || digits.size() > 8) return false;
        for (const char c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        value = std::stoull(digits, nullptr, 16);
        return value <= max;
    };
    std::string why;
    const auto slave = adapter::ParseSevenBitAddress(text.substr(0, colon), why);
    if (!slave) return fail("the slave " + why);
    unsigned long long address = 0, value = 0;
    if (!number(text.substr(colon + 1, equals - colon - 1), 0xFFFFFFFF, address)) return fail("the address is not hex");
    if (!number(text.substr(equals + 1), 0xFF, value)) return fail("the value is not a hex byte");
    // "0x50:0x0105=00" ends as slave 0xA0, address 261 and value 0. Whether the part has such a
    // cell is tested in addStuckByte, once the device exists.
    return SimStuckByte{std::uint8_t(*slave << 1), std::uint32_t(address), std::uint8_t(value), text};
}

// The first match is enough, since build refuses two devices that answer one address. Register
// devices fail the cast and are passed over, so a fault aimed at one ends in the error at the
// bottom.
bool SimBusDevices::addStuckByte(const SimStuckByte& fault, std::string& error) {
    for (const auto& slave : slaves_) {
        auto eeprom = std::dynamic_pointer_cast<SimEeprom>(slave);
        if (!eeprom || !eeprom->answersTo(fault.slave)) continue;
        // The address counts from the start of the whole part; the slave address only selects the
        // part and adds nothing to it.
        if (fault.address >= eeprom->memory().size()) {
            error = "--sim-stuck-byte " + fault.text + ": the part has " + std::to_string(eeprom->memory().size()) + " bytes";
            return false;
        }
        eeprom->setStuckByte(fault.address, fault.value);
        return true;
    }
    error = "--sim-stuck-byte " + fault.text + ": no simulated EEPROM at " + adapter::SlaveAddressText(fault.slave);
    return false;
}

// Starts from nothing at each call. After a failure the devices accepted before the refused option
// are still held, so the set is incomplete and not for use.
bool SimBusDevices::build(const std::vector<SimDeviceOption>& options, std::string& error) {
    slaves_.clear();
    images_.clear();
    std::vector<std::string> names;
    for (const SimDeviceOption& option : options) {
        std::shared_ptr<SimSlave> slave;
        // Points at the array inside the device, so filling it from the file sets what the device
        // holds.
        std::vector<std::uint8_t>* content = nullptr;
        if (option.kind == SimDeviceOption::Kind::Eeprom) {
            auto eeprom = std::make_shared<SimEeprom>(option.eepromType, option.address);
            content = &eeprom->memory();
            slave = eeprom;
        } else {
            auto device = std::make_shared<SimRegisterDevice>(option.address, kRegisterCount);
            content = &device->registers();
            slave = device;
        }
        for (std::size_t i = 0; i < slaves_.size(); ++i) {
            // Asks both devices about each 8-bit address, in steps of 2 to skip the read/write
            // bit, instead of comparing the two given addresses: an EEPROM with memory blocks
            // answers to several, so different options can still clash.
            for (unsigned address = 0; address < 0x100; address += 2) {
                if (slave->answersTo(std::uint8_t(address)) && slaves_[i]->answersTo(std::uint8_t(address))) {
                    error = "--sim-device " + option.text + ": " + deviceName(option) + " and " + names[i] +
                            " both answer to " + adapter::SlaveAddressText(std::uint8_t(address));
                    return false;
                }
            }
        }

        if (!option.imagePath.empty()) {
            const std::string& path = option.imagePath;
            // Every image is written back at the end: two parts on one file would lose the first's content.
            const auto canonical = [](const std::string& name) {
                std::error_code ignored;
                // Works for files that do not exist yet, so "new.bin" and "./new.bin" are seen as
                // one image; links in the existing part of the path are resolved.
                return std::filesystem::weakly_canonical(std::filesystem::absolute(name, ignored), ignored);
            };
            for (const Image& other : images_) {
                if (canonical(other.path) == canonical(path)) {
                    error = "--sim-device " + option.text + ": " + path + " is the image of " + other.name + " already";
                    return false;
                }
            }
            struct stat info {};
            // Tested before the open, because opening a folder for reading can succeed and fail
            // only at the first read.
            if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                error = path + ": is a folder, not a file";
                return false;
            }
            std::ifstream in(path, std::ios::binary);
            if (in) {
                std::vector<std::uint8_t> bytes;
                try {  // a read error surfaces from the stream buffer as an exception
                    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                } catch (const std::ios_base::failure&) {
                    // The iterators read the buffer directly and leave the stream's state alone,
                    // so the failure is recorded here for the test that follows.
                    in.setstate(std::ios::badbit);
                }
                if (in.bad()) {
                    error = path + ": cannot be read";
                    return false;
                }
                // A shorter file is fine: 100 bytes fill cells 0 to 99 and the rest keep their
                // initial content.
                if (bytes.size() > content->size()) {
                    error = path + ": " + std::to_string(bytes.size()) + " bytes do not fit the " + deviceName(option) +
                            " (" + std::to_string(content->size()) + " bytes)";
                    return false;
                }
                std::copy(bytes.begin(), bytes.end(), content->begin());
                // Asked at the start, so that a read-only image stops the run before any work is
                // done that could not be kept.
                if (::access(path.c_str(), W_OK) != 0) {
                    error = path + ": cannot be written back (" + std::strerror(errno) + ")";
                    return false;
                }
            } else if (::access(path.c_str(), F_OK) == 0) {
                error = path + ": cannot be read (" + std::strerror(errno) + ")";
                return false;
            } else if (::access(directoryOf(path).c_str(), W_OK) != 0) {
                // The file does not exist, so the folder has to allow making it; a missing folder
                // fails the same test.
                error = path + ": cannot be made (" + std::strerror(errno) + ")";
                return false;
            }
            // Holding the slave beside the content pointer keeps the array alive for as long as
            // the image entry exists.
            images_.push_back({path, deviceName(option), slave, content});
        }
        slaves_.push_back(slave);
        names.push_back(deviceName(option));
    }
    return true;
}

void SimBusDevices::addTo(SimAdapter& adapter) const {
    for (const auto& slave : slaves_) adapter.addSlave(slave);
}

// Writes the full size of the device, so an image that was shorter at the start has grown to that
// size afterwards.
bool SimBusDevices::saveImages(std::string& error) const {
    bool saved = true;
    for (const Image& image : images_) {
        // By the save rule of every file the programs write: into a new file that takes the image's name,
        // mode and owner only once it is whole, so that a write-back cut short (a full disk, a kill) leaves
        // the image as the last run left it, never short.
        if (!platform::SaveWholeFile(image.path.c_str(), image.content->data(), image.content->size()) && saved) {
            // Reached for the first failure only, which keeps its reason in `error`; the loop goes
            // on, so one bad file does not cost the other devices their content.
            error = image.path + ": the device's content could not be written back (" + std::strerror(errno) + ")";
            saved = false;
        }
    }
    return saved;
}

}  // namespace sim
