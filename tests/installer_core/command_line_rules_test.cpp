/*
 * Runs small CommandLineOverrides sections against option lists and checks what the user would
 * see, which exit code is set and what is logged. Most tests go through runRules, which loads the
 * XML into a recording installer, attaches the options, executes the section and leaves the error
 * chain, the UI journal and the console lines in a RuleRun. The installer needs both its XML and
 * its command line before the section is executed; the first test covers the calls made too early.
 * When a rule sets an exit code or the filter rejects an option, the chain holds code 1, which
 * tells the caller to end the start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/core/param_list.h"
#include "recording_installer.h"
#include "recording_ui.h"

namespace {

using installer_test::RecordingInstaller;

// Holds what must outlive the installer, which is local to runRules. The UI is passed in by
// address and so fills its journal here directly.
struct RuleRun {
    ErrorChain err;
    RecordingUI ui;
    std::vector<std::string> log;
};

// Runs the section of `rules` against the options (argv without the
// program).
void runRules(RuleRun& run, const std::string& rules, std::vector<const char*> options) {
    RecordingInstaller installer;
    const std::string xml = "<NordaGroupInstallation><CommandLineOverrides>" + rules +
                            "</CommandLineOverrides></NordaGroupInstallation>";
    installer.load(xml.c_str());
    ParamList params;
    // A failed ASSERT leaves only this helper, not the calling test, which is also why the
    // function returns void.
    ASSERT_EQ(params.fromArguments(int(options.size()), options.data()), 0);
    installer.setCommandLine(&params);
    installer.executeCommandLineOverrides(run.err, &run.ui);
    // The lines are copied because the console belongs to the installer and goes away with it.
    run.log = installer.console.lines;
}

// Gives null for no message as well as for two or more, so a non-null result proves exactly one.
// The pointer refers into the run's journal and is good only while that run lives.
const RecordingUI::Message* onlyMessage(const RuleRun& run) {
    return run.ui.journal->messages.size() == 1 ? &run.ui.journal->messages[0] : nullptr;
}

// The same chain is used for three calls. The second must yield one record again, not two, and the
// third must leave the chain empty, so each call has to replace the earlier error. A document
// without the section is no error once the command line is set.
TEST(CommandLineRules, IncompleteInstallerAndMissingSection) {
    RecordingInstaller installer;
    RecordingUI ui;
    ErrorChain err;
    installer.executeCommandLineOverrides(err, &ui);
    EXPECT_EQ(ErrorChain::toString(err).c_str(),
              std::string("[Installer::executeCommandLineOverrides] -1: Incomplete initialization for command line "
                          "overrides."));
    installer.load("<NordaGroupInstallation><Dialogs/></NordaGroupInstallation>");
    installer.executeCommandLineOverrides(err, &ui);
    EXPECT_EQ(ErrorChain::toString(err).c_str(), std::string("[Installer::executeCommandLineOverrides] -1: Incomplete initialization for command line overrides."));
    ParamList params;
    installer.setCommandLine(&params);
    installer.executeCommandLineOverrides(err, &ui);
    EXPECT_FALSE(err);
    EXPECT_TRUE(ui.journal->messages.empty());
}

// Filter names are compared with case, unlike the names in Argument rules: "-Auto" is refused
// where only auto is allowed. The name bin passes without being listed, but "-BIN" does not.
// Rejected names are shown without their values, so "--yy=1" appears as yy.
TEST(CommandLineRules, FilterRejectsUnknownOptionsExactly) {
    const std::string filter = "<Filter><Arg>auto</Arg></Filter>";
    struct Case {
        std::vector<const char*> options;
        bool rejected;
        const char* text;
    } cases[] = {
        {{"-auto", "-bin=/tmp/p"}, false, nullptr},
        {{"-Auto"}, true, "Unrecognized command line arguments: \n  Auto"},
        {{"-auto", "-x", "--yy=1"}, true, "Unrecognized command line arguments: \n  x, yy"},
        {{"-BIN=/p"}, true, "Unrecognized command line arguments: \n  BIN"},
        {{}, false, nullptr},
    };
    for (const Case& c : cases) {
        RuleRun run;
        runRules(run, filter, c.options);
        const std::string options = c.options.empty() ? "<none>" : c.options[0];
        if (!c.rejected) {
            EXPECT_FALSE(run.err) << options;
            EXPECT_TRUE(run.ui.journal->messages.empty()) << options;
            EXPECT_FALSE(run.ui.journal->exitCodeSet) << options;
            continue;
        }
        // Code 1 without origin or text: the start ends without a further message.
        ASSERT_TRUE(run.err) << options;
        EXPECT_EQ(run.err.code(), 1);
        // The origin must be null while the text must be an empty string, so the two are checked
        // differently.
        EXPECT_EQ(run.err.newest()->origin, nullptr);
        EXPECT_STREQ(run.err.newest()->text, "");
        const RecordingUI::Message* m = onlyMessage(run);
        ASSERT_NE(m, nullptr) << options;
        EXPECT_EQ(m->text, c.text);
        // A filter without a Title has no caption, which the journal shows as <null>.
        EXPECT_EQ(m->caption, "<null>");
        EXPECT_EQ(m->kind, 2);
        EXPECT_EQ(m->flags, 0);
        EXPECT_TRUE(run.ui.journal->exitCodeSet);
        // The filter sets -2 by itself; these rules contain no ExitCode attribute.
        EXPECT_EQ(run.ui.journal->exitCode, -2);
    }
}

// Without a Filter element, neither an Argument rule nor another tag limits the options. The print
// rule stays silent as well, because -quiet is not given.
TEST(CommandLineRules, WithoutAnActiveFilterNothingIsRejected) {
    RuleRun run;
    runRules(run, "<Argument Name='quiet' Action='print'>ok</Argument><Static/>", {"-whatever", "-x=1"});
    EXPECT_FALSE(run.err);
    EXPECT_TRUE(run.ui.journal->messages.empty());
}

TEST(CommandLineRules, FilterTitleBodyListAndArgumentNames) {
    RuleRun run;
    // The Filter stands before the Argument, yet its message comes second, so the filter is judged
    // only after the later elements have been handled. The option -q finds its rule through
    // ShortName.
    runRules(run,
             "<Filter List='0'><Arg>auto</Arg><Arg></Arg><Title>Bad options</Title><Body>Not known:</Body></Filter>"
             "<Argument Name='quiet' ShortName='q' Action='print' Details='untitled'>Quiet run</Argument>"
             "<Unknown/>",
             {"-q", "-other"});
    ASSERT_TRUE(run.err);
    // The Argument's names joined the allowed ones; its message came first.
    ASSERT_EQ(run.ui.journal->messages.size(), 2u);
    EXPECT_EQ(run.ui.journal->messages[0].text, "Quiet run");
    EXPECT_EQ(run.ui.journal->messages[0].kind, 0);
    // Details='untitled' accounts for the flag 1; the filter message above is expected with 0.
    EXPECT_EQ(run.ui.journal->messages[0].flags, 1);
    // List='0' turns the listing of the names off.
    EXPECT_EQ(run.ui.journal->messages[1].caption, "Bad options");
    EXPECT_EQ(run.ui.journal->messages[1].text, "Not known:");
    bool warned = false, unknownTag = false;
    for (const std::string& line : run.log) {
        // Matches parts of a line and keeps an earlier hit, so neither the order of the warnings
        // nor other log text matters.
        warned = warned || line.find("WARNING: Empty argument filter passed.") != std::string::npos;
        unknownTag = unknownTag || line.find("WARNING: Unrecognized tag in <CommandLineOverrides>: Unknown") !=
                                       std::string::npos;
    }
    EXPECT_TRUE(warned);
    EXPECT_TRUE(unknownTag);
}

// A verify rule stays silent if a part of the given value, split at semicolons, equals a listed
// value without regard to case: "x;A" passes against "a;b" because of A. An option given without a
// value fails. A failed verify shows its message with kind 2, a print rule with kind 0, and
// neither ends the run unless ExitCode is present.
TEST(CommandLineRules, ArgumentActions) {
    struct Case {
        const char* rule;
        std::vector<const char*> options;
        int messageKind;  // -1: no message
        const char* text;
        const char* caption;
        // The marker -999 has to differ from the real results in the table, which include 0 and
        // also -2, the code used when ExitCode is not a number. Blanks around a number are
        // accepted: ' 7 ' gives 7.
        int exitCode;  // -999: none set
        // Null means that the log is not checked, not that it must be free of warnings.
        const char* warning;
    } cases[] = {
        {"<Argument Name='help' Action='Print'>Usage</Argument>", {"-help"}, 0, "Usage", "<null>", -999, nullptr},
        {"<Argument Name='help' ShortName='h' Action='print'><Title>T</Title><Body>B</Body></Argument>", {"-H"}, 0,
         "B", "T", -999, nullptr},
        {"<Argument Name='help' Action='print'>Usage</Argument>", {"-other"}, -1, nullptr, nullptr, -999, nullptr},
        {"<Argument Name='help' Action='print'></Argument>", {"-help"}, -1, nullptr, nullptr, -999,
         "WARNING: Empty message for command line override with name: help"},
        {"<Argument Name='help' Action='print' ExitCode='3'>Usage</Argument>", {"-help"}, 0, "Usage", "<null>", 3,
         nullptr},
        // A required option that is missing: an error, and the rule's exit code.
        {"<Argument Name='key' Action='verify' Values='a' Details='required' ExitCode='5'>Key needed</Argument>",
         {"-other"}, 2, "Key needed", "<null>", 5, nullptr},
        // verify: a and b accepted, x;A holds A, c is rejected.
        {"<Argument Name='mode' Action='verify' Values='a;b'>Bad mode</Argument>", {"-mode=b"}, -1, nullptr, nullptr,
         -999, nullptr},
        {"<Argument Name='mode' Action='verify' Values='a;b'>Bad mode</Argument>", {"-mode=x;A"}, -1, nullptr,
         nullptr, -999, nullptr},
        {"<Argument Name='mode' Action='verify' Values='a;b'>Bad mode</Argument>", {"-mode=c"}, 2, "Bad mode",
         "<null>", -999, nullptr},
        {"<Argument Name='mode' Action='verify' Values='a;b'>Bad mode</Argument>", {"-mode"}, 2, "Bad mode", "<null>",
         -999, nullptr},
        {"<Argument Name='mode' Action='verify'>Bad mode</Argument>", {"-mode=c"}, -1, nullptr, nullptr, -999,
         "WARNING: Argument verification is missing Values attribute!"},
        {"<Argument Name='mode' Action='shout'>Bad mode</Argument>", {"-mode=c"}, -1, nullptr, nullptr, -999,
         "WARNING: Unknown action was passed to a command line override: shout (arg: mode)"},
        // Without a name or an action the element does nothing.
        {"<Argument Action='print'>x</Argument>", {"-help"}, -1, nullptr, nullptr, -999, nullptr},
        {"<Argument Name='help' Details='required'>x</Argument>", {}, -1, nullptr, nullptr, -999, nullptr},
        // A non-numeric exit code must never end the run as a success.
        {"<Argument Name='help' Action='print' ExitCode='soon'>Usage</Argument>", {"-help"}, 0, "Usage", "<null>",
         -2, "WARNING: Invalid ExitCode in command line override: soon"},
        {"<Argument Name='help' Action='print' ExitCode='0'>Usage</Argument>", {"-help"}, 0, "Usage", "<null>", 0,
         nullptr},
        {"<Argument Name='help' Action='print' ExitCode=' 7 '>Usage</Argument>", {"-help"}, 0, "Usage", "<null>", 7,
         nullptr},
    };
    for (const Case& c : cases) {
        RuleRun run;
        runRules(run, c.rule, c.options);
        SCOPED_TRACE(c.rule);
        // Text and caption are null in these cases and must not reach the string comparisons
        // below.
        if (c.messageKind < 0) {
            EXPECT_TRUE(run.ui.journal->messages.empty());
        } else {
            const RecordingUI::Message* m = onlyMessage(run);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->kind, c.messageKind);
            EXPECT_EQ(m->text, c.text);
            EXPECT_EQ(m->caption, c.caption);
        }
        // Exit code and error go together: either both are set or neither is. Even ExitCode='0'
        // stops the run with code 1 in the chain, while the recorded exit code stays 0.
        if (c.exitCode == -999) {
            EXPECT_FALSE(run.ui.journal->exitCodeSet);
            EXPECT_FALSE(run.err);
        } else {
            EXPECT_TRUE(run.ui.journal->exitCodeSet);
            EXPECT_EQ(run.ui.journal->exitCode, c.exitCode);
            ASSERT_TRUE(run.err);
            EXPECT_EQ(run.err.code(), 1);
        }
        if (c.warning) {
            bool found = false;
            for (const std::string& line : run.log) found = found || line.find(c.warning) != std::string::npos;
            EXPECT_TRUE(found) << c.warning;
        }
    }
}

// Both rules match -a, so the missing second message can only come from the exit code of the
// first.
TEST(CommandLineRules, AnExitCodeStopsTheLaterRules) {
    RuleRun run;
    runRules(run,
             "<Argument Name='a' Action='print' ExitCode='4'>first</Argument>"
             "<Argument Name='a' Action='print'>second</Argument>",
             {"-a"});
    // This must be an ASSERT, since the next check reads through the pointer.
    ASSERT_NE(onlyMessage(run), nullptr);
    EXPECT_EQ(onlyMessage(run)->text, "first");
    EXPECT_EQ(run.ui.journal->exitCode, 4);
}

}  // namespace
