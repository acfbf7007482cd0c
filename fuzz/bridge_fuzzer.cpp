// Fuzz target for the bridge library (the HidSmbus_* operations) against a hostile device: the input
// chooses both the calls the program makes and everything the device answers (see HostileDevice.h).
// Besides what the sanitizers catch, the library's own rules must hold for every call:
// - the status is one of the library's codes;
// - out-arguments are written only on success, and never past what the caller said its buffer holds;
// - arguments are checked before anything is sent;
// - a read response gives at most the buffer's size; strings are terminated, serials whole UTF-8;
// - an unknown, closed or reset handle serves no call but the ones documented.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "adapter/DeviceBackend.h"
#include "adapter/HidSmbus.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/HostileDevice.h"

namespace {

using fuzz::Require;

// Neither 0 nor 1, so that the values a failing call is likeliest to store, a cleared count or a
// flag, show up against the fill.
constexpr std::uint8_t kUntouched = 0xA5;
// Bounds one run, so that a long input cannot hold the fuzzer on a single session. A shorter input
// ends the run earlier, when it is used up.
constexpr std::size_t kMostCalls = 96;

// The codes are listed by name, so a status added to the library must be added here too, or the
// first call that returns it fails its check.
bool isLibraryStatus(HID_SMBUS_STATUS status) {
    switch (status) {
    case HID_SMBUS_SUCCESS: case HID_SMBUS_DEVICE_NOT_FOUND: case HID_SMBUS_INVALID_HANDLE:
    case HID_SMBUS_INVALID_DEVICE_OBJECT: case HID_SMBUS_INVALID_PARAMETER: case HID_SMBUS_INVALID_REQUEST_LENGTH:
    case HID_SMBUS_READ_ERROR: case HID_SMBUS_WRITE_ERROR: case HID_SMBUS_READ_TIMED_OUT:
    case HID_SMBUS_WRITE_TIMED_OUT: case HID_SMBUS_DEVICE_IO_FAILED: case HID_SMBUS_DEVICE_ACCESS_ERROR:
    case HID_SMBUS_DEVICE_NOT_SUPPORTED: case HID_SMBUS_UNKNOWN_ERROR:
        return true;
    default:
        return false;
    }
}

// A heap block of exactly the size the caller claims, prefilled, so that a write past it is caught by
// AddressSanitizer and a write where none belongs is seen.
struct OutBuffer {
    // Parentheses pick the size-and-fill constructor; braces would ask for a list of two bytes. A
    // size of 0 is allowed and gives an empty block.
    explicit OutBuffer(std::size_t size) : bytes(size, kUntouched) {}
    // With 10 bytes and first = 4, bytes 4 to 9 must still hold the fill. A `first` at or past the
    // end is clamped and leaves nothing to check, so the result is true; callers that pass a count
    // from the library must check its range separately.
    bool untouchedFrom(std::size_t first) const {
        return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(first, bytes.size())), bytes.end(),
                           [](std::uint8_t b) { return b == kUntouched; });
    }
    std::uint8_t* data() { return bytes.data(); }
    std::vector<std::uint8_t> bytes;
};

// Out-arguments of every width, prefilled so that a write on failure shows.
struct Outs {
    std::uint8_t u8[4];
    std::uint16_t u16[3];
    std::uint32_t u32;
    HID_SMBUS_BOOL flags[2];
    HID_SMBUS_DEVICE device;
    // Fills the whole object, padding included, because untouched() compares it byte by byte.
    Outs() { std::memset(static_cast<void*>(this), kUntouched, sizeof *this); }
    // Looks at the whole object rather than at the arguments one call was given, so a write that
    // strays from u8[0] into u8[1] is seen as well.
    bool untouched() const {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(this);
        return std::all_of(bytes, bytes + sizeof *this, [](std::uint8_t b) { return b == kUntouched; });
    }
};

// Walks from lead byte to lead byte and checks structure only. For E2 82 AC, the lead gives 3
// units, 82 and AC both match 10xxxxxx, and i moves to 3. With a length of 2 the same text fails,
// because 0 + 3 > 2: that is a character cut in half. A continuation byte in the lead position
// gives 0 units and fails. Empty text is whole.
bool isWholeUtf8(const std::uint8_t* text, std::size_t length) {
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t lead = text[i];
        const std::size_t units = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (units == 0 || i + units > length) return false;
        for (std::size_t k = 1; k < units; ++k)
            if ((text[i + k] & 0xC0) != 0x80) return false;
        i += units;
    }
    return true;
}

