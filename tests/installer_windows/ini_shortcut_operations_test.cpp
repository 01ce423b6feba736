#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <unistd.h>

#include "common/failure_reason.h"
#include "common/ini_files.h"
#include "operations_fixture.h"
#include "platform/fault_injection.h"
#include "platform/shortcuts.h"

namespace {

// The system's reason after the line's text: ": " + message + " (code)",
// with a message of its own. Empty when the line does not start with the
// text or carries no such reason.
std::string reasonAfter(const std::string& line, const std::string& text, platform::ErrorCode code) {
    const std::string tail = " (" + std::to_string(code.value()) + ")";
    if (line.rfind(text + ": ", 0) != 0 || line.size() <= text.size() + 2 + tail.size() ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return "";
    return line.substr(text.size() + 2);
}

std::string fileText(const std::string& path) {
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(OperationsTest, IniValuesAndTheirUndo) {
    struct Case {
        const char* label;
        const char* before;
        const char* key;
        const char* value;
        std::string entryKind;
        const char* applied;
    } cases[] = {
        {"new key", "[Paths]\nother=1\n", "root", "/opt/t", "CREATE", "[Paths]\nother=1\nroot=/opt/t\n"},
        {"replaced key", "[Paths]\nroot=/old\n", "root", "/opt/t", "REPLACE", "[Paths]\nroot=/opt/t\n"},
        // A key that is there with an empty value is the user's: replaced,
        // and given back empty.
        {"empty present value is replaced", "[Paths]\nroot=\n", "root", "/opt/t", "REPLACE", "[Paths]\nroot=/opt/t\n"},
        {"missing file", nullptr, "root", "/opt/t", "CREATE", "[Paths]\nroot=/opt/t\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string file = state.root() + "/tool.ini";
        std::filesystem::remove(file);
        if (c.before) std::ofstream(file) << c.before;
        char entry[4096];
        ASSERT_TRUE(
            ops.applyIniChange(file.c_str(), "Paths", c.key, c.value, 1, entry, sizeof entry, &ui, false, nullptr));
        EXPECT_EQ(std::string(entry).substr(0, c.entryKind.size() + 1), c.entryKind + "\t");
        EXPECT_EQ(fileText(file), c.applied);
        ASSERT_TRUE(ops.undoIniChange(entry, &ui));
        EXPECT_EQ(fileText(file), c.before ? c.before : "[Paths]\n");
    }
    EXPECT_EQ(ui.journal->details[0], "Create [Paths]/root in " + state.root() + "/tool.ini");
    EXPECT_EQ(ui.journal->details[1], "Remove [Paths]/root in " + state.root() + "/tool.ini");
    EXPECT_EQ(ui.journal->details[3], "Restore [Paths]/root in " + state.root() + "/tool.ini");
}

// With the installation's record of what it created, the entries say
// whether the file or the section came with it; undoing them in log order
// removes a file the installation brought once nothing of it is left, and
// leaves a file that was there before byte for byte as it was.
TEST_F(OperationsTest, IniFilesAndSectionsAnInstallationCreatedGoWithIt) {
    struct Change {
        const char* section;
        const char* key;
        const char* entryKind;
    };
    struct Case {
        const char* label;
        const char* before;         // null: no file
        std::vector<Change> changes;
        const char* addedLater;     // appended by someone else after the installation
        const char* after;          // null: the file is gone
    } cases[] = {
        {"created file", nullptr,
         {{"Paths", "root", "CREATE_NEWFILE"}, {"Paths", "bin", "CREATE_NEWFILE"}, {"Extra", "x", "CREATE_NEWFILE"}},
         nullptr, nullptr},
        {"existing file, new and existing sections", "top=1\n; note\n\n[Other]\nx=2\n",
         {{"Paths", "root", "CREATE_NEWSECTION"}, {"other", "y", "CREATE"}, {"Paths", "bin", "CREATE_NEWSECTION"}},
         nullptr, "top=1\n; note\n\n[Other]\nx=2\n"},
        {"existing empty section stays", "[Paths]\n", {{"Paths", "root", "CREATE"}}, nullptr, "[Paths]\n"},
        {"a key of the installation set twice", nullptr, {{"Paths", "root", "CREATE_NEWFILE"}, {"Paths", "root", "NONE"}},
         nullptr, nullptr},
        {"created file someone else wrote to", nullptr, {{"Paths", "root", "CREATE_NEWFILE"}}, "user=1\n",
         "[Paths]\nuser=1\n"},
        {"created file with a comment added", nullptr, {{"Paths", "root", "CREATE_NEWFILE"}}, "; mine\n",
         "[Paths]\n; mine\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = state.root() + "/made.ini";
        std::filesystem::remove(file);
        if (c.before) std::ofstream(file) << c.before;
        IniCreations created;
        ops.iniCreations = &created;
        std::vector<std::string> entries;
        for (const Change& change : c.changes) {
            char entry[4096];
            ASSERT_TRUE(ops.applyIniChange(file.c_str(), change.section, change.key, "v", 1, entry, sizeof entry, &ui,
                                           false, nullptr));
            const std::string text = entry;
            EXPECT_EQ(text.substr(0, text.find('\t')), change.entryKind);
            entries.push_back(entry);
        }
        ops.iniCreations = nullptr;  // the uninstallation is a later run
        if (c.addedLater) std::ofstream(file, std::ios::app) << c.addedLater;
        // As the uninstallation does: "NONE" has nothing to undo.
        for (const std::string& entry : entries)
            if (entry != "NONE") {
                ASSERT_TRUE(ops.undoIniChange(entry.c_str(), &ui));
            }
        if (c.after) {
            EXPECT_EQ(fileText(file), c.after);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        EXPECT_FALSE(std::filesystem::exists(file + ".lock"));
    }
}

// An entry reaches the log before its change is made, so a run that ends
// between the two (its write failed, or it was killed) leaves an entry for
// a change that is not there. Its undo changes nothing and says nothing: a
// "Remove" or "Restore" line would tell of a change that never happened.
TEST_F(OperationsTest, AnIniChangeRecordedButNeverMadeIsUndoneWithoutALine) {
    using platform::faults::ScopedFault;
    // The kind of entry the change records, and the file before it (none
    // for the first).
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"CREATE_NEWFILE", nullptr},
        {"CREATE_NEWSECTION", "[Other]\nx=1\n"},
        {"CREATE", "[Paths]\nx=1\n"},
        {"REPLACE", "[Paths]\nroot=/old\n"},
    };
    const std::string file = state.root() + "/never.ini";
    for (const auto& [kind, before] : cases) {
        SCOPED_TRACE(kind);
        std::filesystem::remove(file);
        if (before) std::ofstream(file) << before;
        IniCreations created;
        ops.iniCreations = &created;
        char entry[4096] = "";
        {
            ScopedFault fault(platform::faults::FileWrite | platform::faults::Rename, 1, platform::err::DiskFull);
            EXPECT_FALSE(ops.applyIniChange(file.c_str(), "Paths", "root", "/opt/t", 1, entry, sizeof entry, &ui, false,
                                            nullptr));
        }
        ops.iniCreations = nullptr;
        ASSERT_EQ(std::string(entry).substr(0, kind.size() + 1), kind + "\t");
        ui.journal->details.clear();
        const int listed = errors.count();
        EXPECT_TRUE(ops.undoIniChange(entry, &ui));
        EXPECT_EQ(ui.journal->details, std::vector<std::string>{});
        EXPECT_EQ(errors.count(), listed);
        if (before) {
            EXPECT_EQ(fileText(file), before);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        EXPECT_FALSE(std::filesystem::exists(file + ".lock"));
    }
}

TEST_F(OperationsTest, IniKeysThatWouldReadBackDifferentlyAreRefused) {
    std::string file = state.root() + "/tool.ini";
    std::ofstream(file) << "[S]\na=1\n";
    for (const char* key : {"[S2]", ";note", "a=b", "a\rb", "a\nb", ""}) {
        SCOPED_TRACE(key);
        char entry[512] = "untouched";
        EXPECT_FALSE(ops.applyIniChange(file.c_str(), "S", key, "v", 1, entry, sizeof entry, &ui, false, nullptr));
        EXPECT_STREQ(entry, "untouched");
        EXPECT_EQ(ops.writeIniValue(file.c_str(), "S", key, "v", 1, nullptr), 0);
    }
    EXPECT_EQ(fileText(file), "[S]\na=1\n");
    EXPECT_EQ(errors.count(), 6);
}

TEST_F(OperationsTest, IniFolderAlreadyInTheSectionIsNotWrittenAgain) {
    std::string folder = tempFolder("plugins");
    std::string file = state.root() + "/tool.ini";
    std::ofstream(file) << "[Plugins]\np1=" << folder << "\n";
    char entry[512];
    ASSERT_TRUE(ops.applyIniChange(file.c_str(), "Plugins", "p2", (state.root() + "//plugins/.").c_str(), 1, entry,
                                   sizeof entry, nullptr, true, nullptr));
    EXPECT_STREQ(entry, "NONE");
    EXPECT_EQ(fileText(file), "[Plugins]\np1=" + folder + "\n");
    EXPECT_FALSE(ops.undoIniChange(entry, nullptr));
}

// A key whose long value only begins like the folder names another one:
// the folder is still written (a value cut at its first 510 bytes would
// name the folder itself).
TEST_F(OperationsTest, IniFolderNamedOnlyByTheStartOfALongValueIsStillWritten) {
    const std::string folder = tempFolder("plugins");
    std::string listed = folder + "/";
    while (listed.size() < 510) listed += listed.size() + 2 <= 510 ? "./" : "/";
    listed += "elsewhere";
    const std::string file = state.root() + "/tool.ini";
    std::ofstream(file) << "[Plugins]\np1=" << listed << "\n";
    char entry[4096];
    ASSERT_TRUE(ops.applyIniChange(file.c_str(), "Plugins", "p2", folder.c_str(), 1, entry, sizeof entry, nullptr, true,
                                   nullptr));
    EXPECT_EQ(std::string(entry).rfind("CREATE", 0), 0u) << entry;
    EXPECT_EQ(fileText(file), "[Plugins]\np1=" + listed + "\np2=" + folder + "\n");
}

TEST_F(OperationsTest, WriteIniValueTypes) {
    std::string file = state.root() + "/w.ini";
    EXPECT_EQ(ops.writeIniValue(file.c_str(), "S", "b", "2", 1, nullptr), 1);
    EXPECT_EQ(ops.writeIniValue(file.c_str(), "S", "a", "1", 2, "b"), 1);
    EXPECT_EQ(fileText(file), "[S]\na=1\nb=2\n");
    EXPECT_EQ(ops.writeIniValue(file.c_str(), "S", "b", nullptr, 3, nullptr), 1);
    EXPECT_EQ(ops.writeIniValue(file.c_str(), "S", "c", "3", 9, nullptr), 0);
    EXPECT_EQ(fileText(file), "[S]\na=1\n");
}

TEST_F(OperationsTest, ShortcutsAreDesktopEntriesAndRemovedFromTheirEntry) {
    std::string desktop = tempFolder("Desktop");
    struct Case {
        const char* label;
        int type;
        const char* name;
        const char* target;
        const char* written;
        std::vector<std::string> lines;
    } cases[] = {
        {"shell link",
         2,
         "Tindra.lnk",
         "/opt/tindra/bin/tindra studio",
         "Tindra.desktop",
         {"Type=Application", "Name=Tindra", "Comment=Render", "Exec=\"/opt/tindra/bin/tindra studio\" -scene %%f",
          "Path=/opt/tindra", "Icon=/opt/tindra/t.png"}},
        {"Internet shortcut",
         3,
         "Help.URL",
         "https://example.invalid/help",
         "Help.desktop",
         {"Type=Link", "Name=Help", "URL=https://example.invalid/help"}},
        {"uninstall shortcut",
         4,
         "Uninstall Tindra.lnk",
         nullptr,
         "Uninstall Tindra.desktop",
         {"Exec=\"/opt/tindra/uninstall\" -uninstall=\"/opt/tindra/install.log\" "
          "-uninstallApp=\"Tindra 6 for Studio\"",
          "X-Norda-RunAsAdministrator=true"}},
        {"other name kept", 2, "tool", "/bin/true", "tool", {"Exec=\"/bin/true\" -scene %%f"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = desktop + "/" + c.name;
        char entry[1560];
        ASSERT_TRUE(ops.createShortcut(c.type, path.c_str(), c.target, "Render", "-scene %f", "/opt/tindra",
                                       "/opt/tindra/t.png", entry, sizeof entry, false, &ui));
        std::string written = desktop + "/" + c.written;
        EXPECT_EQ(std::string(entry), "CREATE\t" + written);
        std::string text = fileText(written);
        EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
        for (const auto& line : c.lines) EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
        std::vector<platform::shortcuts::Shortcut> listed;
        ASSERT_EQ(platform::shortcuts::listShortcuts(&listed), 0u);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].path, written);
        ASSERT_TRUE(ops.removeShortcut(entry, &ui));
        EXPECT_FALSE(std::filesystem::exists(written));
        ASSERT_EQ(platform::shortcuts::listShortcuts(&listed), 0u);
        EXPECT_TRUE(listed.empty());
    }
    EXPECT_EQ(ui.journal->details[0], "Create shortcut " + desktop + "/Tindra.desktop");
    EXPECT_EQ(ui.journal->details[1], "Remove shortcut " + desktop + "/Tindra.desktop");
}

// The undo of a launcher says "Remove" only for a file it deleted: one
// that is gone already is forgotten without a line, and another user's
// file at its name in a folder of that user's is theirs, kept and said.
TEST_F(OperationsTest, ALauncherIsRemovedOnlyWhereItIsTheInstallations) {
    if (::geteuid() != 0) GTEST_SKIP() << "puts another user's file at the launcher's name";
    const uid_t nobody = 65534;
    const std::string desktop = tempFolder("Desktop");
    ASSERT_EQ(::chown(desktop.c_str(), nobody, nobody), 0);
    const std::string written = desktop + "/Tool.desktop";
    const struct {
        const char* label;
        bool usersFile;             // else: no file at the name
        const char* detailStart;    // null: no line
    } cases[] = {{"gone already", false, nullptr}, {"another user's file there", true, "Kept shortcut "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        char entry[1560];
        ASSERT_TRUE(ops.createShortcut(2, (desktop + "/Tool.lnk").c_str(), "/bin/true", nullptr, nullptr, nullptr,
                                       nullptr, entry, sizeof entry, false, &ui));
        std::filesystem::remove(written);
        if (c.usersFile) {
            std::ofstream(written) << "the user's own\n";
            ASSERT_EQ(::chown(written.c_str(), nobody, nobody), 0);
        }
        ui.journal->details.clear();
        const int listed = errors.count();
        EXPECT_TRUE(ops.removeShortcut(entry, &ui));
        EXPECT_EQ(errors.count(), listed);
        if (c.detailStart) {
            ASSERT_EQ(ui.journal->details.size(), 1u);
            EXPECT_EQ(ui.journal->details[0].rfind(c.detailStart + written + ": ", 0), 0u) << ui.journal->details[0];
            EXPECT_EQ(fileText(written), "the user's own\n");
        } else {
            EXPECT_EQ(ui.journal->details, std::vector<std::string>{});
        }
        // The store forgets the launcher either way: it is not the
        // installation's any more.
        std::vector<platform::shortcuts::Shortcut> launchers;
        ASSERT_EQ(platform::shortcuts::listShortcuts(&launchers), 0u);
        EXPECT_TRUE(launchers.empty());
        std::filesystem::remove(written);
    }
}

TEST_F(OperationsTest, ShortcutFailuresAndForeignEntries) {
    std::string desktop = tempFolder("Desktop");
    char entry[512] = "";
    EXPECT_FALSE(ops.createShortcut(1, (desktop + "/a").c_str(), "/bin/true", nullptr, nullptr, nullptr, nullptr, entry,
                                    sizeof entry, false, &ui));
    EXPECT_TRUE(ui.journal->details.empty());
    EXPECT_FALSE(ops.createShortcut(2, (desktop + "/missing/a.lnk").c_str(), "/bin/true", nullptr, nullptr, nullptr,
                                    nullptr, entry, sizeof entry, false, &ui));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_NE(reasonAfter(errors.at(0), "FAILED to create shortcut " + desktop + "/missing/a.lnk",
                          platform::err::PathNotFound),
              "")
        << errors.at(0);
    EXPECT_TRUE(ops.removeShortcut(("SOMETHING\t" + desktop + "/x").c_str(), nullptr));
}

// A launcher file has escapes for TAB, CR and LF only: a byte below 0x20
// in any other field the file holds is refused, by the shortcut step with
// the field and the byte named and by the store itself, before anything is
// written or recorded.
TEST_F(OperationsTest, ALauncherFieldWithAControlByteIsRefusedBeforeAnythingIsWritten) {
    const std::string desktop = tempFolder("Desktop");
    struct Case {
        const char* label;
        std::string name, target, description, arguments, folder, icon;
        const char* reason;  // after the shortcut's path
    } cases[] = {
        {"name", "a\x01" "b.lnk", "/bin/true", "", "", "", "", "its name holds the control character 0x01"},
        {"description", "a.lnk", "/bin/true", "x\x1b" "y", "", "", "",
         "its description holds the control character 0x1b (escape)"},
        {"target", "a.lnk", "/bin/x\x08", "", "", "", "", "its target holds the control character 0x08 (backspace)"},
        {"arguments", "a.lnk", "/bin/true", "", "-v\x0b", "", "",
         "its argument list holds the control character 0x0b (vertical tab)"},
        {"working folder", "a.lnk", "/bin/true", "", "", "/opt\x0c", "",
         "its working folder holds the control character 0x0c (form feed)"},
        {"icon", "a.lnk", "/bin/true", "", "", "", "/i\x1f.png", "its icon holds the control character 0x1f"},
    };
    int recorded = 0;
    ops.recordBefore = [&](const std::string&) {
        ++recorded;
        return platform::ErrorCode(platform::err::Success);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = desktop + "/" + c.name;
        char entry[1560] = "";
        ui.journal->details.clear();
        EXPECT_FALSE(ops.createShortcut(2, path.c_str(), c.target.c_str(), c.description.c_str(), c.arguments.c_str(),
                                        c.folder.c_str(), c.icon.c_str(), entry, sizeof entry, false, &ui));
        ASSERT_EQ(ui.journal->details.size(), 1u);
        EXPECT_EQ(ui.journal->details[0],
                  shownText("FAILED to create shortcut " + path) + ": " + c.reason + ", which a launcher file cannot hold");
        platform::shortcuts::Shortcut s;
        s.path = path;
        s.target = c.target;
        s.description = c.description;
        s.arguments = c.arguments;
        s.workingFolder = c.folder;
        s.icon = c.icon;
        std::string written;
        EXPECT_EQ(platform::shortcuts::writeShortcut(s, &written), platform::err::InvalidData);
        EXPECT_TRUE(std::filesystem::is_empty(desktop));
        EXPECT_EQ(recorded, 0);
        std::vector<platform::shortcuts::Shortcut> listed;
        ASSERT_EQ(platform::shortcuts::listShortcuts(&listed), 0u);
        EXPECT_TRUE(listed.empty());
    }
}

TEST_F(OperationsTest, DesktopEntryTextsCannotAddLines) {
    platform::shortcuts::Shortcut s;
    s.path = "/d/a.lnk";
    s.target = "/bin/x\nType=Link";
    s.description = "two\nlines\\";
    std::string text = platform::shortcuts::desktopEntryText(s);
    EXPECT_EQ(text,
              "[Desktop Entry]\nType=Application\nName=a\nComment=two\\nlines\\\\\n"
              "Exec=\"/bin/x\\nType=Link\"\n");
}

// A failed INI or shortcut change says why, like a failed file write: its
// detail line and its error-list line end with the system's message and
// code, whatever the debug level; a file where the INI file's folder
// should be is the one reason said (the system's "not found" would only
// repeat it less clearly).
TEST_F(OperationsTest, FailedIniAndShortcutChangesSayWhy) {
    using platform::faults::ScopedFault;
    namespace err = platform::err;
    const std::string folder = tempFolder("Reasons");
    std::ofstream(folder + "/file") << "a file, not a folder\n";
    const std::string blocked = folder + "/file/app.ini";  // its folder is a file
    const std::string ini = folder + "/app.ini";
    std::ofstream(ini) << "[Paths]\nhome=/old\n";
    char entry[1024] = "";
    char created[1024] = "";
    struct Case {
        const char* label;
        std::function<bool()> change;
        std::string line;  // the failed line before its reason
        platform::ErrorCode code;
        std::string reason = {};  // the whole reason, when it is not the system's
    };
    const std::vector<Case> cases = {
        {"INI value under a file", [&] {
             return ops.applyIniChange(blocked.c_str(), "Paths", "home", "/x", 1, entry, sizeof entry, &ui, false,
                                       nullptr);
         },
         "FAILED to create [Paths]/home in " + blocked, err::PathNotFound,
         "\"" + folder + "/file\" is a file, not a folder"},
        {"INI value not written", [&] {
             ScopedFault fault(platform::faults::FileWrite | platform::faults::Rename, 1, err::AccessDenied);
             return ops.applyIniChange(ini.c_str(), "Paths", "home", "/x", 1, entry, sizeof entry, &ui, false,
                                       nullptr);
         },
         "FAILED to replace [Paths]/home in " + ini, err::AccessDenied},
        {"INI value not taken back", [&] {
             std::strcpy(created, ("CREATE\t" + ini + "\tPaths\tnew\t/x").c_str());
             // The key is there to take back: one that is not is no failure.
             std::ofstream(ini, std::ios::app) << "new=/x\n";
             ScopedFault fault(platform::faults::FileWrite | platform::faults::Rename, 1, err::DiskFull);
             return ops.undoIniChange(created, &ui);
         },
         "FAILED to remove [Paths]/new in " + ini, err::DiskFull},
        {"shortcut not written", [&] {
             ScopedFault fault(platform::faults::FileWrite | platform::faults::Rename, 1, err::AccessDenied);
             return ops.createShortcut(2, (folder + "/a.lnk").c_str(), "/bin/true", nullptr, nullptr, nullptr, nullptr,
                                       entry, sizeof entry, false, &ui);
         },
         "FAILED to create shortcut " + folder + "/a.lnk", err::AccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui.journal->details.clear();
        const int listed = errors.count();
        EXPECT_FALSE(c.change());
        ASSERT_EQ(ui.journal->details.size(), 1u);
        const std::string shown = ui.journal->details[0];
        if (c.reason.empty())
            EXPECT_NE(reasonAfter(shown, c.line, c.code), "") << shown;
        else
            EXPECT_EQ(shown, c.line + ": " + c.reason);
        ASSERT_EQ(errors.count(), listed + 1);
        EXPECT_EQ(std::string(errors.at(listed)), shown);
    }
}
