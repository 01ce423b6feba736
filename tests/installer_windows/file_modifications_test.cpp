/*
 * Applies text modifications to files through ActionWini, undoes them from the record the apply
 * left, and compares the files' whole content. A modification source lists pairs of blocks: a
 * count with that many anchor lines, then a count with that many lines to insert after the anchor.
 * A successful apply fills the caller's buffer with a tab-separated ADDAFTER record, which holds
 * the target and source paths but not the inserted lines, so the tests keep the source in place
 * until the undo. The later tests cover refused input, a failed rewrite and the modifyFiles step,
 * which takes the same work from an XML description.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "action_test_support.h"
#include "installer/core/file_modification.h"
#include "platform/fault_injection.h"

namespace {

using action_test::ActionWini;
using action_test::writeFile;
using wini_test::readText;

// A null target and a null applied go together and select the long-line text that the test body
// builds.
struct Case {
    const char* name;
    const char* target;
    const char* source;
    const char* applied;  // the target after the modification
    // The expected return value, which also decides the expected error count, the detail's ending
    // and whether the undo half runs. An anchor that is not found counts as success; a malformed
    // source does not.
    bool ok;
    const char* detail;   // the detail line's start
};

// In the multi-line row the source 2, a, b, 2, 1, 2 reads as two anchor lines, a and b, and two
// inserted lines, 1 and 2, so x a b y becomes x a b 1 2 y. A zero anchor count has no anchor lines
// at all, and the text goes to the top.
TEST(FileModifications, ApplyAndUndoTable) {
    // Inserted lines take the target's line ending, whichever one the source uses. The truncated
    // row starts with a complete pair, yet its target must stay as it was: a bad later pair voids
    // the good one before it.
    const Case cases[] = {
        {"one anchor", "a\nb\nc\n", "1\nb\n1\nNEW\n", "a\nb\nNEW\nc\n", true, "Modifying "},
        {"crlf kept", "a\r\nb\r\nc\r\n", "1\nb\n1\nNEW\n", "a\r\nb\r\nNEW\r\nc\r\n", true, "Modifying "},
        {"source in crlf", "a\nb\n", "1\r\nb\r\n1\r\nNEW\r\n", "a\nb\nNEW\n", true, "Modifying "},
        {"last line gains a break", "a\nb", "1\nb\n1\nX\n", "a\nb\nX\n", true, "Modifying "},
        {"zero anchor inserts at start", "a\nb\n", "0\n1\nTOP\n", "TOP\na\nb\n", true, "Modifying "},
        {"twice: first occurrence only", "k\nx\nk\n", "1\nk\n1\nI\n", "k\nI\nx\nk\n", true, "Modifying "},
        {"two pairs in order", "a\nb\nc\nd\n", "1\nb\n1\nB2\n1\nd\n1\nD2\n", "a\nb\nB2\nc\nd\nD2\n", true,
         "Modifying "},
        {"multi-line anchor", "x\na\nb\ny\n", "2\na\nb\n2\n1\n2\n", "x\na\nb\n1\n2\ny\n", true, "Modifying "},
        {"anchor missing", "a\nb\n", "1\nzzz\n1\nNEW\n", "a\nb\n", true, "Missing modification source "},
        {"long line kept whole", nullptr, "1\nb\n1\nNEW\n", nullptr, true, "Modifying "},
        {"truncated source", "a\nb\n", "1\nb\n1\nNEW\n1\nb\n", "a\nb\n", false, "ERROR modifying "},
        {"empty source", "a\nb\n", "\n\n", "a\nb\n", false, "ERROR modifying "},
        {"count line not a number", "a\nb\n", "x\nb\n1\nNEW\n", "a\nb\n", false, "ERROR modifying "},
    };
    // With 5000 characters the line is longer than the 4096-byte buffers used here, so handling
    // that cut or split lines at such a size would change the compared text.
    const std::string longLine(5000, 'q');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempState state;
        const std::string target = state.root() + "/sandbox/target.conf";
        const std::string source = state.root() + "/sandbox/mod.txt";
        const std::string original = c.target ? c.target : longLine + "\nb\n";
        const std::string applied = c.applied ? c.applied : longLine + "\nb\nNEW\n";
        writeFile(target, original);
        writeFile(source, c.source);
        ActionWini wini;
        wini_test::AliveUI ui;
        char entry[4096];
        EXPECT_EQ(wini.applyFileModification(target.c_str(), source.c_str(), 1, entry, sizeof entry, &ui), c.ok);
        EXPECT_EQ(readText(target), applied);
        // This has to stop the test, because back() on an empty vector is undefined.
        ASSERT_FALSE(ui.journal->details.empty());
        // A failure says why: each failing case here has a bad source.
        EXPECT_EQ(ui.journal->details.back(),
                  c.detail + target + (c.ok ? "" : ": the modification source cannot be read or is malformed"));
        EXPECT_EQ(wini.getErrorList()->count(), c.ok ? 0 : 1);
        if (!c.ok) {
            // A failed apply leaves an empty record, so there is nothing to hand to the undo.
            EXPECT_STREQ(entry, "");
            continue;
        }
        EXPECT_EQ(std::string(entry), "ADDAFTER\t" + target + "\t" + source);
        // The row with the missing anchor comes here too: its record names a change that was not
        // made, and the undo must still succeed and leave the file alone.
        EXPECT_TRUE(wini.undoFileModification(entry, &ui));
        // The undo does not restore a missing final line break. The target "a\nb" becomes
        // "a\nb\nX\n" and comes back as "a\nb\n".
        EXPECT_EQ(readText(target), c.target ? std::string(c.target).append(
                                                   std::string(c.target).back() == '\n' ? "" : "\n")
                                             : original);
    }
}

// The anchor b is still in the target, but the line after it is EDITED and not the NEW that the
// source names. The undo then removes nothing and still reports success.
TEST(FileModifications, UndoKeepsEditedLinesAndOtherCommandsDoNothing) {
    TempState state;
    const std::string target = state.root() + "/t.conf";
    const std::string source = state.root() + "/m.txt";
    writeFile(target, "a\nb\nEDITED\nc\n");
    writeFile(source, "1\nb\n1\nNEW\n");
    ActionWini wini;
    EXPECT_TRUE(wini.undoFileModification(("ADDAFTER\t" + target + "\t" + source).c_str(), nullptr));
    EXPECT_EQ(readText(target), "a\nb\nEDITED\nc\n");
    // An unknown verb is "missing", not a failure.
    EXPECT_TRUE(wini.undoFileModification(("REPLACE\t" + target + "\t" + source).c_str(), nullptr));
    // A command other than AddAfter changes nothing and succeeds.
    char entry[64];
    // The other direct calls pass 1, which is AddAfter; 2 stands for a different command.
    EXPECT_TRUE(wini.applyFileModification(target.c_str(), source.c_str(), 2, entry, sizeof entry, nullptr));
    EXPECT_EQ(readText(target), "a\nb\nEDITED\nc\n");
    // A relative target in a record is refused.
    EXPECT_FALSE(wini.undoFileModification(("ADDAFTER\trel/t.conf\t" + source).c_str(), nullptr));
}

TEST(FileModifications, MissingTargetFailsAndModeIsKept) {
    TempState state;
    const std::string target = state.root() + "/t.conf";
    const std::string source = state.root() + "/m.txt";
    writeFile(source, "1\nb\n1\nNEW\n");
    ActionWini wini;
    char entry[4096];
    // The source is valid here, so the missing target alone causes the failure, and the apply must
    // not create it.
    EXPECT_FALSE(wini.applyFileModification(target.c_str(), source.c_str(), 1, entry, sizeof entry, nullptr));
    EXPECT_FALSE(std::filesystem::exists(target));

    writeFile(target, "b\n");
    // The mode is set explicitly so that a rewrite which gave the file default permissions would
    // show.
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    EXPECT_TRUE(wini.applyFileModification(target.c_str(), source.c_str(), 1, entry, sizeof entry, nullptr));
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
    // A FIFO as the target is refused without blocking.
    const std::string fifo = state.root() + "/fifo";
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(wini.applyFileModification(fifo.c_str(), source.c_str(), 1, entry, sizeof entry, nullptr));
    // An entry buffer too small for the record changes nothing.
    char small[8];
    // Eight bytes cannot even hold "ADDAFTER" with its terminator. The target already has NEW from
    // the apply above, so a write made before the size check would show as a second NEW.
    EXPECT_FALSE(wini.applyFileModification(target.c_str(), source.c_str(), 1, small, sizeof small, nullptr));
    EXPECT_EQ(readText(target), "b\nNEW\n");
}

// The rewrite of the target fails (its new content is refused): the file
// stays as it was, and the line says why.
TEST(FileModifications, AFailedRewriteSaysWhy) {
    TempState state;
    const std::string target = state.root() + "/t.conf";
    const std::string source = state.root() + "/m.txt";
    writeFile(target, "a\nb\n");
    writeFile(source, "1\nb\n1\nNEW\n");
    ActionWini wini;
    wini_test::AliveUI ui;
    char entry[4096];
    {
        // The fault covers the apply alone; the test's own files are written before it, and the
        // target is read back after it ends.
        platform::faults::ScopedFault fault(platform::faults::FileWrite, 1);
        EXPECT_FALSE(wini.applyFileModification(target.c_str(), source.c_str(), 1, entry, sizeof entry, &ui));
        // Proves that the failure came from the injected write fault and not from an earlier
        // check.
        EXPECT_TRUE(platform::faults::fired());
    }
    EXPECT_EQ(readText(target), "a\nb\n");
    ASSERT_FALSE(ui.journal->details.empty());
    EXPECT_EQ(ui.journal->details.back(), "ERROR modifying " + target +
                                              ": the file could not be rewritten: There is not enough space on the "
                                              "disk (112)");
}

TEST(FileModifications, StepWritesRecordsThatTheUndoReads) {
    TempState state;
    const std::string dir = state.root() + "/sandbox";
    writeFile(dir + "/one.conf", "[x]\nkey=1\n");
    writeFile(dir + "/mod.txt", "1\n[x]\n1\nadded=2\n");
    ActionWini wini;
    wini.variables.setValue("DIR", dir.c_str());
    // Of these entries the first one alone changes a file. The Replace command, the element not
    // named File and the block with condition 0 must be passed over, and none.conf does not exist.
    wini.load(("<Setup><ModifyFiles><File Path='[DIR]//one.conf' Command='addafter'>[DIR]/mod.txt</File>"
               "<File Path='[DIR]/one.conf' Command='Replace'>[DIR]/mod.txt</File>"
               "<Other Path='[DIR]/one.conf' Command='AddAfter'>[DIR]/mod.txt</Other></ModifyFiles>"
               "<ModifyFiles Condition='0'><File Path='[DIR]/one.conf' Command='AddAfter'>[DIR]/mod.txt</File>"
               "</ModifyFiles>"
               "<ModifyFiles><File Path='[DIR]/none.conf' Command='AddAfter'>[DIR]/mod.txt</File></ModifyFiles>"
               "</Setup>"));
    installer_test::RecordingConsole records;
    // The result 1 comes from none.conf, and that failure does not withdraw the record of the
    // entry that worked.
    EXPECT_EQ(wini.modifyFiles(&records, nullptr), 1);
    ASSERT_EQ(records.lines.size(), 1u);
    // The record holds the normalized form: the doubled slash is collapsed and the lower-case
    // command is written as ADDAFTER.
    EXPECT_EQ(records.lines[0], "MODIFYFILE\tADDAFTER\t" + dir + "/one.conf\t" + dir + "/mod.txt");
    EXPECT_EQ(readText(dir + "/one.conf"), "[x]\nadded=2\nkey=1\n");
    EXPECT_TRUE(wini.logged("ERROR: Modifying files: \"" + dir + "/none.conf\""));
    // The uninstallation hands the record's fields to the undo.
    EXPECT_TRUE(wini.undoFileModification(records.lines[0].substr(std::string("MODIFYFILE\t").size()).c_str(),
                                          nullptr));
    EXPECT_EQ(readText(dir + "/one.conf"), "[x]\nkey=1\n");
}

TEST(FileModifications, OverlongExpandedPathIsAnError) {
    TempState state;
    ActionWini wini;
    // The path in the XML is only the short [LONG]; it grows to 601 characters when expanded, so a
    // length check before the expansion would miss it.
    wini.variables.setValue("LONG", ("/" + std::string(600, 'a')).c_str());
    wini.load("<Setup><ModifyFiles><File Path='[LONG]' Command='AddAfter'>/x/mod.txt</File></ModifyFiles></Setup>");
    EXPECT_EQ(wini.modifyFiles(nullptr, nullptr), 1);
    EXPECT_TRUE(wini.logged("too long after expansion"));
}

}  // namespace