// The fill is not 0, so a 0 found here was written by the call. The search stays inside the block,
// and text that fills it with no terminator fails.
bool isTerminatedDeviceString(const OutBuffer& text) {
    return std::find(text.bytes.begin(), text.bytes.end(), 0) != text.bytes.end();
}

// Keeps its own record of which handles are open, closed or reset, and holds the library's answers
// against it. The calls and the device's answers draw on the same FuzzInput, so what the device
// consumes during one call shifts the choices for the next.
class Session {
public:
    explicit Session(fuzz::FuzzInput& input)
        : input_(input), backend_(std::make_shared<fuzz::HostileBackend>(input)) {
        adapter::SetDeviceBackend(backend_);
    }
    // Withdraws the backend before the run's FuzzInput goes away, since the backend holds a
    // reference to it.
    ~Session() { adapter::SetDeviceBackend(nullptr); }

    void run() {
        for (std::size_t call = 0; call < kMostCalls && !input_.exhausted(); ++call) step();
    }

private:
    // A handle as a program might pass one: an open one, one it closed or reset, 0, or any value.
    HID_SMBUS_DEVICE handle() {
        // Four of the eight choices pick an open handle, so that many calls get past the handle
        // check. An empty list falls back to 0 or an arbitrary value, which also keeps below()
        // from being asked for a choice among none. An arbitrary value may happen to be open, so
        // callers ask isOpen() instead of relying on the choice made here.
        switch (input_.below(8)) {
        case 0: return 0;
        case 1: return input_.u32();
        case 2: return closed_.empty() ? 0 : closed_[input_.below(closed_.size())];
        case 3: return reset_.empty() ? 0 : reset_[input_.below(reset_.size())];
        default: return open_.empty() ? input_.u32() : open_[input_.below(open_.size())];
        }
    }
    bool isOpen(HID_SMBUS_DEVICE d) const { return std::find(open_.begin(), open_.end(), d) != open_.end(); }
    // Reset handles are kept apart from open ones because Close still accepts them while the other
    // calls treat them as not open.
    bool isReset(HID_SMBUS_DEVICE d) const { return std::find(reset_.begin(), reset_.end(), d) != reset_.end(); }

    // Checks the rules common to every handle-taking call; `sent` is whether traffic reached the device.
    void checkCall(HID_SMBUS_DEVICE d, HID_SMBUS_STATUS status, const Outs& outs) {
        Require(isLibraryStatus(status), "every call returns one of the library's status codes");
        if (status != HID_SMBUS_SUCCESS) Require(outs.untouched(), "out-arguments are written only on success");
        // Holds even when other arguments are wrong too: a bad count on a closed handle must still
        // give the invalid-handle status. It reads open_ as it stands now, so call this before
        // moving the handle to another list.
        if (!isOpen(d)) Require(status == HID_SMBUS_INVALID_HANDLE, "a handle that is not open serves no call");
    }

    // Runs `call` and requires that the device saw nothing of it.
    template <typename Call>
    HID_SMBUS_STATUS refusedBeforeSending(Call call) {
        // A copy, not a reference: traffic() returns the live counters, and comparing those with
        // themselves would prove nothing.
        const fuzz::DeviceTraffic before = backend_->traffic();
        const HID_SMBUS_STATUS status = call();
        Require(backend_->traffic().featureSends == before.featureSends &&
                    backend_->traffic().interruptWrites == before.interruptWrites,
                "a refused argument sends nothing");
        return status;
    }

