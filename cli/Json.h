// One JSON document for --json: an object written key by key, strings escaped, numbers as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

std::string jsonString(const std::string& text);
// [77,69,...]
std::string jsonBytes(const std::vector<std::uint8_t>& bytes);
// [item,item]: items already JSON.
std::string jsonArray(const std::vector<std::string>& items);

class JsonObject {
public:
    JsonObject& text(const std::string& key, const std::string& value) { return raw(key, jsonString(value)); }
    JsonObject& number(const std::string& key, std::uint64_t value) { return raw(key, std::to_string(value)); }
    JsonObject& boolean(const std::string& key, bool value) { return raw(key, value ? "true" : "false"); }
    JsonObject& raw(const std::string& key, const std::string& json);
    std::string str() const { return "{" + m_members + "}"; }

private:
    std::string m_members;
};

}  // namespace cli
