/*
 * Checks how the product's uninstall registration is written, found and removed, and how a
 * registered uninstaller is run. The tests put registrations into the registry, either through
 * `ops` or straight through the platform with `addRegistration`, so that lookups can also meet
 * entries the product would not write itself. Uninstallers are small shell scripts that record
 * their arguments, or the fact that they ran, in a file the test then reads. Refusals are checked
 * twice over: by the result, and by the reason left in `ops.failure` or `console.text`. The
 * fixture's `ops` starts elevated, so a test that wants the user's registrations sets
 * `ops.elevated` to false first.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <thread>

#include "operations_fixture.h"
#include "platform/registry.h"
#include "platform/threads.h"

using namespace platform::registry;
using platform::ErrorCode;

namespace {

std::string readString(Root root, const std::string& key, const char* name, bool* found = nullptr) {
    KeyHandle* k = nullptr;
    if (found) *found = false;
    if (openKey(rootKey(root), key, access::Read, &k).failed()) return "<no key>";
    ValueType type{};
    std::vector<std::uint8_t> data;
    ErrorCode e = queryValue(k, name, &type, &data);
    // Closed before the result is looked at, so the handle is released on both ways out.
    closeKey(k);
    if (e.failed()) return "<none>";
    if (found) *found = true;
    return fromUtf16Value(data);
}

// A null `publisher` or `uninstall` leaves that value out. The ASSERT ends only this helper, not
// the test that called it.
void addRegistration(Root root, const std::string& name, const char* publisher, const char* uninstall,
                     ValueType uninstallType = ValueType::String) {
    KeyHandle* k = nullptr;
    ASSERT_EQ(createKey(rootKey(root), std::string(kUninstallKey) + "\\" + name, access::AllAccess, &k), 0u);
    // Test set-up: a failure shows in what the test checks next.
    if (publisher) (void)setStringValue(k, "Publisher", publisher);
    if (uninstall) (void)setStringValue(k, "UninstallString", uninstall, uninstallType);
    closeKey(k);
}

const std::string kProductKey = std::string(kUninstallKey) + "\\Tindra 6 for Studio";

}  // namespace

// Each pass has to remove its registration: the second one expects no key under the machine, which
// is where the first one wrote.
TEST_F(OperationsTest, RegistrationIsWrittenUnderTheMachineOrTheUserAndRemoved) {
    struct Case {
        bool elevated;
        Root root;
        Root other;
    } cases[] = {{true, Root::LocalMachine, Root::CurrentUser}, {false, Root::CurrentUser, Root::LocalMachine}};
    for (const auto& c : cases) {
        ops.elevated = c.elevated;
        ErrorChain err;
        ops.registerApplication(err);
        ASSERT_FALSE(err) << err.toString().c_str();
        EXPECT_EQ(readString(c.root, kProductKey, "DisplayIcon"), "\"/opt/tindra/uninstall\"");
        EXPECT_EQ(readString(c.root, kProductKey, "DisplayName"), "Tindra 6 for Studio");
        EXPECT_EQ(readString(c.root, kProductKey, "DisplayVersion"), "6.2.1");
        EXPECT_EQ(readString(c.root, kProductKey, "HelpLink"), "https://example.invalid/tindra");
        EXPECT_EQ(readString(c.root, kProductKey, "Publisher"), "Norda Software Ltd");
        // The paths and the name are quoted inside the value, since the name has blanks. The log's
        // path is stored nowhere else: `getApplicationActionLog` below gets it back out of the
        // `-uninstall=` argument.
        EXPECT_EQ(readString(c.root, kProductKey, "UninstallString"),
                  "\"/opt/tindra/uninstall\" -uninstall=\"/opt/tindra/install.log\" "
                  "-uninstallApp=\"Tindra 6 for Studio\"");
        EXPECT_EQ(readString(c.other, kProductKey, "DisplayName"), "<no key>");
        // A null name stands for the product's own registration.
        EXPECT_TRUE(ops.isApplicationInstalled(nullptr, 0));

        char logPath[1560];
        ASSERT_TRUE(ops.getApplicationActionLog("Tindra 6 for Studio", logPath, sizeof logPath));
        EXPECT_STREQ(logPath, "/opt/tindra/install.log");

        EXPECT_TRUE(ops.unregisterApplication("Tindra 6 for Studio"));
        EXPECT_FALSE(ops.isApplicationInstalled(nullptr, 0));
        // Nothing is left to remove, and that counts as a failure.
        EXPECT_FALSE(ops.unregisterApplication("Tindra 6 for Studio"));
    }
}

TEST_F(OperationsTest, RegistrationWithoutWebsiteHasNoHelpLink) {
    ops.website = fixedText(nullptr);
    ErrorChain err;
    ops.registerApplication(err);
    ASSERT_FALSE(err);
    // Starts as true so that only `readString` can make it false. A missing key would do so too;
    // the Publisher read at the end shows that the key is there and just the link is absent.
    bool found = true;
    readString(Root::LocalMachine, kProductKey, "HelpLink", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(readString(Root::LocalMachine, kProductKey, "Publisher"), "Norda Software Ltd");
}

// Without a command to register the call fails as a whole: no key that counts as an installation
// stays behind.
TEST_F(OperationsTest, RegistrationFailsWithoutUninstallCommand) {
    ops.uninstallCmd = fixedText(nullptr);
    ErrorChain err;
    ops.registerApplication(err);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.code(), -1);
    EXPECT_NE(console.text.find("Could not obtain uninstall cmd!"), std::string::npos);
    EXPECT_FALSE(ops.isApplicationInstalled(nullptr, 0));
}

// Of the five entries two count when elevated: "Other" differs in case, "Unrelated" in name, and
// "Tindra User" lies under the user.
TEST_F(OperationsTest, MakerInstallationsAreCountedByExactPublisher) {
    addRegistration(Root::LocalMachine, "Tindra 5", "Norda Software Ltd", "x");
    addRegistration(Root::LocalMachine, "Tindra 6 Lite", "Norda Software Ltd", "x");
    addRegistration(Root::LocalMachine, "Other", "norda software ltd", "x");
    addRegistration(Root::LocalMachine, "Unrelated", "Someone Else", "x");
    addRegistration(Root::CurrentUser, "Tindra User", "Norda Software Ltd", "x");
    EXPECT_EQ(ops.countMakerInstallations(), 2);

    Table<RefString> names;
    // The publisher alone would match "Tindra 5" as well; the name text narrows it to "Tindra 6
    // Lite". The name is compared with its case, so "tindra" finds none, and a null table asks for
    // the count alone.
    EXPECT_EQ(ops.findApplicationsByPublisher(&names, "Tindra 6", "Norda Software Ltd", 0), 1);
    ASSERT_EQ(names.count, 1);
    EXPECT_STREQ(names.data[0].c_str(), "Tindra 6 Lite");
    EXPECT_EQ(ops.findApplicationsByPublisher(nullptr, "tindra", "Norda Software Ltd", 0), 0);
    EXPECT_EQ(ops.findApplicationsByPublisher(nullptr, nullptr, nullptr, 0), 0);

    ops.elevated = false;
    // Not elevated, the user's registrations are searched instead of the machine's, which leaves
    // "Tindra User".
    EXPECT_EQ(ops.countMakerInstallations(), 1);
}

TEST_F(OperationsTest, UninstallStringFallsBackToTheUserOnlyWhenElevated) {
    addRegistration(Root::CurrentUser, "Mine", "Norda Software Ltd", "\"/opt/x/un\" -uninstall=\"/opt/x/log\"");
    addRegistration(Root::LocalMachine, "Expanding", "Norda Software Ltd", "/opt/y/un", ValueType::ExpandString);
    char text[4096];
    ASSERT_TRUE(ops.getUninstallString("Mine", text, sizeof text, 0));
    EXPECT_STREQ(text, "\"/opt/x/un\" -uninstall=\"/opt/x/log\"");
    // The fallback belongs to the lookup of the command only: the same name, registered for the
    // user, does not count as installed.
    EXPECT_FALSE(ops.isApplicationInstalled("Mine", 0));
    char log[1560];
    ASSERT_TRUE(ops.getApplicationActionLog("Mine", log, sizeof log));
    EXPECT_STREQ(log, "/opt/x/log");
    // The text would be usable, but a value of type ExpandString is not taken as an uninstall
    // command.
    EXPECT_FALSE(ops.getUninstallString("Expanding", text, sizeof text, 0));
}

// The registered command's own arguments come first, then the caller's. Quotes group words, as in
// "two words", and no shell sees the line: `;touch$(x)` arrives as plain text.
TEST_F(OperationsTest, OtherUninstallerGetsItsArgumentsAsAVector) {
    std::string folder = tempFolder("other product");
    std::string script = folder + "/un install.sh";
    std::string out = folder + "/args.txt";
    {
        // The block closes the stream before the script is run: its text is then out of the
        // buffer, and Linux can refuse to execute a file that is still open for writing.
        std::ofstream f(script);
        f << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" << out << "'\nexit 0\n";
    }
    ::chmod(script.c_str(), 0755);
    addRegistration(Root::LocalMachine, "Other", "Someone", ("\"" + script + "\" /own").c_str());
    EXPECT_TRUE(ops.runOtherUninstaller("Other", 0, "/S \"two words\" ;touch$(x)"));
    std::ifstream f(out);
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "[/own]\n[/S]\n[two words]\n[;touch$(x)]\n");
}

TEST_F(OperationsTest, OtherUninstallerThatDoesNotExistIsNotRun) {
    addRegistration(Root::LocalMachine, "Stale", "Someone", "\"/nonexistent/uninstall\" /S");
    // A bare program name is not looked up in PATH: `sh` would be found there, yet the case
    // expects "does not exist".
    addRegistration(Root::LocalMachine, "Bare", "Someone", "sh -c true");
    const std::string script = tempFolder("failing") + "/uninstall";
    std::ofstream(script) << "#!/bin/sh\nexit 3\n";
    ::chmod(script.c_str(), 0755);
    addRegistration(Root::LocalMachine, "Failing", "Someone", script.c_str());
    std::string failure;
    // `ops` keeps the pointer, so the string has to outlive the calls below.
    ops.failure = &failure;
    // Each failure says why, for the line the person reads.
    const struct {
        const char* name;
        std::string reason;
    } cases[] = {
        {"Stale", "its uninstaller \"/nonexistent/uninstall\" /S does not exist"},
        {"Bare", "its uninstaller sh -c true does not exist"},
        {"Missing", "its registration names no uninstaller"},
        {"Failing", "its uninstaller ended with exit code 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied so that a call that gives no reason cannot show the one of the case before.
        failure.clear();
        EXPECT_FALSE(ops.runOtherUninstaller(c.name, 0, nullptr));
        EXPECT_EQ(failure, c.reason);
    }
    EXPECT_NE(console.text.find("Could not obtain uninstall string for uninstalling application: \"Missing\""),
              std::string::npos);
}

namespace {

// A registered uninstaller of this program that writes its arguments to a
// file and ends.
std::string ownUninstaller(const std::string& folder) {
    std::string script = folder + "/uninstaller";
    // Written under another name and then renamed: `waitForFile` takes the file's existence as the
    // sign that it is complete.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" << folder << "/args.tmp'\n"
                          << "mv '" << folder << "/args.tmp' '" << folder << "/args.txt'\n";
    ::chmod(script.c_str(), 0755);
    return script;
}

// Polls for up to 5 seconds (500 times 10 ms). A file that never comes gives an empty text, the
// same as an empty file.
std::string waitForFile(const std::string& path) {
    for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) platform::sleepMs(10);
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(OperationsTest, OwnUninstallerIsAwaitedThroughTheTwoEvents) {
    std::string folder = tempFolder("own");
    std::string script = ownUninstaller(folder);
    addRegistration(Root::LocalMachine, "Tindra 6 for Studio", kMakerPublisher,
                    ("\"" + script + "\" -uninstall=\"/opt/t/log\" -uninstallApp=\"Tindra 6 for Studio\"").c_str());
    // Adds the `-gui=0` seen at the end of the expected arguments.
    ops.graphical = 0;
    std::string seen;
    // The script only records its arguments, so this thread plays the signalling half. It waits
    // for the argument file first: by then the script was started, and the events have to exist
    // for it to open them.
    std::thread child([&] {
        // The uninstaller's side of the protocol.
        seen = waitForFile(folder + "/args.txt");
        std::unique_ptr<platform::NamedEvent> start(platform::NamedEvent::open("TindraUninstallerStart", false));
        std::unique_ptr<platform::NamedEvent> end(platform::NamedEvent::open("TindraUninstallerEnd", false));
        if (start) start->set();
        if (end) end->set();
    });
    bool ok = ops.runApplicationUninstaller(nullptr, 0, &ui, "ignored");
    // Joined before `seen` is read, as the thread writes it.
    child.join();
    EXPECT_TRUE(ok) << console.text;
    // The caller's "ignored" is not among the arguments: the product's own uninstaller does not
    // get that text.
    EXPECT_EQ(seen, "[-uninstall=/opt/t/log]\n[-uninstallApp=Tindra 6 for Studio]\n[-gui=0]\n");
}

TEST_F(OperationsTest, OwnUninstallerThatNeverSignalsIsAFailure) {
    std::string folder = tempFolder("own");
    addRegistration(Root::LocalMachine, "Tindra 6 for Studio", kMakerPublisher,
                    ("\"" + ownUninstaller(folder) + "\"").c_str());
    // Short, because nobody sets the start event here and the call waits the whole time.
    ops.uninstallerStartTimeoutMs = 50;
    std::string failure;
    ops.failure = &failure;
    EXPECT_FALSE(ops.runApplicationUninstaller(nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(failure, "its uninstaller did not start within 50 ms");
    EXPECT_NE(console.text.find("did not start"), std::string::npos);
    // The call gave up after 50 ms, perhaps while the script was still at work; this lets it
    // finish writing.
    waitForFile(folder + "/args.txt");
    EXPECT_EQ(waitForFile(folder + "/args.txt"), "");  // graphical: nothing added
}

// Root runs a registered uninstaller only when it and every folder above
// it are root's alone: one another user owns, or one in a folder another
// user owns, is refused with the reason and never runs.
TEST_F(OperationsTest, ARegisteredUninstallerAnotherUserCanChangeIsNeverRun) {
    // Giving files to another user takes root, and the rule under test is root's.
    if (::geteuid() != 0) GTEST_SKIP() << "root runs programs of another user";
    constexpr uid_t kNobodyUid = 65534;
    const std::string folder = tempFolder("foreign");
    const std::string ran = folder + "/ran";
    const std::string foreignFolder = folder + "/nobodys";
    std::filesystem::create_directories(foreignFolder);
    ASSERT_EQ(::chown(foreignFolder.c_str(), kNobodyUid, kNobodyUid), 0);
    // Each case breaks one half of the rule: a foreign program in root's folder, then root's
    // program in a foreign folder. The second reason names the folder by its canonical path.
    const struct {
        std::string program;
        uid_t owner;
        std::string reason;
    } cases[] = {
        {folder + "/uninstaller", kNobodyUid, "it belongs to user 65534, not to root"},
        {foreignFolder + "/uninstaller", 0,
         "the folder " + std::filesystem::canonical(foreignFolder).string() +
             " above it belongs to user 65534, not to root"},
    };
    std::string failure;
    ops.failure = &failure;
    ops.uninstallerStartTimeoutMs = 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // The script's one effect is to create `ran`, so the file's absence proves that it never
        // started.
        std::ofstream(c.program) << "#!/bin/sh\n: > '" << ran << "'\n";
        ASSERT_EQ(::chmod(c.program.c_str(), 0755), 0);
        ASSERT_EQ(::chown(c.program.c_str(), c.owner, c.owner), 0);
        // The same program is registered as the product's own and as another maker's, since the
        // two are run through different calls. The second pass writes over both registrations.
        addRegistration(Root::LocalMachine, "Tindra 6 for Studio", kMakerPublisher, ("\"" + c.program + "\"").c_str());
        addRegistration(Root::LocalMachine, "Other", "Someone", ("\"" + c.program + "\"").c_str());
        failure.clear();
        EXPECT_FALSE(ops.runApplicationUninstaller(nullptr, 0, nullptr, nullptr));
        EXPECT_EQ(failure, "its uninstaller " + c.program + " is not run: " + c.reason);
        failure.clear();
        EXPECT_FALSE(ops.runOtherUninstaller("Other", 0, nullptr));
        EXPECT_EQ(failure, "its uninstaller " + c.program + " is not run: " + c.reason);
        EXPECT_FALSE(std::filesystem::exists(ran)) << "root ran an uninstaller another user can change";
    }
}