    void step() {
        Outs outs;
        // Values 0 to 17 have their own case and 18 falls to the default. A new case needs a
        // larger bound here, or it is never chosen.
        switch (input_.below(19)) {
        case 0: {
            const HID_SMBUS_STATUS status = HidSmbus_GetNumDevices(&outs.u32, MERIVAX_VID, MERIVAX_PID);
            // Success is required even when the count is 0. The bound of 4 has to agree with the
            // most bridges HostileBackend lists.
            Require(status == HID_SMBUS_SUCCESS && outs.u32 < 4, "the bridges are counted");
            break;
        }
        case 1: {
            OutBuffer text(HID_SMBUS_DEVICE_STRLEN);
            const HID_SMBUS_STATUS status =
                HidSmbus_GetString(input_.below(5), MERIVAX_VID, MERIVAX_PID,
                                   reinterpret_cast<char*>(text.data()), static_cast<std::uint8_t>(input_.below(8)));
            Require(isLibraryStatus(status), "every call returns one of the library's status codes");
            if (status == HID_SMBUS_SUCCESS) Require(isTerminatedDeviceString(text), "device strings are terminated");
            else Require(text.untouchedFrom(0), "out-arguments are written only on success");
            break;
        }
        case 2: {
            const HID_SMBUS_STATUS status = HidSmbus_Open(&outs.device, input_.below(5), MERIVAX_VID, MERIVAX_PID);
            Require(isLibraryStatus(status), "every call returns one of the library's status codes");
            if (status == HID_SMBUS_SUCCESS) {
                // Only open handles are compared, so a number that was closed earlier may be given
                // out again.
                Require(outs.device != 0 && !isOpen(outs.device), "an open gives a new handle, never 0");
                open_.push_back(outs.device);
            } else {
                Require(outs.untouched(), "out-arguments are written only on success");
            }
            break;
        }
        case 3: {
            const HID_SMBUS_DEVICE d = handle();
            // Taken before the call and before forget(), which removes the handle from both lists
            // it depends on. After that a second close of the same handle must fail.
            const bool known = isOpen(d) || isReset(d);
            const HID_SMBUS_STATUS status = HidSmbus_Close(d);
            Require((status == HID_SMBUS_SUCCESS) == known, "close succeeds exactly for an open or reset handle");
            forget(d);
            // Only handles that were really issued are kept, so that later calls can try stale
            // ones; 0 and arbitrary values have their own choices in handle().
            if (known) closed_.push_back(d);
            break;
        }
        case 4: {
            const HID_SMBUS_DEVICE d = handle();
            // Does not go through checkCall, because this call must succeed for a handle that is
            // not open and answer 0.
            const HID_SMBUS_STATUS status = HidSmbus_IsOpened(d, &outs.flags[0]);
            Require(status == HID_SMBUS_SUCCESS && outs.flags[0] == (isOpen(d) ? 1 : 0),
                    "IsOpened tells open handles from all others");
            break;
        }
        case 5: {
            const HID_SMBUS_DEVICE d = handle();
            const HID_SMBUS_STATUS status = HidSmbus_Reset(d);
            // Has to come before the handle moves to reset_; otherwise a successful reset would
            // look like a success on a handle that is not open.
            checkCall(d, status, outs);
            // A reset that fails leaves the handle in open_, so later calls still treat it as
            // open.
            if (status == HID_SMBUS_SUCCESS) {
                forget(d);
                reset_.push_back(d);
            }
            break;
        }
        case 6: {
            const HID_SMBUS_DEVICE d = handle();
            const std::uint16_t count = input_.u16() % 600;
            const HID_SMBUS_STATUS status = HidSmbus_ReadRequest(d, input_.byte(), count);
            checkCall(d, status, outs);
            break;
        }
        case 7: {
            const HID_SMBUS_DEVICE d = handle();
            const std::uint16_t count = input_.u16() % 600;
            const std::uint8_t addressSize = static_cast<std::uint8_t>(input_.below(20));
            OutBuffer address(addressSize);  // exactly as many bytes as the call is told
            const bool nullAddress = input_.below(16) == 0;
            HID_SMBUS_STATUS status;
            // Repeats the library's argument limits. Each condition alone is enough to refuse: 4
            // address bytes and a count of 10 are still refused when the pointer is null. Only
            // this branch demands silence on the wire, since a request within range may be sent.
            if (nullAddress || addressSize == 0 || addressSize > HID_SMBUS_MAX_TARGET_ADDRESS || count == 0 ||
                count > HID_SMBUS_MAX_READ_REQUEST) {
                status = refusedBeforeSending([&] {
                    return HidSmbus_AddressReadRequest(d, 0xA0, count, addressSize, nullAddress ? nullptr : address.data());
                });
                Require(status != HID_SMBUS_SUCCESS, "a request out of the chip's range is refused");
            } else {
                status = HidSmbus_AddressReadRequest(d, 0xA0, count, addressSize, address.data());
            }
            checkCall(d, status, outs);
            break;
        }
        case 8: {
            const HID_SMBUS_DEVICE d = handle();
            const std::uint8_t count = static_cast<std::uint8_t>(input_.below(70));
            // Exactly `count` bytes even when the count is too large, so that reading the data
            // beyond what was passed is caught.
            OutBuffer data(count);
            HID_SMBUS_STATUS status;
            if (count == 0 || count > HID_SMBUS_MAX_WRITE_REQUEST) {
                status = refusedBeforeSending([&] { return HidSmbus_WriteRequest(d, 0xA0, data.data(), count); });
                Require(status != HID_SMBUS_SUCCESS, "a request out of the chip's range is refused");
            } else {
                status = HidSmbus_WriteRequest(d, 0xA0, data.data(), count);
            }
            checkCall(d, status, outs);
            break;
        }
        case 9: {
            const HID_SMBUS_DEVICE d = handle();
            checkCall(d, HidSmbus_ForceReadResponse(d, input_.u16() % 600), outs);
            break;
        }
        case 10: {
            const HID_SMBUS_DEVICE d = handle();
            const std::uint8_t size = static_cast<std::uint8_t>(input_.below(70));
            OutBuffer data(size);
            std::uint8_t status0 = kUntouched;
            const HID_SMBUS_STATUS status = HidSmbus_GetReadResponse(d, &status0, data.data(), size, &outs.u8[0]);
            if (status == HID_SMBUS_SUCCESS) {
                // Comes before the fill check, which clamps its start: a count larger than the
                // buffer would leave that check with nothing to look at and pass it.
                Require(outs.u8[0] <= size && outs.u8[0] <= HID_SMBUS_MAX_READ_RESPONSE,
                        "a read response gives at most the buffer's size");
                // With a 20-byte buffer and 5 bytes read, bytes 5 to 19 must still hold the fill.
                // A size of 0 allows only a count of 0.
                Require(data.untouchedFrom(outs.u8[0]), "nothing is written after the bytes read");
                outs = Outs();
            } else {
                // status0 and the data block lie outside `outs`, so checkCall does not cover them
                // and they are checked here.
                Require(status0 == kUntouched && data.untouchedFrom(0), "out-arguments are written only on success");
            }
            checkCall(d, status, outs);
            break;
        }
        case 11: {
            const HID_SMBUS_DEVICE d = handle();
            checkCall(d, HidSmbus_TransferStatusRequest(d), outs);
            break;
        }
        case 12: {
            const HID_SMBUS_DEVICE d = handle();
            const HID_SMBUS_STATUS status =
                HidSmbus_GetTransferStatusResponse(d, &outs.u8[0], &outs.u8[1], &outs.u16[0], &outs.u16[1]);
            if (status == HID_SMBUS_SUCCESS) outs = Outs();
            checkCall(d, status, outs);
            break;
        }
        case 13: {
            const HID_SMBUS_DEVICE d = handle();
            checkCall(d, HidSmbus_CancelTransfer(d), outs);
            break;
        }
        case 14: {
            const HID_SMBUS_DEVICE d = handle();
            // An explicit 0 on a flag makes the refused bit rate common; an arbitrary 32-bit value
            // would almost never be 0.
            const std::uint32_t bitRate = input_.flag() ? 0 : input_.u32();
            // The range 0 to 1099 straddles the limit of 1000: 1000 is within range, while 1001
            // must be refused.
            const std::uint16_t writeTimeout = input_.u16() % 1100, readTimeout = input_.u16() % 1100,
                                retries = input_.u16() % 1100;
            // Shared by both branches, so the refused and the permitted call differ only in their
            // values. The remaining bytes are drawn when it runs; they play no part in deciding
            // whether a refusal is expected.
            auto call = [&] {
                return HidSmbus_SetSmbusConfig(d, bitRate, input_.byte(), input_.byte(), writeTimeout, readTimeout,
                                               input_.byte(), retries);
            };
            HID_SMBUS_STATUS status;
            if (bitRate == 0 || writeTimeout > 1000 || readTimeout > 1000 || retries > 1000) {
                status = refusedBeforeSending(call);
                Require(status != HID_SMBUS_SUCCESS, "bus settings out of the chip's range are refused");
            } else {
                status = call();
            }
            checkCall(d, status, outs);
            break;
        }
        case 15: {
            const HID_SMBUS_DEVICE d = handle();
            const HID_SMBUS_STATUS status = HidSmbus_GetSmbusConfig(d, &outs.u32, &outs.u8[0], &outs.flags[0],
                                                                   &outs.u16[0], &outs.u16[1], &outs.flags[1],
                                                                   &outs.u16[2]);
            if (status == HID_SMBUS_SUCCESS) {
                // Has to read the flags before `outs` is filled again, which would replace them
                // with the fill and fail the check. The other settings are not compared, because
                // the device may answer with any values.
                Require((outs.flags[0] == 0 || outs.flags[0] == 1) && (outs.flags[1] == 0 || outs.flags[1] == 1),
                        "the settings' flags read back as 0 or 1");
                outs = Outs();
            }
            checkCall(d, status, outs);
            break;
        }
        case 16: {
            const HID_SMBUS_DEVICE d = handle();
            HID_SMBUS_STATUS status;
            // One flag picks reading or writing. Both directions are held only to the common
            // rules, as a hostile device need not give back what was set.
            if (input_.flag()) {
                status = HidSmbus_GetGpioConfig(d, &outs.u8[0], &outs.u8[1], &outs.u8[2], &outs.u8[3]);
                if (status == HID_SMBUS_SUCCESS) outs = Outs();
            } else {
                status = HidSmbus_SetGpioConfig(d, input_.byte(), input_.byte(), input_.byte(), input_.byte());
            }
            checkCall(d, status, outs);
            break;
        }
        case 17: {
            const HID_SMBUS_DEVICE d = handle();
            HID_SMBUS_STATUS status;
            if (input_.flag()) {
                status = HidSmbus_ReadLatch(d, &outs.u8[0]);
                if (status == HID_SMBUS_SUCCESS) outs = Outs();
            } else {
                status = HidSmbus_WriteLatch(d, input_.byte(), input_.byte());
            }
            checkCall(d, status, outs);
            break;
        }
        default: {
            const HID_SMBUS_DEVICE d = handle();
            HID_SMBUS_STATUS status;
            if (input_.flag()) {
                OutBuffer serial(HID_SMBUS_SERIAL_STRLEN);  // the program's 31-byte buffer less its terminator
                status = HidSmbus_GetSerialString(d, reinterpret_cast<char*>(serial.data()), &outs.u8[0]);
                if (status == HID_SMBUS_SUCCESS) {
                    // The order matters: the length is checked first, so that isWholeUtf8 does not
                    // read beyond the block. The serial comes with a length instead of a
                    // terminator. A 30-byte serial whose last byte is C3 fails, because at i = 29
                    // a two-byte character would end at 31.
                    Require(outs.u8[0] <= HID_SMBUS_SERIAL_STRLEN && isWholeUtf8(serial.data(), outs.u8[0]) &&
                                serial.untouchedFrom(outs.u8[0]),
                            "a serial string is whole UTF-8 within 30 bytes");
                    outs = Outs();
                } else {
                    Require(serial.untouchedFrom(0), "out-arguments are written only on success");
                }
            } else {
                // The same rules as for a string asked for by index, but by handle, so checkCall
                // also applies.
                OutBuffer text(HID_SMBUS_DEVICE_STRLEN);
                status = HidSmbus_GetOpenedString(d, reinterpret_cast<char*>(text.data()),
                                                  static_cast<std::uint8_t>(input_.below(8)));
                if (status == HID_SMBUS_SUCCESS) Require(isTerminatedDeviceString(text), "device strings are terminated");
                else Require(text.untouchedFrom(0), "out-arguments are written only on success");
            }
            checkCall(d, status, outs);
            break;
        }
        }
    }

    // A handle in neither list is left alone, so a failed close may pass any value. Reset calls
    // this before adding to reset_, which keeps the handle from standing in both lists.
    void forget(HID_SMBUS_DEVICE d) {
        open_.erase(std::remove(open_.begin(), open_.end(), d), open_.end());
        reset_.erase(std::remove(reset_.begin(), reset_.end(), d), reset_.end());
    }

    fuzz::FuzzInput& input_;
    // Shared with the library, and kept here as well so that refusedBeforeSending can read the
    // traffic counters.
    std::shared_ptr<fuzz::HostileBackend> backend_;
    std::vector<HID_SMBUS_DEVICE> open_;
    std::vector<HID_SMBUS_DEVICE> closed_;
    std::vector<HID_SMBUS_DEVICE> reset_;
};

}  // namespace

// The input is declared first and so destroyed last, after the session has withdrawn the backend
// that refers to it. The return value is 0 whatever happened; broken rules are reported through
// Require.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    Session session(input);
    session.run();
    return 0;
}
