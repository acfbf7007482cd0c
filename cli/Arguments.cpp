/*
 * Turns the words of a merivax-cli command line into a filled Arguments structure, or into a
 * finished outcome holding an exit code and the text to show. parseArguments declares the whole
 * command table with CLI11, each option bound to a field of the caller's Arguments, and then walks
 * that table to adjust its rules. Only then does it parse, so the walks reach every subcommand.
 * The helpers above it work on the same CLI::App: some add options that several subcommands share,
 * others ask it after the parse which subcommands were chosen and which words were left over, to
 * build help and error texts.
 */
#include "cli/Arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

#include "adapter/BridgeLimits.h"
#include "cli/BashCompletion.h"
#include "cli/ExitCodes.h"
#include "cli/InfoCommand.h"

namespace cli {
namespace {

// Also serves as a marker: the help branch of parseArguments searches a subcommand's help for this
// exact text and cuts from there on.
constexpr const char* kFooter = "Global options go before or after the subcommand; `merivax-cli SUBCOMMAND --help` tells its own.";

constexpr const char* kNumbers =
    "Addresses, start addresses, parameters and data are hex (0x optional); counts, speeds and times are decimal. "
    "Slave addresses are in 7-bit form, as i2cdetect shows them (0x50, whose 8-bit form is 0xA0).";

// CLI11 keeps references to the fields of a and writes them during the parse, so a must outlive
// app. The bounds stand in the help texts only; no validator is attached, so a number outside them
// is stored as given.
void addGlobalOptions(CLI::App& app, Arguments& a) {
    app.add_option("--adapter", a.adapter, "Adapter to use: its serial string or its index in `list` (default 0)")->type_name("SERIAL|INDEX");
    app.add_option("--speed", a.speedKhz, "Bus bit rate in kHz, 1 to 400 (default 100)")->type_name("KHZ");
    app.add_option("--timeout", a.timeoutMs,
                   "Bridge read and write time-out in ms, 0 to " + std::to_string(adapter::limits::kMaxTimeoutMs) +
                       " (0 = none, default)")
        ->type_name("MS");
    app.add_option("--retries", a.retries,
                   "Address retries of the bridge, 0 to " + std::to_string(adapter::limits::kMaxRetries) +
                       " (0 = until the time-out, default)")
        ->type_name("N");
    app.add_option("--timing", a.timing, "fast (default): no fixed poll floor; original: the window's 10 ms polls")->type_name("fast|original");
    app.add_option("--log", a.logPath, "Append the activity log's timestamped lines to FILE (- for standard output)")->type_name("FILE");
    app.add_flag("-q,--quiet", a.quiet, "No progress bar and no summary lines");
    // Bound to no field: the flag is recognised, so it does not end up as an unknown option, and
    // then has no effect.
    app.add_flag("-y,--yes", "Accepted, as i2c-tools' scripts pass it: nothing here asks for confirmation");
    app.add_flag("--sim", a.sim, "Run on the simulated adapter instead of a real one");
    app.add_option("--sim-device", a.simDevices,
                   "TYPE@ADDR[=IMAGE] on the simulated bus (repeatable): 24C01..24C4096 or REG, e.g. 24C256@0x50=part.bin")
        ->type_name("TYPE@ADDR[=IMAGE]");
    app.add_option("--sim-stuck-byte", a.simStuckBytes,
                   "SLAVE:ADDRESS=VALUE (the slave 7-bit, e.g. 0x50:0x0105=00): a worn-out cell of a simulated EEPROM that keeps VALUE, for trying verify")
        ->type_name("FAULT");
    app.add_option("--trace", a.tracePath, "With --sim: write SCL and SDA of the bus to FILE.vcd (PulseView, sigrok; - for standard output)")->type_name("FILE.vcd");
}

// Several subcommands bind the same a.format. They cannot overwrite each other, because one run
// accepts a single subcommand at each level.
void addFormat(CLI::App* command, Arguments& a) {
    command->add_option("--format", a.format, "The file's format, whatever its name or content says (default: Intel HEX for "
                                              "*.hex, *.ihx, *.ihex and, read, for a file that starts with a record; else raw)")
        ->type_name("raw|ihex");
}

void addJson(CLI::App* command, Arguments& a) {
    command->add_flag("--json", a.json, "Print one JSON document on standard output instead of the text (errors stay one line on standard error)");
}

CLI::App* addFileOut(CLI::App* command, Arguments& a) {
    command->add_option("-o,--output", a.outputPath, "Write the data to FILE (- for standard output) instead of a hex dump")
        ->type_name("FILE");
    addFormat(command, a);
    return command;
}

// A word as a shell takes it back: as it is when plain, else in single quotes.
std::string shellWord(const std::string& word) {
    // An empty word is not plain, so it comes out as '' and still counts as an argument when the
    // line is pasted into a shell.
    bool plain = !word.empty();
    // The cast matters: isalnum is undefined for a negative char, which a byte of UTF-8 text can
    // be. Such bytes normally just lead to quoting.
    for (const char c : word) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_@%+=:,./-", c));
    if (plain) return word;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The subcommands chosen, "eeprom read"; empty when none was.
std::string chosenPath(const CLI::App& app) {
    std::string path;
    // Without a filter, get_subcommands gives only those the parse has met, so this is of use
    // after app.parse alone. For "eeprom read" the first turn adds "eeprom", the second " read",
    // and the third finds nothing and returns.
    for (const CLI::App* command = &app;;) {
        const auto chosen = command->get_subcommands();
        if (chosen.empty()) return path;
        command = chosen.front();
        path += (path.empty() ? "" : " ") + command->get_name();
    }
}

std::string subcommandNames(CLI::App& command) {
    std::string names;
    // The filter that accepts everything makes CLI11 return all subcommands declared, not just the
    // parsed ones.
    for (const CLI::App* sub : command.get_subcommands([](CLI::App*) { return true; }))
        names += (names.empty() ? "" : ", ") + sub->get_name();
    return names;
}

// The first word that no option or argument took, named in one line; empty when there is none.
std::string unknownWord(CLI::App& app) {
    // The argument true collects leftovers from the subcommands too. There are leftovers to find
    // only because parseArguments allows extras on every command; otherwise CLI11 would throw its
    // own error.
    const std::vector<std::string> extras = app.remaining(true);
    if (extras.empty()) return {};
    const std::string& word = extras.front();
    const std::string path = chosenPath(app);
    const std::string help = "see merivax-cli " + (path.empty() ? std::string() : path + " ") + "--help";
    // A lone "-" is not taken for an option, as it names standard input or output elsewhere. The
    // name is cut at "=", so --sped=100 is reported as --sped.
    if (word.size() > 1 && word[0] == '-') {
        const std::string name = word.substr(0, word.find('='));
        return name + ": no such option" + (path.empty() ? "" : " of " + path) + " (" + help + ")";
    }
    CLI::App* command = &app;
    for (auto chosen = command->get_subcommands(); !chosen.empty(); chosen = command->get_subcommands()) command = chosen.front();
    // A command that has subcommands must have been given a wrong name for one, so the valid names
    // are listed. Otherwise the command is a leaf, and path cannot be empty below, since the tool
    // itself has subcommands.
    if (command->get_subcommands([](CLI::App*) { return true; }).size() > 0)
        return "'" + word + "' is not a subcommand" + (path.empty() ? "" : " of " + path) + ": " + subcommandNames(*command);
    return "'" + word + "': " + path + " takes no such argument (" + help + ")";
}

// The tool's own options, for the end of a subcommand's help.
std::string globalOptionsHelp(const CLI::App& app) {
    std::vector<const CLI::Option*> options;
    // --help is left out because the subcommand's own help, to which this block is appended,
    // already lists it.
    for (const CLI::Option* option : app.get_options())
        if (option->nonpositional() && option->get_name() != "--help") options.push_back(option);
    return "\n" + CLI::Formatter().make_group("Global options (before or after the subcommand)", false, options);
}

}  // namespace

ParseOutcome parseArguments(const std::vector<std::string>& words, Arguments& a) {
    CLI::App app{std::string("merivax-cli: the MERIVAX USB-to-I2C adapter from the command line.\n") + kNumbers,
                 "merivax-cli"};
    // CLI11 copies the fall-through setting and the footer into a subcommand when it is created,
    // so both must be set before the first add_subcommand. Fall-through is what lets a global
    // option stand after the subcommand.
    app.fallthrough();
    app.footer(kFooter);
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("merivax-cli ") + MERIVAX_VERSION);
    addGlobalOptions(app, a);

