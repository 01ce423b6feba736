// The reference for description authors (docs/description-reference.md)
// names every element, attribute and word the description reader accepts.
// The reader keeps no schema: each part asks the document for the names it
// uses, at the place it uses them, and a few parts match words against a
// table of their own. So the test reads the reader's sources: every name
// given to a lookup of the document (an attribute, a child, a node, a path
// below the root, a global setting, a name compared with an element's or a
// value's) and every word of the reader's word tables must stand in the
// reference's index, and every name of the index must have its entry in
// the reference's body. A name added to the reader without its entry fails
// here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lookups through which the reader asks the description for a name: a
// string given on the same line is a name of the description.
const char* const kLookups[] = {
    "GetAttribute(", "attribute(", "Attribute(", "given(",     "FindNode(",  "FindChild(",
    "FindPath",      "dialogNodeChild(",          "findElements(", "getGlobalSetting(", "documentText(",
    "sameWord(",     "strcasecmp(", "strcmp(",    ".is(",       "nameIs(",    "NordaGroupInstallation/",
};

// The reader's own tables of words: every string in them is a name or a
// value of the description. Each line: a file of the reader, then its
// tables. A table that is renamed or moved fails the test too, so that
// this list follows the reader.
constexpr const char* kTables = R"(installer/core/colour_theme.cpp kThemeColourKeys
installer/core/installer_dialogs.cpp kFieldTypes kElementKinds kControlRoles kSpecial kColourNames
installer/core/installer_theme.cpp kSwitches
installer/core/installer_triggers.cpp kTypes
installer/core/installer_defaults.cpp kSources
installer/core/installer_files.cpp kNamed
installer/core/dialog_manager.cpp kOperationDialogs kActingSpecialDialogs
installer/windows/wini_program_runs.cpp kNames kDetailWords
installer/core/registry_value_source.cpp kRoots)";

// The tables as file and table name.
std::vector<std::pair<std::string, std::string>> readerTables() {
    std::vector<std::pair<std::string, std::string>> tables;
    std::istringstream lines(kTables);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string file;
        words >> file;
        for (std::string table; words >> table;) tables.emplace_back(file, table);
    }
    return tables;
}

// The folders of the reader, and the files in them that read something
// else: the command line, the saved state of an earlier installation, the
// answer file (whose names are those of DefValues) and the predefined
// variables (variable names, not elements).
const char* const kReaderFolders[] = {"installer/core", "installer/windows"};
const std::set<std::string> kOtherReaders = {"command_line.cpp", "installer_saved_previous.cpp",
                                             "installer_answer_file.cpp", "predefined_variables.cpp"};
// Words on a lookup's line that are no names: labels of a refusal message
// ("the name", "the source" of an entry).
const std::set<std::string> kNoNames = {"name", "source"};

bool nameCharacter(char c, bool first) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return !first && ((c >= '0' && c <= '9') || c == '_' || c == '/');
}

// The pieces of a text that stand between a pair of the mark.
std::vector<std::string> between(const std::string& text, char mark) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while ((at = text.find(mark, at)) != std::string::npos) {
        const size_t end = text.find(mark, at + 1);
        if (end == std::string::npos) break;
        pieces.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return pieces;
}

// The string literals of a line that are names or paths of names ("A",
// "A/B", "/A/B"), split into the names.
std::vector<std::string> namesIn(const std::string& line) {
    std::vector<std::string> names;
    for (std::string literal : between(line, '"')) {
        if (!literal.empty() && literal[0] == '/') literal.erase(0, 1);
        if (literal.empty() || !nameCharacter(literal[0], true)) continue;
        if (!std::all_of(literal.begin(), literal.end(), [](char c) { return nameCharacter(c, false); })) continue;
        std::istringstream parts(literal);
        for (std::string part; std::getline(parts, part, '/');)
            if (!part.empty()) names.push_back(part);
    }
    return names;
}

