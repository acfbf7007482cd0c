/*
 * Builds a bash completion script by walking the CLI11 option table. The tool and each nested
 * subcommand become one branch of a shell case statement keyed by the command's path, with the
 * tool itself at the empty path. The branches gather in one string, which is set into a fixed
 * script body. At completion time that script works out the path typed so far, looks up its branch
 * and offers value words, file names, option names or subcommands.
 */
#include "cli/BashCompletion.h"

#include <CLI/CLI.hpp>
#include <cctype>

#include "parts/EepromParts.h"

namespace cli {
namespace {

std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

// What the value of an option completes to: files, a fixed set of words, or nothing to offer.
std::string valueWords(const CLI::Option& option) {
    const std::string type = option.get_type_name();
    // The names come from the parts table itself, so a part added there is offered without a
    // change here.
    if (option.get_name() == "--type") {
        std::vector<std::string> names;
        for (int i = 0; i < eeprom::kTypeCount; ++i) names.push_back(eeprom::PartAt(i)->name);
        return join(names);
    }
    // A choice such as "fast|original": lower-case words between bars.
    bool choice = type.find('|') != std::string::npos;
    // One character other than a lower-case letter or a bar rules a choice out: "fast|original"
    // ends as "fast original", while "FILE" gives nothing. The cast is needed because islower is
    // undefined for negative char values.
    for (const char c : type) choice = choice && (std::islower(static_cast<unsigned char>(c)) || c == '|');
    if (!choice) return {};
    std::string words = type;
    for (char& c : words)
        if (c == '|') c = ' ';
    return words;
}

// Searching backwards from position 0 can match only a prefix, so a type name that goes on after
// FILE counts too.
bool takesFile(const CLI::Option& option) { return option.get_type_name().rfind("FILE", 0) == 0; }

// The lines of one command (the tool, or a subcommand path such as "eeprom read"): its option names, the
// options that take a value, those whose value is a file, the words a value completes to, its subcommands.
void describe(CLI::App& command, const std::string& path, std::string& cases) {
    std::vector<std::string> names, valued, files, subcommands;
    std::string choices;
    for (const CLI::Option* option : command.get_options()) {
        // Positionals have no spelling to offer, and CLI11 keeps options with an empty group out
        // of its help, so both are left out here.
        if (!option->nonpositional() || option->get_group().empty()) continue;
        std::vector<std::string> spellings;
        for (const std::string& s : option->get_snames()) spellings.push_back("-" + s);
        for (const std::string& l : option->get_lnames()) spellings.push_back("--" + l);
        for (const std::string& spelling : spellings) {
            names.push_back(spelling);
            // A maximum of zero values marks a flag: its name is offered, but the word after it is
            // not taken as its value.
            if (option->get_expected_max() == 0) continue;
            valued.push_back(spelling);
            if (takesFile(*option)) files.push_back(spelling);
            if (const std::string words = valueWords(*option); !words.empty())
                choices += "                " + spelling + ") words=\"" + words + "\" ;;\n";
        }
    }
    // Given a filter, CLI11 returns the subcommands that are defined; without one it returns those
    // parsed from a command line.
    for (CLI::App* sub : command.get_subcommands([](CLI::App*) { return true; })) {
        subcommands.push_back(sub->get_name());
        // A subcommand's branch lands ahead of its parent's. The order does not matter, since each
        // pattern is a whole quoted path.
        describe(*sub, path.empty() ? sub->get_name() : path + " " + sub->get_name(), cases);
    }
    cases += "        \"" + path + "\")\n";
    cases += "            options=\"" + join(names) + "\"\n";
    // The outer spaces let the script find a whole word with *" $word "*, even the first or last
    // of the list.
    cases += "            valued=\" " + join(valued) + " \"\n";
    cases += "            files=\" " + join(files) + " \"\n";
    cases += "            subcommands=\"" + join(subcommands) + "\"\n";
    cases += "            case $2 in\n" + choices + "            esac ;;\n";
}

}  // namespace

std::string bashCompletion(CLI::App& app) {
    std::string cases;
    describe(app, "", cases);
    // For "eeprom read --type" and a Tab, the loop extends the path to "eeprom read"; if --type
    // takes a value there, the loop steps over it, so that a value spelled like a subcommand
    // cannot extend the path. The word before the cursor then selects the words to offer.
    return "# bash completion for merivax-cli, made by `merivax-cli --bash-completion` from its own option table.\n"
           "\n"
           "# _merivax_cli_command PATH [OPTION]: sets options, valued, files and subcommands of the command PATH\n"
           "# (\"\", \"scan\", \"eeprom read\"), and words to what OPTION's value completes to.\n"
           "_merivax_cli_command() {\n"
           "    words=\n"
           "    case $1 in\n" +
           cases +
           "    esac\n"
           "}\n"
           "\n"
           "_merivax_cli() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local path= options valued files subcommands words i word\n"
           "    # The subcommands typed so far, skipping the values of options that take one.\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        word=${COMP_WORDS[i]}\n"
           "        _merivax_cli_command \"$path\" \"\"\n"
           "        local global_valued=$valued\n"
           "        _merivax_cli_command \"\" \"\"\n"
           "        if [[ $global_valued == *\" $word \"* || $valued == *\" $word \"* ]]; then ((i++)); continue; fi\n"
           "        _merivax_cli_command \"$path\" \"\"\n"
           "        if [[ \" $subcommands \" == *\" $word \"* ]]; then path=${path:+$path }$word; fi\n"
           "    done\n"
           "    # The command's own options and the tool's, which every subcommand takes too.\n"
           "    _merivax_cli_command \"$path\" \"$prev\"\n"
           "    local o=$options v=$valued f=$files w=$words s=$subcommands\n"
           "    if [[ -n $path ]]; then\n"
           "        _merivax_cli_command \"\" \"$prev\"\n"
           "        o=\"$o ${options/-h --help /}\"; v=\"$v$valued\"; f=\"$f$files\"; w=${w:-$words}\n"
           "    fi\n"
           "    if [[ -n $w ]]; then COMPREPLY=($(compgen -W \"$w\" -- \"$cur\")); return; fi\n"
           "    if [[ $f == *\" $prev \"* ]]; then COMPREPLY=($(compgen -f -- \"$cur\")); return; fi\n"
           "    if [[ $v == *\" $prev \"* ]]; then COMPREPLY=(); return; fi\n"
           "    if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"$o\" -- \"$cur\")); return; fi\n"
           "    COMPREPLY=($(compgen -W \"$s\" -- \"$cur\"))\n"
           "}\n"
           "complete -o filenames -F _merivax_cli merivax-cli\n";
}

}  // namespace cli