    CLI::App* list = app.add_subcommand("list", "The adapters present: index, serial, path, product");
    addJson(list, a);
    CLI::App* scan = app.add_subcommand("scan", "Probe the 7-bit addresses 0x08 to 0x77 and print the i2cdetect grid");
    scan->add_option("--range", a.range, "FIRST-LAST in 7-bit hex, e.g. 0x03-0x77")->type_name("FIRST-LAST");
    addJson(scan, a);

    CLI::App* read = app.add_subcommand(
        "read", "Read COUNT (1 to " + std::to_string(adapter::limits::kMaxReadRequestBytes) + ") bytes from the slave ADDR");
    read->add_option("ADDR", a.slave, "Slave address, 7-bit form (0x08 to 0x77)")->type_name("ADDR")->required();
    read->add_option("COUNT", a.count, "Bytes to read (with --value: 1, the default)")->type_name("COUNT");
    read->add_flag("--value", a.value, "Print the byte read alone, as i2cget prints it (0x4d)");
    addJson(read, a);
    read->add_option("--param", a.param,
                     "Bytes sent first (a register address), up to " + std::to_string(adapter::limits::kMaxTargetAddressBytes))
        ->type_name("HEX");
    addFileOut(read, a);

    CLI::App* write = app.add_subcommand(
        "write", "Write bytes to the slave ADDR in one frame of up to " + std::to_string(adapter::limits::kMaxWriteRequestBytes) +
                     " bytes (without --param, longer data goes in several)");
    write->add_option("ADDR", a.slave, "Slave address, 7-bit form (0x08 to 0x77)")->type_name("ADDR")->required();
    // Not marked required, since the data may come from --input instead. The parser itself accepts
    // both or neither.
    write->add_option("HEX", a.hexData, "Data bytes in hex")->type_name("HEX");
    write->add_option("--param", a.param,
                      "Bytes sent first (a register address), up to " +
                          std::to_string(adapter::limits::kMaxWriteRequestBytes - 1) + "; the data must then fit the same frame")
        ->type_name("HEX");
    write->add_flag("--split-frames", a.splitFrames,
                    "With --param: data that does not fit one frame goes in several, each after the same --param bytes, as the window writes");
    write->add_option("-i,--input", a.inputPath, "Take the data from FILE (- for standard input)")->type_name("FILE");
    addFormat(write, a);

