/*
 * Reads the words of an xfer command as a list of messages and reduces them to the one request the
 * bridge can do. parseXfer() walks the words with a single index: parseDesc() reads a message's
 * head, and for a write parseData() moves the index past its data. The shape and the lengths are
 * judged only after all words have been read, so a malformed word is reported before a limit that
 * is exceeded. The first failure sets `error` and ends the parse.
 */
#include "cli/XferMessages.h"

#include <cctype>

#include "adapter/HidSmbus.h"
#include "adapter/SlaveAddressText.h"

namespace cli {
namespace {

constexpr unsigned kMostReadBytes = HID_SMBUS_MAX_READ_REQUEST;
constexpr unsigned kMostWriteBytes = HID_SMBUS_MAX_WRITE_REQUEST;
constexpr unsigned kMostWriteBytesBeforeRead = HID_SMBUS_MAX_TARGET_ADDRESS;

// One message as typed. For a write, `data` holds exactly `length` bytes once parseData() has
// succeeded; for a read it stays empty.
struct Message {
    bool read = false;
    unsigned length = 0;
    std::uint8_t slave = 0;  // 8-bit form
    std::string desc;        // as typed, for messages
    std::vector<std::uint8_t> data;
};

// No data byte starts with r or w, so this test also tells parseData() that the next message has
// begun.
bool isDesc(const std::string& word) {
    return word.size() >= 2 && (word[0] == 'r' || word[0] == 'w') && std::isdigit(static_cast<unsigned char>(word[1]));
}

// A data byte: 0x hex, or one decimal digit. A plain number of more digits is read as decimal by
// i2ctransfer and as hex by this tool's other commands: refused rather than guessed.
bool parseByte(const std::string& text, unsigned& value, std::string& error) {
    const auto bad = [&](const std::string& why) {
        error = "xfer: '" + text + "' " + why;
        return false;
    };
    // A bare "0x" does not count as hex here; it goes on as a decimal text and is refused at its
    // 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty()) return bad("is not a byte, such as 0x3f");
    for (const char c : digits)
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
            return bad("is not a byte, such as 0x3f");
    if (!hex && digits.size() > 1)
        return bad("is ambiguous: i2ctransfer reads it as decimal, this tool's other commands as hex; write it with 0x");
    // At most eight digits are converted, which keeps the value within 32 bits. A longer text is
    // refused by the next check even if its value is small, such as 0x000000005.
    value = static_cast<unsigned>(std::stoul(digits.substr(0, 8), nullptr, hex ? 16 : 10));
    if (digits.size() > 8 || value > 0xFF) return bad("is not a byte (0x00 to 0xff)");
    return true;
}

// `word` must have passed isDesc(), which makes sure that the length has at least one digit.
// `previousSlave` counts only when `haveSlave` is true.
bool parseDesc(const std::string& word, std::uint8_t previousSlave, bool haveSlave, Message& message, std::string& error) {
    message.desc = word;
    message.read = word[0] == 'r';
    const auto at = word.find('@');
    // The text between the letter and the '@', or up to the end without one: "2" in "w2@0x50",
    // "16" in "r16".
    const std::string length = word.substr(1, at == std::string::npos ? std::string::npos : at - 1);
    for (const char c : length) {
        // At most six digits are let through, so the conversion after the loop cannot overflow.
        if (!std::isdigit(static_cast<unsigned char>(c)) || length.size() > 6) {
            error = "xfer: '" + word + "' is not {r|w}LENGTH[@ADDRESS], such as w2@0x50 or r16";
            return false;
        }
    }
    message.length = static_cast<unsigned>(std::stoul(length));
    if (at == std::string::npos) {
        if (!haveSlave) {
            error = "xfer: '" + word + "' names no slave; the first message needs one, such as " + word + "@0x50";
            return false;
        }
        message.slave = previousSlave;
        return true;
    }
    std::string why;
    const auto slave = adapter::ParseSevenBitAddress(word.substr(at + 1), why);
    if (!slave) {
        error = "xfer: '" + word + "': " + why;
        return false;
    }
    message.slave = static_cast<std::uint8_t>(*slave << 1);
    return true;
}

// The data of a write: LENGTH values, the last of which may fill the rest.
bool parseData(const std::vector<std::string>& words, std::size_t& next, Message& message, std::string& error) {
    while (message.data.size() < message.length) {
        // In "w3@0x50 0x01 r2" the data stops at r2, and the message says that 1 of 3 bytes was
        // given.
        if (next >= words.size() || isDesc(words[next])) {
            error = "xfer: " + message.desc + " has " + std::to_string(message.data.size()) + " of its " +
                    std::to_string(message.length) + " bytes; give them all, or end the last with =, +, - or p";
            return false;
        }
        std::string text = words[next++];
        // None of the four fill marks is a hex digit, so a mark cannot be mistaken for the value's
        // last digit.
        const char fill = text.empty() ? '\0' : text.back();
        const bool fills = fill == '=' || fill == '+' || fill == '-' || fill == 'p';
        if (fills) text.pop_back();
        unsigned value = 0;
        if (!parseByte(text, value, error)) return false;
        message.data.push_back(static_cast<std::uint8_t>(value));
        if (!fills) continue;
        // The fill runs to the message's full length and wraps within a byte: w4 with 0xfe+ gives
        // fe ff 00 01, and w3 with 0x00p gives 00 65 fe. A value typed after it is no longer data,
        // and parseXfer() refuses it as a malformed message.
        while (message.data.size() < message.length) {
            if (fill == '+') value = (value + 1) & 0xFFu;
            else if (fill == '-') value = (value - 1) & 0xFFu;
            else if (fill == 'p') value = (value * 37u + 101u) & 0xFFu;  // a full-period sequence of bytes
            message.data.push_back(static_cast<std::uint8_t>(value));
        }
    }
    return true;
}

std::string limits() {
    return "the bridge does one request: a write of up to " + std::to_string(kMostWriteBytes) + " bytes, a read of up to " +
           std::to_string(kMostReadBytes) + ", or a write of up to " + std::to_string(kMostWriteBytesBeforeRead) +
           " then a read from the same slave";
}

}  // namespace

std::optional<XferRequest> parseXfer(const std::vector<std::string>& words, std::string& error) {
    std::vector<Message> messages;
    std::size_t next = 0;
    while (next < words.size()) {
        const std::string& word = words[next++];
        if (!isDesc(word)) {
            error = "xfer: '" + word + "' is not {r|w}LENGTH[@ADDRESS], such as w2@0x50 or r16";
            return std::nullopt;
        }
        Message message;
        // The slave of the message before is handed on, so "w2@0x50 0x00 0x10 r16" reads from 0x50
        // too. The first message has none to take over.
        if (!parseDesc(word, messages.empty() ? 0 : messages.back().slave, !messages.empty(), message, error)) return std::nullopt;
        // Checked before the data is read, as parseData() would accept a length of 0 without
        // taking a word.
        if (message.length == 0) {
            error = "xfer: " + word + ": a message of no bytes; the bridge " + (message.read ? "reads" : "writes") + " at least one";
            return std::nullopt;
        }
        if (!message.read && !parseData(words, next, message, error)) return std::nullopt;
        messages.push_back(std::move(message));
    }
    if (messages.empty()) {
        error = "xfer: no message; give one, such as w2@0x50 0x00 0x10 r16";
        return std::nullopt;
    }
    const Message& first = messages.front();
    const bool writeThenRead = messages.size() == 2 && !first.read && messages[1].read;
    // A write followed by a read is the only pair that passes; two writes, two reads or a read
    // before a write are refused, as are three or more messages.
    if (messages.size() > 2 || (messages.size() == 2 && !writeThenRead)) {
        std::string descs;
        for (const Message& message : messages) descs += (descs.empty() ? "" : ", ") + message.desc;
        error = "xfer: " + std::to_string(messages.size()) + " messages (" + descs + "); " + limits();
        return std::nullopt;
    }
    XferRequest request;
    request.slave = first.slave;
    if (writeThenRead) {
        const Message& read = messages[1];
        // Both addresses are in 8-bit form here; a read typed without an address has taken over
        // the write's and passes.
        if (read.slave != first.slave) {
            error = "xfer: " + read.desc + ": the read after a write goes to the same slave, " +
                    adapter::SlaveAddressText(first.slave) + "; " + limits();
            return std::nullopt;
        }
        // The limit is tighter than for a write alone: 17 bytes pass on their own but not in front
        // of a read.
        if (first.length > kMostWriteBytesBeforeRead) {
            error = "xfer: " + first.desc + ": the bridge writes at most " + std::to_string(kMostWriteBytesBeforeRead) + " bytes before a read";
            return std::nullopt;
        }
        if (read.length > kMostReadBytes) {
            error = "xfer: " + read.desc + ": the bridge reads at most " + std::to_string(kMostReadBytes) + " bytes in one request";
            return std::nullopt;
        }
        request.write = first.data;
        // The length has just been checked against the read limit, so the narrower type holds it.
        request.readCount = static_cast<std::uint16_t>(read.length);
        return request;
    }
    if (first.read && first.length > kMostReadBytes) {
        error = "xfer: " + first.desc + ": the bridge reads at most " + std::to_string(kMostReadBytes) + " bytes in one request";
        return std::nullopt;
    }
    if (!first.read && first.length > kMostWriteBytes) {
        error = "xfer: " + first.desc + ": the bridge writes at most " + std::to_string(kMostWriteBytes) + " bytes in one request";
        return std::nullopt;
    }
    // Only one side is filled: a read leaves `write` empty, and a write leaves readCount at 0.
    if (first.read) request.readCount = static_cast<std::uint16_t>(first.length);
    else request.write = first.data;
    return request;
}

}  // namespace cli
