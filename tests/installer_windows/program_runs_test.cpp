/*
 * Runs the action lists of an installer description against real files and checks what each action
 * did. The tests build a small XML text, load it into an ActionWini, call runFiles with the tag of
 * the lists to run, and then look at three things: the variable named by ResultVariable, the
 * logged lines and the files on disk. Variables that an action's text uses have to be set before
 * runFiles, because the text is expanded during the run. An action's failure shows in its variable
 * and its log line, while runFiles itself mostly still returns 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "action_test_support.h"

namespace {

using action_test::ActionWini;
using action_test::writeFile;
namespace fs = std::filesystem;

// The cast matters: std::toupper is undefined for a negative value, which a plain char gives for
// bytes above 127, and a temporary path may hold such bytes.
std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The children go into a single <Run> list directly under the root, so a test that uses this has
// to call runFiles with "Run".
std::string list(const std::string& children) { return "<Setup><Run>" + children + "</Run></Setup>"; }

TEST(ProgramRuns, ListLookupAndConditions) {
    TempState state;
    ActionWini wini;
    // Three lists, each with a variable of its own to show whether it ran: A sits under a
    // condition that does not hold, B is one level deeper than the root's children, and C has its
    // tag in lower case.
    wini.load("<Setup><Run Condition='0'><ChangeOwner ResultVariable='A'>x</ChangeOwner></Run>"
              "<Outer><Run><ChangeOwner ResultVariable='B'>x</ChangeOwner></Run></Outer>"
              "<run><ChangeOwner ResultVariable='C'>x</ChangeOwner></run></Setup>");
    // No tag at all is an error (-1), while a tag that no list carries, further down, is only a
    // warning and gives 0.
    EXPECT_EQ(wini.runFiles(nullptr, nullptr), -1);
    EXPECT_EQ(wini.runFiles(nullptr, "Run"), 0);
    // A variable that was never set reads back as its own name in brackets, so "[A]" shows that
    // the action did not run.
    EXPECT_EQ(wini.variable("A"), "[A]");
    EXPECT_EQ(wini.variable("B"), "1");  // ChangeOwner's -1, as its absolute value
    EXPECT_EQ(wini.variable("C"), "[C]");  // the tag is compared with its case
    EXPECT_TRUE(wini.logged("Running Files for installation tag: <Run>"));
    EXPECT_EQ(wini.runFiles(nullptr, "Missing"), 0);
    EXPECT_TRUE(wini.logged("WARNING: No <Missing> tag found in installation."));
}

TEST(ProgramRuns, DetailsAndUnknownActions) {
    TempState state;
    ActionWini wini;
    // Details is split at the semicolons. This one holds two flags that contradict each other, an
    // empty piece and an unknown flag; the list still runs to its end and returns 0.
    wini.load(list("<Bogus>x</Bogus>"
                   "<ChangeOwner Details='Lowercase;Uppercase;;Shiny'>x</ChangeOwner>"
                   "<RemoveFile ResultVariable='R'></RemoveFile>")
                  .c_str());
    // Set beforehand so that the check at the end shows that a skipped action leaves its variable
    // alone, neither clearing it nor storing a result.
    wini.variables.setValue("R", "untouched");
    EXPECT_EQ(wini.runFiles(nullptr, "Run"), 0);
    EXPECT_TRUE(wini.logged("WARNING: Unknown action (skipped): Bogus"));
    EXPECT_TRUE(wini.logged("WARNING: Unrecognized details flag (Shiny) for tag ChangeOwner"));
    EXPECT_TRUE(wini.logged(
        "WARNING: Encountered Details attribute containing both Lowercase and Uppercase (tag: Run, child: ChangeOwner)!"));
    EXPECT_EQ(wini.variable("R"), "untouched");  // no text: skipped
}

TEST(ProgramRuns, RemoveFileTable) {
    TempState state;
    const std::string dir = state.root() + "/sandbox";
    writeFile(dir + "/gone.txt", "x");
    writeFile(dir + "/Case.TXT", "x");
    struct Case {
        std::string text;
        const char* details;
        std::string result;
        std::string log;
        bool exists;  // the path checked afterwards
        // Empty where there is no path to look at; `exists` is not used then.
        std::string check;
    };
    // A file that is already missing counts as success (0) with a warning; a folder, a relative
    // path, the root and an unexpanded variable give 1. Uppercase changes the whole path, folders
    // included, so Case.TXT stays where it is. In the last row the outer spaces go, and the two
    // backslashes and the double slash each become one slash, which leaves dir/sub/x.txt.
    const Case cases[] = {
        {dir + "/gone.txt", "", "0", "Additionally removed file : \"" + dir + "/gone.txt\"", false, dir + "/gone.txt"},
        {dir + "/missing.txt", "", "0", "WARNING: Tried to remove a file that doesn't exist \"" + dir + "/missing.txt\".",
         false, dir + "/missing.txt"},
        {dir + "/case.txt", "Uppercase", "0", "doesn't exist \"" + upper(dir + "/case.txt") + "\"", true,
         dir + "/Case.TXT"},
        {dir, "", "1", "ERROR: Remove file could not remove file \"" + dir + "\"!", true, dir},
        {"relative.txt", "", "1", "ERROR: Refusing to remove file \"relative.txt\": the path is relative", false, ""},
        {"/", "", "1", "ERROR: Refusing to remove file \"/\": the path is the root", false, ""},
        {"[UNSET]/x", "", "1", "ERROR: Refusing to remove file \"[UNSET]/x\": the path holds an unexpanded variable",
         false, ""},
        {"  " + dir + "\\\\sub//x.txt  ", "", "0", "doesn't exist \"" + dir + "/sub/x.txt\"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new object for each row, so that neither R nor a log line left by an earlier row can
        // satisfy this one.
        ActionWini wini;
        wini.load(list("<RemoveFile ResultVariable='R' Details='" + std::string(c.details) + "'>" + c.text +
                       "</RemoveFile>")
                      .c_str());
        EXPECT_EQ(wini.runFiles(nullptr, "Run"), 0);
        EXPECT_EQ(wini.variable("R"), c.result);
        // The expected text may be just a part of the logged line, as in the rows that begin with
        // "doesn't exist".
        EXPECT_TRUE(wini.logged(c.log)) << wini.console.lines.back();
        if (!c.check.empty()) {
            EXPECT_EQ(fs::exists(c.check), c.exists);
        }
    }
}

TEST(ProgramRuns, RemoveDirNeverLeavesTheFolderThroughALink) {
    TempState state;
    const std::string dir = state.root() + "/sandbox";
    const std::string outside = state.root() + "/outside";
    writeFile(outside + "/keep.txt", "keep");
    // Both passes expect the same outcome: without Recursive, too, the subfolder and its dot file
    // have to go. The passes share one sandbox, so each must leave it ready for the next.
    for (const char* details : {"", "Recursive"}) {
        SCOPED_TRACE(details);
        writeFile(dir + "/app/a.txt", "a");
        writeFile(dir + "/app/sub/.hidden", "b");
        fs::create_directories(dir + "/app/empty");
        // Two links to the same outside folder: one lies within the folder to remove and goes with
        // it, the other is itself the path given to RemoveDir. In both cases keep.txt behind the
        // link has to survive.
        fs::create_directory_symlink(outside, dir + "/app/link");
        fs::create_directory_symlink(outside, dir + "/alias");
        ActionWini wini;
        // Four removals in one list: the folder, the link, a missing folder and an unexpanded
        // variable. The second and the fourth fail with 1, yet the actions after them run and
        // runFiles still returns 0.
        wini.load(list("<RemoveDir ResultVariable='R' Details='" + std::string(details) + "'>" + dir +
                       "/app</RemoveDir><RemoveDir ResultVariable='L'>" + dir + "/alias</RemoveDir>"
                       "<RemoveDir ResultVariable='M'>" + dir + "/nothing</RemoveDir>"
                       "<RemoveDir ResultVariable='E'>[NOPE]</RemoveDir>")
                      .c_str());
        EXPECT_EQ(wini.runFiles(nullptr, "Run"), 0);
        EXPECT_EQ(wini.variable("R"), "0");
        EXPECT_TRUE(wini.logged("Additionally removed dir : \"" + dir + "/app\""));
        EXPECT_FALSE(fs::exists(dir + "/app"));
        EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
        // A folder that is itself a link is not walked.
        EXPECT_EQ(wini.variable("L"), "1");
        EXPECT_TRUE(wini.logged("ERROR: Remove dir could not remove directories \"" + dir + "/alias\"!"));
        EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
        EXPECT_EQ(wini.variable("M"), "0");
        EXPECT_TRUE(wini.logged("WARNING: Tried to remove a directory that doesn't exist \"" + dir + "/nothing\"."));
        EXPECT_EQ(wini.variable("E"), "1");
        EXPECT_TRUE(wini.logged("ERROR: Refusing to remove directory \"[NOPE]\""));
        // The refused link is still there. Left in place, it would make create_directory_symlink
        // throw in the second pass, because the name would be taken.
        fs::remove(dir + "/alias");
        // Only empty folders: nothing counted, the folder is gone all the same.
        fs::create_directories(dir + "/bare/a/b");
        // A second object, so that the "0" in R comes from this removal and not from the one
        // above.
        ActionWini bare;
        bare.load(list("<RemoveDir ResultVariable='R' Details='" + std::string(details) + "'>" + dir +
                       "/bare</RemoveDir>")
                      .c_str());
        bare.runFiles(nullptr, "Run");
        EXPECT_EQ(bare.variable("R"), "0");
        EXPECT_TRUE(bare.logged("Additionally removed dir : \"" + dir + "/bare\""));
        EXPECT_FALSE(fs::exists(dir + "/bare"));
    }
}

TEST(ProgramRuns, CopyFileAndCreateFile) {
    TempState state;
    const std::string dir = state.root() + "/sandbox";
    writeFile(dir + "/from.txt", "data");
    ActionWini wini;
    // A has no Dest, B has a double slash in it, and C points into a folder that does not exist
    // and is not created for it. D lacks Dest as well, and E has a mode that is not a number.
    wini.load(list("<CopyFile ResultVariable='A'>" + dir + "/from.txt</CopyFile>"
                   "<CopyFile ResultVariable='B' Dest='" + dir + "//to.txt'>" + dir + "/from.txt</CopyFile>"
                   "<CopyFile ResultVariable='C' Dest='" + dir + "/no/such/dir/to.txt'>" + dir + "/from.txt</CopyFile>"
                   "<CreateFile ResultVariable='D'>alias</CreateFile>"
                   "<CreateFile ResultVariable='E' Dest='" + dir + "/made' FileMod='rw'>alias</CreateFile>")
                  .c_str());
    EXPECT_EQ(wini.runFiles(nullptr, "Run"), 1);  // the CreateFile error reaches the caller
    EXPECT_EQ(wini.variable("A"), "1");
    EXPECT_TRUE(wini.logged("ERROR: Copy file without Dest attribute!"));
    EXPECT_EQ(wini.variable("B"), "0");
    // Dest was written with "//to.txt"; the path is logged, and used, with a single slash.
    EXPECT_TRUE(wini.logged("Additional copy : \"" + dir + "/to.txt\""));
    EXPECT_EQ(wini_test::readText(dir + "/to.txt"), "data");
    EXPECT_EQ(wini.variable("C"), "1");
    EXPECT_TRUE(wini.logged("ERROR: Additional copy FAILED : \"" + dir + "/no/such/dir/to.txt\""));
    // CreateFile without Dest logs an error but stores 0, whereas CopyFile stores 1 for the same
    // gap. The log line is what tells this case.
    EXPECT_EQ(wini.variable("D"), "0");
    EXPECT_TRUE(wini.logged("ERROR: Create file without Dest attribute (alias: \"alias\")!"));
    EXPECT_TRUE(wini.logged("WARNING: Failed to parse file modification - provided string: rw"));
    EXPECT_EQ(wini.variable("E"), "1");
}

TEST(ProgramRuns, FileModeNotation) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t mode;
    };
    // The prefix decides the base, as in C: 0644 and 0x1A4 both give 420, while a plain 644 is
    // decimal and so is not the permission set rw-r--r--. Text with anything left over fails as a
    // whole: "12x" is not read as 12.
    const Case cases[] = {{"644", true, 644}, {"0644", true, 0644}, {"0x1A4", true, 0x1A4},
                          {"rw", false, 0},   {"", false, 0},       {"12x", false, 0}};
    for (const Case& c : cases) {
        uint32_t mode = 0;
        EXPECT_EQ(Wini::parseFileMode(c.text, mode), c.ok) << c.text;
        // The mode is compared only after success; what a failed parse leaves in it is no part of
        // the rule.
        if (c.ok) {
            EXPECT_EQ(mode, c.mode) << c.text;
        }
    }
}

TEST(ProgramRuns, ProgramsRunFromArgumentVectors) {
    TempState state;
    const std::string dir = state.root() + "/sandbox";
    fs::create_directories(dir);
    // The script writes down what it was given, so the file shows the arguments, the working
    // folder and the environment as the program saw them. Its exit code 3 has to come back in the
    // result variable.
    writeFile(dir + "/script.sh", "#!/bin/sh\necho \"$1|$2|$PWD|$FOO\" > \"$OUT\"\nexit 3\n");
    fs::permissions(dir + "/script.sh", fs::perms::owner_all);
    ActionWini wini;
    // The blank inside the value tests the order of the steps: the quotes around [WORD] must still
    // hold after expansion, so that "a b" arrives as one argument.
    wini.variables.setValue("WORD", "a b");
    // The arguments of A become `a b` and `;x`. With no shell in between, the semicolon is plain
    // text and does not start a second command. In C the wrong pipes, the bad number and the
    // unknown child are only warned about, and the program runs all the same.
    wini.load(list("<RunProgram Wait='1' ResultVariable='A' Arguments='\"[WORD]\" ;x' WorkDir='" + dir + "'>" + dir +
                   "/script.sh</RunProgram>"
                   "<RunProgram Wait='1' ResultVariable='B' Details='LessDebug'>" + dir + "/none.sh</RunProgram>"
                   "<RunProgramEx Wait='1' ResultVariable='C'><FileName>" + dir + "/script.sh</FileName>"
                   "<Argument>one</Argument><Argument>two</Argument>"
                   "<Environment Name='FOO'>bar</Environment>"
                   "<Environment Name='OUT'>" + dir + "/ex.out</Environment>"
                   "<Environment Name='[UNSET]'>x</Environment>"
                   "<Pipe Type='stdout' Dest='void'/><Pipe Type='bogus'/><Pipe/>"
                   "<Pipe Type='stderr' Dest='socket'>x</Pipe>"
                   "<SystemErrorHandling>0x8003</SystemErrorHandling><SystemErrorHandling>zz</SystemErrorHandling>"
                   "<Strange/></RunProgramEx>"
                   "<RunProgramEx ResultVariable='D'><FileName>[UNSET]/x</FileName></RunProgramEx>")
                  .c_str());
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::environment::set("OUT", (dir + "/plain.out").c_str());
    // The first script finds OUT in the environment inherited from the test; the second gets an
    // OUT of its own from its Environment child, so the two write to different files.
    EXPECT_EQ(wini.runFiles(nullptr, "Run"), 0);
    (void)platform::environment::set("OUT", nullptr);
    EXPECT_EQ(wini.variable("A"), "3");
    // FOO is not set for this program, hence nothing after the last bar.
    EXPECT_EQ(wini_test::readText(dir + "/plain.out"), "a b|;x|" + dir + "|\n");
    EXPECT_TRUE(wini.logged("ERROR: RunProgram was NOT started: (3 | "));
    EXPECT_TRUE(wini.logged(dir + "/script.sh \"a b\" ;x\""));
    // 2 is the system's code for a file that does not exist.
    EXPECT_EQ(wini.variable("B"), "2");
    EXPECT_TRUE(wini.logged("ERROR: RunProgram was NOT started: (2)"));
    EXPECT_EQ(wini.variable("C"), "3");
    // Without a working folder of its own the program runs in the test's current one.
    EXPECT_EQ(wini_test::readText(dir + "/ex.out"), "one|two|" + fs::current_path().string() + "|bar\n");
    EXPECT_TRUE(wini.logged("WARNING: [RunProgramEx] "));
    EXPECT_TRUE(wini.logged("Could not expand environment variable name: [UNSET]"));
    EXPECT_TRUE(wini.logged("Unknown pipe type bogus"));
    EXPECT_TRUE(wini.logged("Pipes require \"Type\" attribute"));
    EXPECT_TRUE(wini.logged("Specified pipe destination is not supported: socket"));
    EXPECT_TRUE(wini.logged("WARNING: SystemErrorHandling data must be a number"));
    EXPECT_TRUE(wini.logged("WARNING: Unrecognized child tag in RunProgramEx encountered (Strange)"));
    EXPECT_TRUE(wini.logged(dir + "/script.sh one two\""));
    // Not an exit code, unlike the 3 in A and C: the file name could not be expanded, so no
    // program was started.
    EXPECT_EQ(wini.variable("D"), "3");
    EXPECT_TRUE(wini.logged("ERROR: Failed to extract extended run program params: "));
    EXPECT_TRUE(wini.logged("Could not expand the FileName tag data (missing variables?)"));
}

TEST(ProgramRuns, OpenUrlKeepsItsSlashesAndOverlongTextIsAnError) {
    TempState state;
    wini_test::FakeOpener opener(state.root());
    ActionWini wini;
    // The text "/tmp/[LONG]" has 11 characters as written and 2005 once expanded, so only a length
    // check made after expansion can catch it.
    wini.variables.setValue("LONG", std::string(2000, 'a').c_str());
    wini.load(list("<OpenURL ResultVariable='U'>https://example.org//a/b</OpenURL>"
                   "<RemoveFile ResultVariable='L'>/tmp/[LONG]</RemoveFile>")
                  .c_str());
    EXPECT_EQ(wini.runFiles(nullptr, "Run"), 0);
    EXPECT_EQ(wini.variable("U"), "0");
    EXPECT_TRUE(wini.logged("URL was opened: (0) \"https://example.org//a/b\""));
    // The double slash reaches the opener unchanged, although the paths of file actions have
    // theirs reduced to one.
    EXPECT_EQ(opener.opened(1), "https://example.org//a/b\n");
    EXPECT_EQ(wini.variable("L"), "1");
    EXPECT_TRUE(wini.logged("ERROR: The text of RemoveFile is too long after expansion"));
}

}  // namespace

namespace {

// Lists of one tag nested in each other (deep enough that scanning the
// document for each list's children would show): every list whose
// condition holds runs its actions, and each nested list is also met once
// as an (unknown) action of its parent.
TEST(ProgramRuns, NestedListsAllRun) {
    TempState state;
    ActionWini wini;
    std::string text = "<Setup>";
    const int depth = 200;
    // Each round leaves its outer <Run> open, so the next one nests inside it; the loop after
    // "Last" closes all 200. The inner list with Condition='0' is closed at once and must never
    // run.
    for (int i = 0; i < depth; ++i)
        text += "<Run><ChangeOwner ResultVariable='A" + std::to_string(i) + "'>x</ChangeOwner><Run Condition='0'>" +
                "<ChangeOwner ResultVariable='Off" + std::to_string(i) + "'>x</ChangeOwner></Run>";
    text += "<ChangeOwner ResultVariable='Last'>x</ChangeOwner>";
    for (int i = 0; i < depth; ++i) text += "</Run>";
    text += "</Setup>";
    wini.load(text.c_str());
    EXPECT_EQ(wini.runFiles(nullptr, "Run"), 0);
    for (int i = 0; i < depth; ++i) {
        const std::string number = std::to_string(i);
        EXPECT_EQ(wini.variable(std::string("A").append(number).c_str()), "1") << i;
        EXPECT_EQ(wini.variable(std::string("Off").append(number).c_str()), std::string("[Off").append(number) + "]") << i;
    }
    EXPECT_EQ(wini.variable("Last"), "1");
    int unknown = 0;
    for (const std::string& line : wini.console.lines)
        if (line.find("WARNING: Unknown action (skipped): Run") != std::string::npos) ++unknown;
    // The outermost list is a child of <Setup> and not of another list, so 200 levels give 199
    // lines. The lists whose condition does not hold add none; if they did, there would be 399.
    EXPECT_EQ(unknown, depth - 1);
}

}  // namespace

namespace {

// A front end that keeps the notice lines apart from the detail lines: the
// lines a quiet run prints too.
class NoticeUI : public RecordingUI {
public:
    std::vector<std::string> notices;
    // A null text is kept as an empty line, since a std::string cannot be built from null; it
    // still counts as a notice.
    void addNotice(const char* text) override { notices.push_back(text ? text : ""); }
};

}  // namespace

// A failed action ends that action only, and says so in one notice line
// that names what failed and why (the debug log is not where a person who
// started the run reads). An action that succeeds says nothing there.
TEST(ProgramRuns, EachFailedActionSaysOneLineWithItsReason) {
    TempState state;
    const std::string dir = state.root() + "/sandbox";
    writeFile(dir + "/keep.txt", "x");
    // Longer than the 4095 bytes allowed for Arguments, which the expected line quotes together
    // with the 5000.
    const std::string tooLong(5000, 'a');
    struct Case {
        const char* label;
        std::string action;
        std::string line;  // the notice line expected (its start where it ends with ": "), or empty for none
    } cases[] = {
        {"program that cannot be started", "<RunProgram Wait='1'>" + dir + "/missing</RunProgram>",
         "FAILED to start " + dir + "/missing: The file could not be found (2)"},
        {"program not waited for", "<RunProgram>" + dir + "/missing</RunProgram>",
         "FAILED to start " + dir + "/missing: The file could not be found (2)"},
        {"program ending with code 3", "<RunProgram Wait='1' Arguments='-c \"exit 3\"'>/bin/sh</RunProgram>",
         "FAILED to run /bin/sh: it ended with exit code 3"},
        {"program that ends well", "<RunProgram Wait='1' Arguments='-c true'>/bin/sh</RunProgram>", ""},
        {"extended program whose file cannot be expanded",
         "<RunProgramEx Wait='1'><FileName>[UNSET_TOOL]</FileName></RunProgramEx>",
         "FAILED to start RunProgramEx: Could not expand the FileName tag data (missing variables?)"},
        {"arguments too long", "<RunProgram Arguments='" + tooLong + "'>/bin/true</RunProgram>",
         "FAILED to run the RunProgram action of <Run>: its Arguments is too long after expansion (5000 bytes, at "
         "most 4095)"},
        {"copy without Dest", "<CopyFile>" + dir + "/keep.txt</CopyFile>",
         "FAILED to copy " + dir + "/keep.txt: the action has no Dest attribute"},
        {"copy of a missing file", "<CopyFile Dest='" + dir + "/copy.txt'>" + dir + "/none.txt</CopyFile>",
         "FAILED to copy " + dir + "/none.txt to " + dir + "/copy.txt: The file could not be found (2)"},
        {"copy that works", "<CopyFile Dest='" + dir + "/copy.txt'>" + dir + "/keep.txt</CopyFile>", ""},
        {"removal of a relative path", "<RemoveFile>rel/x.txt</RemoveFile>",
         "FAILED to remove rel/x.txt: the path is relative"},
        {"removal of the root folder", "<RemoveDir>/</RemoveDir>", "FAILED to remove the folder /: the path is the root"},
        {"removal of a missing file (a warning)", "<RemoveFile>" + dir + "/none.txt</RemoveFile>", ""},
        {"file from an alias without Dest", "<CreateFile>conf</CreateFile>",
         "FAILED to create a file from conf: the action has no Dest attribute"},
        {"registry value in no known place",
         "<Registry><AddValue Place='HKLM' Path='Software\\Norda\\Nowhere' Value='V'>1</AddValue></Registry>",
         "FAILED to write registry value HKLM\\Software\\Norda\\Nowhere\\V"},
        {"registry key in no known place", "<Registry><AddKey Place='HKLM' Path='Software\\Norda\\Nowhere'/></Registry>",
         "FAILED to write registry key HKLM\\Software\\Norda\\Nowhere"},
    };
    // The folder is shared by all cases, but the description and the front end are new for each,
    // so a line counted below belongs to this case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ActionWini wini;
        wini.load(list(c.action).c_str());
        NoticeUI ui;
        (void)wini.runFiles(&ui, "Run");  // the result is CreateFile's business, tested above
        // A notice, or (a registry write that failed) a line of the run's errors.
        std::vector<std::string> said = ui.notices;
        // The list of errors may be null, which the condition treats as no lines.
        for (int i = 0; wini.getErrorList() && i < wini.getErrorList()->count(); ++i)
            said.push_back(wini.getErrorList()->at(i));
        if (c.line.empty()) {
            // The message is built only when the check fails, and then there is a first line to
            // show.
            EXPECT_TRUE(said.empty()) << said.front();
            continue;
        }
        // An ASSERT, because the checks below read the first line; a wrong count ends the whole
        // test, with the remaining cases not run.
        ASSERT_EQ(said.size(), 1u) << (said.empty() ? "no line" : said.back());
        EXPECT_EQ(said[0].substr(0, c.line.size()), c.line);
        // For "FAILED to remove rel/x.txt: the path is relative" the colon is at 26, so the reason
        // starts at 28 and the line, 48 long, has to reach past that.
        EXPECT_GT(said[0].size(), said[0].find(": ") + 2) << "a reason follows";
    }
}
