/*
 * Builds compact JSON as plain text. Strings are escaped here, while arrays and object members
 * take values that are already JSON, so nested values are built from the inside out.
 */
#include "cli/Json.h"

#include <cstdio>

namespace cli {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the
        // control-character test below without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;  // UTF-8 passes as it is
        }
    }
    return out + "\"";
}

std::string jsonBytes(const std::vector<std::uint8_t>& bytes) {
    std::string out = "[";
    // Bytes become decimal numbers: 0x0A and 0xFF give [10,255].
    for (std::size_t i = 0; i < bytes.size(); ++i) out += (i ? "," : "") + std::to_string(bytes[i]);
    return out + "]";
}

std::string jsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]";
}

// Only the key is escaped; json must be a complete value. A repeated key is not detected.
JsonObject& JsonObject::raw(const std::string& key, const std::string& json) {
    if (!m_members.empty()) m_members += ',';
    m_members += jsonString(key) + ":" + json;
    return *this;
}

}  // namespace cli
