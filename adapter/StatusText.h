// Words for the bridge library's status codes and for a transfer's state.
#pragma once

#include <cstdint>
#include <string>

// UTF-8 texts. The whole integer is compared: 256 is not 0.
std::string StatusText(int status);
std::string TransferStatusText(std::uint8_t status0, std::uint8_t status1);