    CLI::App* xfer = app.add_subcommand(
        "xfer", "One combined transfer in i2ctransfer's words: {r|w}LENGTH[@ADDR] [DATA]..., e.g. w2@0x50 0x00 0x10 r16");
    xfer->add_option("MESSAGE", a.messages,
                     "A message, {r|w}LENGTH[@ADDR] (the 7-bit address, else the previous one), each write followed by its "
                     "LENGTH bytes (0x hex or one digit; the last may end in = + - or p to fill the rest). The bridge does a "
                     "write of up to " + std::to_string(adapter::limits::kMaxWriteRequestBytes) + " bytes, a read of up to " +
                         std::to_string(adapter::limits::kMaxReadRequestBytes) + ", or a write of up to " +
                         std::to_string(adapter::limits::kMaxTargetAddressBytes) + " then a read from the same slave")
        ->type_name("MESSAGE")
        ->required();

    CLI::App* eeprom = app.add_subcommand("eeprom", "Read, write or verify a 24Cxx EEPROM");
    eeprom->require_subcommand(1);
    // The options that describe the part, shared by read, write and verify under eeprom. --count
    // goes to the same a.count as the COUNT argument of the plain read.
    const auto addPart = [&a](CLI::App* command) {
        command->add_option("--type", a.type, "24C01 .. 24C4096")->type_name("TYPE")->required();
        command->add_option("--addr", a.eepromAddress, "The part's slave address, 7-bit form (default 0x50)")->type_name("ADDR");
        command->add_option("--start", a.start, "First memory address (default 0)")->type_name("HEX");
        command->add_option("--count", a.count, "Bytes (default: to the end of the part, or the file's size)")->type_name("N");
    };
    CLI::App* eepromRead = eeprom->add_subcommand("read", "Read the part into a file or as a hex dump");
    addPart(eepromRead);
    addFileOut(eepromRead, a);
    addJson(eepromRead, a);
    CLI::App* eepromWrite = eeprom->add_subcommand("write", "Write a file (or hex bytes) into the part");
    addPart(eepromWrite);
    eepromWrite->add_option("HEX", a.hexData, "Data bytes in hex, instead of -i")->type_name("HEX");
    eepromWrite->add_option("-i,--input", a.inputPath, "FILE to write (- for standard input)")->type_name("FILE");
    addFormat(eepromWrite, a);
    eepromWrite->add_flag("--verify", a.verifyAfterWrite, "Read back what was written and compare");
    eepromWrite->add_flag("--skip-equal", a.skipEqual, "Read each page first and write only the pages that differ");
    eepromWrite->add_option("--fill", a.fill, "Write the gaps between an Intel HEX file's records as this byte (without: a gap is refused)")
        ->type_name("XX");
    CLI::App* eepromVerify = eeprom->add_subcommand("verify", "Compare the part with a file");
    addPart(eepromVerify);
    // Required here but not for write, because verify has no HEX argument that could supply the
    // data instead.
    eepromVerify->add_option("-i,--input", a.inputPath, "FILE to compare with (- for standard input)")->type_name("FILE")->required();
    addFormat(eepromVerify, a);
    addJson(eepromVerify, a);