bool beginsTable(const std::string& line, const std::string& table) {
    size_t at = line.find(table);
    while (at != std::string::npos) {
        const size_t after = at + table.size();
        const bool whole = (at == 0 || !nameCharacter(line[at - 1], false)) && after < line.size() &&
                           (line[after] == '[' || line[after] == ' ');
        if (whole && line.find('=', after) != std::string::npos && line.find('[', after) != std::string::npos)
            return true;
        at = line.find(table, at + 1);
    }
    return false;
}

// Every name the reader asks for, with one place where it does.
std::map<std::string, std::string> namesTheReaderAccepts(const fs::path& source, std::set<std::string>& tablesSeen) {
    const std::vector<std::pair<std::string, std::string>> tables = readerTables();
    std::map<std::string, std::string> names;
    for (const char* folder : kReaderFolders) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(source / folder))
            if (entry.path().extension() == ".cpp" && !kOtherReaders.count(entry.path().filename().string()))
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string relative = fs::relative(file, source).string();
            std::istringstream lines(readAll(file));
            bool inTable = false;
            int number = 0;
            for (std::string line; std::getline(lines, line);) {
                ++number;
                const size_t text = line.find_first_not_of(" \t");
                if (text != std::string::npos && line.compare(text, 2, "//") == 0) continue;
                for (const auto& [file, table] : tables) {
                    if (relative == file && beginsTable(line, table)) {
                        inTable = true;
                        tablesSeen.insert(file + " " + table);
                    }
                }
                const bool lookup = std::any_of(std::begin(kLookups), std::end(kLookups), [&](const char* key) {
                    return line.find(key) != std::string::npos;
                });
                if (inTable || lookup) {
                    for (const std::string& name : namesIn(line))
                        if (!kNoNames.count(name)) names.emplace(name, relative + ":" + std::to_string(number));
                }
                if (inTable && line.find("};") != std::string::npos) inTable = false;
            }
        }
    }
    return names;
}

// The words of a text's headings: an entry of the body is a heading or a
// table's row.
std::set<std::string> headingWords(const std::string& text) {
    std::set<std::string> words;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#", 0) != 0) continue;
        std::istringstream parts(line);
        for (std::string word; parts >> word;) words.insert(word);
    }
    return words;
}

// The names in backquotes of a text.
std::set<std::string> quotedNames(const std::string& text) {
    const std::vector<std::string> pieces = between(text, '`');
    return std::set<std::string>(pieces.begin(), pieces.end());
}

TEST(DescriptionReference, NamesEveryNameTheReaderAccepts) {
    const fs::path source = NORDA_SOURCE_DIR;
    const std::string reference = readAll(source / "docs/description-reference.md");
    ASSERT_FALSE(reference.empty()) << "docs/description-reference.md is missing";
    const size_t indexAt = reference.find("\n## Index\n");
    ASSERT_NE(indexAt, std::string::npos) << "the reference has no index";
    const size_t bodyAt = reference.find("\n## ", indexAt + 1);
    ASSERT_NE(bodyAt, std::string::npos) << "the reference has nothing after its index";
    const std::set<std::string> index = quotedNames(reference.substr(indexAt, bodyAt - indexAt));
    std::set<std::string> body = quotedNames(reference.substr(bodyAt));
    for (const std::string& word : headingWords(reference.substr(bodyAt))) body.insert(word);

    std::set<std::string> tablesSeen;
    const std::map<std::string, std::string> accepted = namesTheReaderAccepts(source, tablesSeen);
    for (const auto& [file, table] : readerTables())
        EXPECT_TRUE(tablesSeen.count(file + " " + table))
            << "the reader's table " << table << " is no longer in " << file << ": name its new place in this test";
    // The scan finds the reader's names at all: a change of the reader's
    // style that hid them from it would pass everything below.
    EXPECT_GT(accepted.size(), 300u);
    for (const auto& [name, where] : accepted) {
        EXPECT_TRUE(index.count(name)) << "`" << name << "` (read at " << where
                                       << ") is not in the index of docs/description-reference.md";
    }
    for (const std::string& name : index)
        EXPECT_TRUE(body.count(name)) << "`" << name << "` of the index has no entry in the reference";
}

}  // namespace
