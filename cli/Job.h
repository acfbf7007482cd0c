// What one run of merivax-cli is to do, every value checked: built from the command line before anything
// reaches the bus (CheckArguments.h), carried out by the runner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/DataFiles.h"
#include "sim/SimDeviceOption.h"

namespace cli {

enum class Timing { Fast, Original };

struct Job {
    Command command = Command::List;
    std::string commandLine;  // "merivax-cli --sim scan", for the log

    // Adapter and bus.
    std::optional<std::uint32_t> adapterIndex;  // --adapter as an index
    std::string adapterSerial;                  // --adapter as a serial string
    std::uint32_t bitRateHz = 100000;
    std::uint16_t timeoutMs = 0;
    std::uint16_t retries = 0;
    Timing timing = Timing::Fast;
    std::string logPath;                 // "-": standard output
    bool quiet = false;
    bool json = false;
    bool value = false;
    bool sim = false;
    std::vector<sim::SimDeviceOption> simDevices;  // empty with --sim: the demo's bus
    std::vector<sim::SimStuckByte> simStuckBytes;
    std::string tracePath;               // "-": standard output

    // scan: 7-bit addresses
    std::uint8_t firstAddress = 0x08;
    std::uint8_t lastAddress = 0x77;

    // read, write, eeprom
    std::uint8_t slave = 0xA0;           // 8-bit form
    std::vector<std::uint8_t> param;     // generic: sent before the data
    std::uint32_t count = 0;             // bytes to read, write or compare
    int eepromType = -1;
    std::uint32_t start = 0;             // EEPROM memory address
    std::vector<std::uint8_t> data;      // to write, or to compare with (exactly count bytes)
    std::string inputPath;               // where data came from, for messages
    std::string outputPath;              // empty: hex dump on standard output; "-": the data there
    DataFormat outputFormat = DataFormat::Raw;
    bool verifyAfterWrite = false;
    bool skipEqual = false;

    // gpio, clock
    std::optional<bool> pinOutput;
    std::optional<bool> pinHigh;
    std::optional<bool> clockOn;
    std::optional<std::uint8_t> clockDivider;
};

}  // namespace cli
