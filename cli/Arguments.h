// The command line as typed, taken apart by CLI11 into the subcommand and the texts of its options; the
// texts are judged afterwards (CheckArguments.h), so that every error can say what was wrong and where.
#pragma once

#include <string>
#include <vector>

namespace cli {

enum class Command { List, Scan, Read, Write, Xfer, EepromRead, EepromWrite, EepromVerify, Gpio, Clock, Info };

struct Arguments {
    Command command = Command::List;
    std::string commandLine;  // as typed, quoted for a shell: the first line of the run in --log

    // Global options (before or after the subcommand).
    std::string adapter;  // serial or index
    std::string speedKhz;
    std::string timeoutMs;
    std::string retries;
    std::string timing;
    std::string logPath;
    bool quiet = false;
    bool json = false;   // list, scan, read, eeprom read, eeprom verify: one JSON document on standard output
    bool value = false;  // read: the byte alone, as i2cget prints it
    bool sim = false;
    std::vector<std::string> simDevices;
    std::vector<std::string> simStuckBytes;
    std::string tracePath;

    // scan
    std::string range;
    // read, write
    std::string slave;
    std::string count;
    std::string param;
    std::vector<std::string> hexData;
    bool splitFrames = false;
    // xfer
    std::vector<std::string> messages;  // write --param: data past one frame in several, each after the parameter bytes
    std::string inputPath;
    std::string outputPath;
    std::string format;  // raw or ihex: of -i and -o, whatever the name or content says
    // eeprom
    std::string type;
    std::string eepromAddress;
    std::string start;
    bool verifyAfterWrite = false;
    bool skipEqual = false;  // eeprom write: pages that hold the data already are not written
    std::string fill;  // eeprom write: the byte the gaps of an Intel HEX file are written as
    // gpio, clock
    std::string direction;
    std::string level;
    bool clockOn = false;
    bool clockOff = false;
    std::string divider;
};

struct ParseOutcome {
    bool finished = false;  // help was asked for, or the line was malformed: exit with exitCode
    int exitCode = 0;
    std::string text;       // help for standard output, or the one-line error for standard error
};

ParseOutcome parseArguments(const std::vector<std::string>& words, Arguments& arguments);

}  // namespace cli
