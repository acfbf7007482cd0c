#include "app/main.h"

bool TMainForm::TransferWrite(std::uint8_t, const std::uint8_t*, std::uint16_t) { return false; }

bool TMainForm::TransferRead(std::uint8_t, std::uint8_t*, std::uint16_t, std::uint8_t, const std::uint8_t*) { return false; }

