// The messages of `xfer`, written as i2ctransfer writes them: DESC [DATA]... for each message, DESC being
// {r|w}LENGTH[@ADDRESS] (the 7-bit address; left out, the previous message's), DATA the LENGTH bytes of a
// write, the last of which may end in a fill for the rest of the message: '=' the same value, '+' counting
// up, '-' counting down, 'p' a pseudo-random run seeded with the value (this tool's own sequence).
// What the bridge does in one request is what can be asked for: a write of 1 to 61 bytes, a read of 1 to
// 512, or a write of 1 to 16 bytes followed by a read from the same slave (the write as the read's target
// address, with a repeated start between them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct XferRequest {
    std::uint8_t slave = 0;            // 8-bit form
    std::vector<std::uint8_t> write;   // sent first; empty for a plain read
    std::uint16_t readCount = 0;       // 0: a write alone
};

// The one request that the words ask for; nothing, with a one-line reason that names the word, when they
// are malformed or ask for more than the bridge does in one request.
std::optional<XferRequest> parseXfer(const std::vector<std::string>& words, std::string& error);

}  // namespace cli
