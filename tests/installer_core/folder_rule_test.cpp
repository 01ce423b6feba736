/*
 * Checks how a typed folder becomes the one an installation uses, and which answers are refused
 * with what text. The first tests call resolvedFolderAnswer alone: it normalises the path, follows
 * links on disk and returns either a folder or a refusal. The FieldRule tests go one step further:
 * they store the resolved folder in INSTALLDIR and pass the answer to refusedFolderAnswer, which
 * also applies the dialog field's own condition. The disk cases work below a temporary folder,
 * since the result depends on which files and links exist.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "../platform/temp_state.h"
#include "installer/core/dialog_records.h"
#include "installer/core/folder_rule.h"
#include "installer/core/variable_manager.h"
#include "variable_test_support.h"

namespace {

// Only the folder is compared here, so relative and empty answers pass through; refusing them is
// left to refusedFolderAnswer. ".." at the root stays at the root, which makes "/tmp/../.." plain
// "/", and backslashes count as separators.
TEST(FolderRule, AnswersAreStoredNormalised) {
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"/", "/"},           {"/.", "/"},
        {"//", "/"},          {"/tmp/..", "/"},
        {"/tmp/../..", "/"},  {"  /opt//demo/ ", "/opt/demo"},
        {"/opt/./demo/.", "/opt/demo"},
        {"/opt/x/../demo", "/opt/demo"},
        {"\\opt\\demo", "/opt/demo"},
        {"rel dir", "rel dir"},
        // A name keeps a blank before a separator: it is used as given.
        {"/opt/x /demo ", "/opt/x /demo"},
        {"./rel", "./rel"},   {"a/..", "."},
        {"../up", "../up"},   {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(resolvedFolderAnswer(c.typed).folder, c.stored) << '"' << c.typed << '"';
}

// The folder the run would write into, not the text typed: links of the
// levels that exist are followed as the system follows them.
class ResolvedFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running. With an empty root the paths
        // below would start at "/" and the links would be made in the system's root folder.
        ASSERT_FALSE(state.root().empty());
        // The links below lie in a folder only its owner can write, as the
        // run's link rule wants.
        ::chmod(state.root().c_str(), 0755);
        base = state.root();
    }
    // The target is written into the link as given, so a relative one is read from the folder
    // holding the link, here base.
    void link(const std::string& target, const std::string& name) {
        ASSERT_EQ(::symlink(target.c_str(), (base + "/" + name).c_str()), 0) << name;
    }
    TempState state;
    std::string base;
};

TEST_F(ResolvedFolders, LinksOnTheWayAreFollowedAndWhatStandsInTheWayIsNamed) {
    ::mkdir((base + "/real").c_str(), 0755);
    ::mkdir((base + "/real/inner").c_str(), 0755);
    std::ofstream(base + "/plain") << "x";
    link("/", "rootlink");
    // This link lies in base but leads one level deeper, so ".." after it tells the two readings
    // apart: following the link gives base/real, dropping the name from the text would give base.
    link("real/inner", "innerlink");
    link(base + "/gone", "dangling");
    // A link to itself: following it never reaches a folder, so the resolver has to give up after
    // a number of links.
    link("loop", "loop");
    struct Case {
        std::string typed;
        std::string stored;
        // Empty when the answer is taken. The bracket check looks at the resolved path: "[x]/.."
        // cancels out and is taken, while a "[" that remains is refused.
        std::string refusal;
    } cases[] = {
        {base + "/rootlink", "/", ""},
        {base + "/rootlink/.", "/", ""},
        {base + "/rootlink/usr", "/usr", ""},
        // ".." after a link is the parent of where the link leads.
        {base + "/innerlink/../app", base + "/real/app", ""},
        {base + "/innerlink/new/../x", base + "/real/inner/x", ""},
        {base + "/real/./inner//", base + "/real/inner", ""},
        {base + "/plain/demo", "", "\"" + base + "/plain\" is a file, not a folder."},
        {base + "/dangling/demo", "",
         "\"" + base + "/dangling\" is a link to \"" + base + "/gone\", which is not there."},
        {base + "/loop/demo", "", "\"" + base + "/loop\" leads through too many links."},
        // A "[" would be taken for a variable in every path below it.
        {base + "/it's [demo]/app", "",
         "\"" + base + "/it's [demo]/app\" holds \"[\", which the installer reads as the start of a variable in the "
                       "paths it writes: choose a folder without \"[\"."},
        {base + "/innerlink/[x]/../app", base + "/real/inner/app", ""},
        // A double quote would end the path of a program started from it.
        {base + "/a\"b]c", "",
         "\"" + base + "/a\"b]c\" holds a double quote, which ends a program's path in the command lines the "
                       "installer runs: choose a folder without one."},
        // No record of the action log can carry a control character, and a
        // name is never trimmed of one: refused, named and shown escaped.
        {base + "/x/y\n/z", "",
         "\"" + base + "/x/y<LF>/z\" cannot be recorded in the action log: it holds a line break. Choose a folder "
                       "without control characters."},
        {base + "/a\x01" "b", "",
         "\"" + base + "/a<0x01>b\" cannot be recorded in the action log: it holds the control character 0x01. "
                       "Choose a folder without control characters."},
    };
    for (const Case& c : cases) {
        const FolderAnswer answer = resolvedFolderAnswer(c.typed);
        EXPECT_EQ(answer.refusal, c.refusal) << c.typed;
        // The folder is compared only for answers that are taken; for a refused one the text of
        // the refusal is what counts.
        if (c.refusal.empty()) {
            EXPECT_EQ(answer.folder, c.stored) << c.typed;
        }
    }
}

TEST_F(ResolvedFolders, ALinkAnotherUserCouldChangeIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "a link of another user is made by root only";
    ::mkdir((base + "/shared").c_str(), 0777);
    ::chmod((base + "/shared").c_str(), 0777);
    // Root owns this link, but the folder around it is open to everyone, so another user could
    // replace it. The chmod above is needed because the umask may take write bits from the mode
    // given to mkdir.
    ASSERT_EQ(::symlink("/", (base + "/shared/tolink").c_str()), 0);
    ::mkdir((base + "/mine").c_str(), 0755);
    ASSERT_EQ(::symlink("/", (base + "/mine/userlink").c_str()), 0);
    // lchown changes the owner of the link itself. chown would follow the link and give away "/",
    // and this test runs as root.
    ASSERT_EQ(::lchown((base + "/mine/userlink").c_str(), 65534, 65534), 0);
    for (const std::string& at : {base + "/shared/tolink", base + "/mine/userlink"}) {
        EXPECT_EQ(resolvedFolderAnswer(at + "/demo").refusal,
                  "\"" + at +
                      "\" is a link that a user other than root could change: the installer does not follow it.");
    }
}

TEST(FolderRule, LengthsTheSystemCannotTakeAreRefusedWholeNeverCut) {
    const std::string name300(300, 'n');
    // A name of 255 bytes, then one of 256 made of two-byte characters cut
    // in the line at a character's start.
    const std::string name255(255, 'a');
    // 128 characters of two bytes make 256 bytes, one over the limit: names are measured in bytes,
    // not characters. The message shows the first 12 characters whole.
    std::string wide;
    while (wide.size() < 256) wide += "\xC3\xA9";
    struct Case {
        std::string typed;
        std::string refusal;
    } cases[] = {
        {"/opt/" + name300 + "/demo",
         "The name \"nnnnnnnnnnnnnnnnnnnnnnnn...\" in the folder's path is 300 bytes long; "
         "a name may have at most 255."},
        {"/opt/" + name255, ""},
        {"/opt/" + wide,
         "The name \"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9...\" "
         "in the folder's path is 256 bytes long; a name may have at most 255."},
    };
    for (const Case& c : cases) {
        const FolderAnswer answer = resolvedFolderAnswer(c.typed);
        EXPECT_EQ(answer.refusal, c.refusal) << c.typed.size();
        // A refused answer keeps the typed text at full length, so a shortened path can never be
        // used in its place.
        if (!c.refusal.empty()) {
            EXPECT_EQ(answer.folder, c.typed) << "the refused answer was changed";
        }
    }
    // The whole path: 1,559 bytes are taken, 1,560 refused.
    std::string longest = "/opt";
    while (longest.size() + 101 <= kMaxFolderBytes) longest += "/" + std::string(100, 'p');
    // The loop stops at 4 + 15 * 101 = 1519 bytes, as another 101 would pass 1559. A slash and 39
    // letters fill the rest exactly. Each name stays far below 255 bytes, so only the length of
    // the whole path can cause the refusal.
    longest += "/" + std::string(kMaxFolderBytes - longest.size() - 1, 'q');
    ASSERT_EQ(longest.size(), kMaxFolderBytes);
    EXPECT_EQ(resolvedFolderAnswer(longest).refusal, "");
    EXPECT_EQ(resolvedFolderAnswer(longest + "q").refusal,
              "The folder's path is 1560 bytes long; it may have at most 1559.");
}

// Takes an answer the way the field does: resolve it, store it in the variable, then ask for a
// refusal. The log is declared before the variables that are given its address, so it is destroyed
// after them.
class FieldRule : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(variables.init(err, "HostInstallation", nullptr, &log));
        field.assign("Install into:", "INSTALLDIR", "", "", "", "", "", nullptr, nullptr);
    }
    // Returns the refusal text, empty when the answer is taken. The variable has to be set before
    // the check, because the condition and its message read [INSTALLDIR]; otherwise they would see
    // the folder of the previous case.
    std::string refusal(const std::string& typed) {
        const FolderAnswer answer = resolvedFolderAnswer(typed);
        variables.setValue("INSTALLDIR", answer.folder.c_str());
        return refusedFolderAnswer(field, variables, answer);
    }
    TempState state;
    CapturingConsole log;
    VariableManager variables;
    ErrorChain err;
    DialogFieldDescriptor field;
};

TEST_F(FieldRule, RefusesRelativePathsFilesOnTheWayAndWhatTheRuleRefuses) {
    const std::string plain = state.root() + "/plain";
    std::ofstream(plain) << "x";
    // The condition turns away the root only. "rel dir" and the paths through the plain file
    // satisfy it and are still refused, so those refusals do not depend on the field's rule.
    field.validCondition = RefString::fromCString("'[INSTALLDIR]' != '/'");
    // The message shows the stored folder, not the typed text: "/tmp/.." is reported as "/".
    field.invalidText = RefString::fromCString("Not [INSTALLDIR], choose another.");
    struct Case {
        std::string typed;
        std::string reason;  // empty: taken
    } cases[] = {
        {"/", "Not /, choose another."},
        {"/.", "Not /, choose another."},
        {"//", "Not /, choose another."},
        {"/tmp/..", "Not /, choose another."},
        {"rel dir", "\"rel dir\" is not a full path: a folder is given from the root, starting with \"/\"."},
        {"", "No folder is given: the installation needs the full path of a folder, starting with \"/\"."},
        {plain + "/demo", "\"" + plain + "\" is a file, not a folder."},
        {plain, "\"" + plain + "\" is a file, not a folder."},
        {state.root() + "/new/deeper", ""},
        {state.root(), ""},
    };
    // The folder need not exist yet: "new/deeper" below the temporary root is taken.
    for (const Case& c : cases) EXPECT_EQ(refusal(c.typed), c.reason) << '"' << c.typed << '"';
    // Without a rule of its own the field takes the root.
    field.validCondition = RefString();
    EXPECT_EQ(refusal("/"), "");
}

// The answer is a value of the rule, never text of it: quotes, brackets
// and operators in a folder name are just a name.
TEST_F(FieldRule, TheAnswerIsComparedAsAValue) {
    // Pasted into the rule as text, the first answer would read '/srv' == '/srv'; 'x' ==
    // '/opt/product', and its first half would be true. In a rule ";" means either side may hold,
    // and "," that both must: "/usr/" is stored as "/usr", passes the first half and fails the
    // second.
    struct Case {
        const char* rule;
        const char* typed;
        bool taken;
    } cases[] = {
        {"'[INSTALLDIR]' == '/opt/product'", "/srv' == '/srv'; 'x", false},
        {"'[INSTALLDIR]' == '/opt/product'", "/opt/product", true},
        {"'[INSTALLDIR]' != '/'", "/opt/it's demo", true},
        {"'[INSTALLDIR]' != '/'", "/opt/INSTALLDIR] (x) 'y'", true},
        {"'[INSTALLDIR]/bin' != '/usr/bin'", "/usr", false},
        {"'[INSTALLDIR]/bin' != '/usr/bin'", "/usr/local", true},
        {"'[INSTALLDIR]' != '/', '[INSTALLDIR]' != '/usr'", "/usr/", false},
        {"('[INSTALLDIR]' == '/a'; '[INSTALLDIR]' == '/b')", "/b", true},
        {"('[INSTALLDIR]' == '/a'; '[INSTALLDIR]' == '/b')", "/c", false},
    };
    for (const Case& c : cases) {
        field.validCondition = RefString::fromCString(c.rule);
        field.invalidText = RefString::fromCString("Refused.");
        EXPECT_EQ(refusal(c.typed), c.taken ? "" : "Refused.") << c.rule << " with " << c.typed;
    }
}

// A rule that cannot be evaluated refuses every answer and says what is
// wrong with it.
TEST_F(FieldRule, ARuleThatCannotBeEvaluatedRefusesAndNamesItsFault) {
    // Each rule is broken in one way, and the fault quotes the place where reading it failed.
    // Quotes decide the type: '[INSTALLDIR]' is a text and cannot be compared with 3, while
    // [INSTALLDIR] without quotes has to hold a number, which "/opt/demo" is not.
    struct Case {
        const char* rule;
        const char* fault;
    } cases[] = {
        {"'[INSTALLDIR]' = '/'", "\"= '/'\" is no operator (==, !=, =~, !~, <, <=, >, >=)"},
        {"'[INSTALLDIR]' != '/' junk", "\"junk\" follows the end of the condition"},
        {"'[NOSUCH]' != '/'", "[NOSUCH] is not defined"},
        {"'[INSTALLDIR]' != 3", "a text is compared with a number"},
        {"[INSTALLDIR] != 3", "[INSTALLDIR] is not quoted and its value is no number"},
        {"'[INSTALLDIR]' != '/", "the quote before \"/\" is not closed"},
        {"('[INSTALLDIR]' != '/'", "a \"(\" is not closed"},
        {"'[INSTALLDIR' != '/'", "\"[INSTALLDIR' != '/'\" has no closing \"]\""},
    };
    for (const Case& c : cases) {
        field.validCondition = RefString::fromCString(c.rule);
        field.invalidText = RefString::fromCString("Refused.");
        // The fault is reported in place of the field's "Refused.", which would blame the folder
        // for a mistake in the rule.
        EXPECT_EQ(refusal("/opt/demo"),
                  std::string("The description's folder rule \"") + c.rule + "\" cannot be evaluated: " + c.fault + ".")
            << c.rule;
    }
}

}  // namespace
