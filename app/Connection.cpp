#include "app/main.h"

bool TMainForm::FindAdapter(std::uint32_t&) { return false; }

void TMainForm::Button6Click() {}

void TMainForm::Button7Click() {}

void TMainForm::RegisterDeviceNotify() {}

void TMainForm::UnregisterDeviceNotify() {}

void TMainForm::OnDeviceChange(std::uint32_t, const platform::DEV_BROADCAST_HDR*) {}

