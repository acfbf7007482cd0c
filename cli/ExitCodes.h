// The exit status of merivax-cli, as scripts test it.
#pragma once

namespace cli {

constexpr int kExitDone = 0;
constexpr int kExitBusFailed = 1;  // the bus, the adapter or a verify failed
constexpr int kExitBadInput = 2;   // bad usage or bad input; nothing reached the bus

}  // namespace cli