    CLI::App* gpio = app.add_subcommand("gpio", "Pin 5: show it, or set its direction and level");
    gpio->add_option("--dir", a.direction, "in or out")->type_name("in|out");
    gpio->add_option("--level", a.level, "high or low (an output only)")->type_name("high|low");
    CLI::App* clock = app.add_subcommand("clock", "The clock output: show it, or switch it and set its divider");
    // Two separate flags, and the parser does not exclude one by the other: both fields can be set
    // in one run.
    clock->add_flag("--on", a.clockOn, "Clock output on");
    clock->add_flag("--off", a.clockOff, "Clock output off");
    // The byte is hex: by the formula in the help, 0C is 12 and gives 48 / (2 x 12) = 2 MHz.
    clock->add_option("--divider", a.divider, "Divider, one hex byte: 48 MHz / (2 x divider), 00 = 48 MHz")->type_name("HEX");
    CLI::App* info = addInfoCommand(app);

    // A repeated option takes its last value, as getopt's programs do (a script's default, then the user's).
    const std::function<void(CLI::App*)> lastValueWins = [&lastValueWins](CLI::App* command) {
        // Only named options that take one single value are changed, so --speed 100 --speed 400
        // gives 400. Positional arguments, flags and options that collect a list, such as the
        // repeatable --sim-device, keep their own policy.
        for (CLI::Option* option : command->get_options())
            if (option->nonpositional() && option->get_expected_max() == 1 && option->get_type_size_max() == 1)
                option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        for (CLI::App* sub : command->get_subcommands([](CLI::App*) { return true; })) lastValueWins(sub);
    };
    // This walk and keepExtras below touch only what exists when they run. A subcommand or option
    // added after them would miss both rules.
    lastValueWins(&app);

    // Words that are no option or argument are kept (allow_extras) so that the error can name them; the
    // subcommands fall through to the tool's own options.
    const std::function<void(CLI::App*)> keepExtras = [&keepExtras](CLI::App* command) {
        command->allow_extras();
        for (CLI::App* sub : command->get_subcommands([](CLI::App*) { return true; })) keepExtras(sub);
    };
    keepExtras(&app);

    // Set before any return, so the caller has the command line even when the parse fails. The
    // words are quoted again as needed, because the shell has already removed the user's quotes.
    a.commandLine = "merivax-cli";
    for (const std::string& word : words) a.commandLine += " " + shellWord(word);

    ParseOutcome outcome;
    // The build makes the bash completion file from the table above (never listed in --help).
    if (words.size() == 1 && words.front() == "--bash-completion") {
        // Needs the complete table, and so comes after the last option is declared. It applies
        // only when the word stands alone; next to other words it is reported as an unknown
        // option.
        outcome = {true, kExitDone, bashCompletion(app)};
        return outcome;
    }
    std::string parseError;
    try {
        // CLI11's parse of a vector takes the words from the back, so it expects them in reverse
        // order.
        std::vector<std::string> reversed(words.rbegin(), words.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // The help of the deepest subcommand named, its usage line with the whole command
        // ("Usage: merivax-cli eeprom read"): the tool's help hands down to the subcommand chosen. A
        // subcommand's help ends with the tool's own options, which it takes too.
        std::string help = app.help();
        if (!chosenPath(app).empty()) {
            // The footer is cut together with everything behind it, and the blank lines left at
            // the end shrink to one newline before the global options are appended.
            if (const auto footer = help.find(kFooter); footer != std::string::npos) help.erase(footer);
            while (help.size() >= 2 && help.compare(help.size() - 2, 2, "\n\n") == 0) help.pop_back();
            help += globalOptionsHelp(app);
        }
        outcome = {true, kExitDone, help};
        return outcome;
    } catch (const CLI::CallForVersion& version) {
        outcome = {true, kExitDone, std::string(version.what()) + "\n"};
        return outcome;
    } catch (const CLI::ParseError& error) {
        // Kept rather than returned at once, because a leftover word often explains the failure
        // better. Line breaks are removed so that the error stays on one line.
        parseError = error.what();
        parseError.erase(std::remove(parseError.begin(), parseError.end(), '\n'), parseError.end());
    }
    // Checked even when the parse threw nothing, since extras are allowed. It also goes before the
    // parser's message: for "merivax-cli scna" CLI11 only says that a subcommand is required,
    // while this names 'scna' and lists the valid ones.
    if (const std::string unknown = unknownWord(app); !unknown.empty()) {
        outcome = {true, kExitBadInput, unknown};
        return outcome;
    }
    // Compares with CLI11's own wording. If a release of the library changed it, the error would
    // still be reported by the general branch below, but without the list of names. "merivax-cli
    // eeprom" gives "give a subcommand of eeprom: read, write, verify".
    if (parseError == "A subcommand is required") {
        const std::string path = chosenPath(app);
        CLI::App* command = &app;
        for (auto chosen = command->get_subcommands(); !chosen.empty(); chosen = command->get_subcommands()) command = chosen.front();
        parseError = "give a subcommand" + (path.empty() ? std::string() : " of " + path) + ": " + subcommandNames(*command);
        outcome = {true, kExitBadInput, parseError};
        return outcome;
    }
    if (!parseError.empty()) {
        outcome = {true, kExitBadInput, parseError + " (see --help)"};
        return outcome;
    }

    // An empty value is a mistake (an unset shell variable), never a way to ask for the default.
    const std::function<std::string(const CLI::App*)> emptyValue = [&emptyValue](const CLI::App* command) -> std::string {
        // Looks at the words the parser collected and not at the fields of a, where an empty
        // string could look the same as an option that was never given.
        for (const CLI::Option* option : command->get_options()) {
            if (option->get_expected_max() == 0) continue;  // a flag
            for (const std::string& value : option->results())
                if (value.empty()) return option->get_name();
        }
        // Only the chosen subcommands are searched, as the others received no values.
        for (const CLI::App* sub : command->get_subcommands())
            if (const std::string name = emptyValue(sub); !name.empty()) return name;
        return {};
    };
    if (const std::string name = emptyValue(&app); !name.empty()) {
        outcome = {true, kExitBadInput, name + ": the value is empty; give one, or leave the option out"};
        return outcome;
    }

    // The eeprom command counts as parsed together with its subcommand, so the leaves are tested
    // and not eeprom itself. A run without a leaf has already returned above. A new subcommand
    // needs its own branch here, or a.command stays as the caller left it.
    if (list->parsed()) a.command = Command::List;
    else if (scan->parsed()) a.command = Command::Scan;
    else if (read->parsed()) a.command = Command::Read;
    else if (write->parsed()) a.command = Command::Write;
    else if (xfer->parsed()) a.command = Command::Xfer;
    else if (eepromRead->parsed()) a.command = Command::EepromRead;
    else if (eepromWrite->parsed()) a.command = Command::EepromWrite;
    else if (eepromVerify->parsed()) a.command = Command::EepromVerify;
    else if (gpio->parsed()) a.command = Command::Gpio;
    else if (clock->parsed()) a.command = Command::Clock;
    else if (info->parsed()) a.command = Command::Info;
    return outcome;
}

}  // namespace cli
