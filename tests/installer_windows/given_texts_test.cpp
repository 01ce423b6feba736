// The system's own messages keep their given words: each line below is
// made by the code that says it, in the situation that makes it, and
// compared whole with the text the system is known to say.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "action_test_support.h"
#include "installer/core/backup_file.h"
#include "installer/core/decompress_manager.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/web_address.h"
#include "platform/firewall.h"
#include "tests/installer_core/recording_ui.h"
#include "tests/platform/temp_state.h"

namespace {

using action_test::ActionWini;

// Compares entire lines, so a message with extra words before or after the given text does not
// count as found.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Serves the failure text alone: it shows what was produced in place of the expected line.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A file of the kernel's whose size (4096) says more than it holds.
constexpr const char* kShortFile = "/sys/devices/system/cpu/online";

// Counts the bytes by reading to the end, because the size the file system reports for this file
// is not its length. The content depends on the machine: "0-3" and a line break would give "4".
std::string shortFileSize() {
    std::ifstream file(kShortFile, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return std::to_string(content.size());
}

TEST(GivenTexts, EachMessageSaysItsGivenText) {
    ASSERT_EQ(::geteuid(), 0u) << "the installer runs as root";
    // The last case needs this file; without it the backup would fail for another reason and with
    // another message.
    ASSERT_EQ(::access(kShortFile, R_OK), 0) << kShortFile;
    // A producer returns lines from whichever channel carries its message: an error chain, the
    // console, the journal's details or a log. The test body can then treat every case alike.
    struct Case {
        const char* what;
        // Makes the message in the sandbox `root`; returns every line or
        // error text it produced.
        std::function<std::vector<std::string>(const std::string& root)> produce;
        // A std::string and not a literal, since the last case puts its text together from a size
        // measured at run time.
        std::string expected;
    };
    const Case cases[] = {
        {"a data blob of no size",
         [](const std::string&) {
             // The arguments 0 and 3 come back in the message as cs and cnt: a size of zero
             // together with a count above zero is what gets refused.
             PackageFileReader file;
             FileRecordBlob blob;
             ErrorChain err;
             DecompressHelpers::decompressBlob(err, file, 72, 0, 3, blob);
             // The fallback text turns a missing error into a readable mismatch instead of a null
             // access.
             return std::vector<std::string>{err ? err.newest()->text : "no error"};
         },
         "Invalid size specification for data blob reading (cs: 0, cnt: 3)!"},
        {"an unknown protocol of a firewall port",
         [](const std::string&) {
             ActionWini wini;
             wini.load("<Setup><Firewall><Port Port='8080' Protocol='SCTP'>Render</Port></Firewall></Setup>");
             installer_test::RecordingConsole records;
             RecordingUI ui;
             wini.updateFirewall(&records, &ui);
             return wini.console.lines;
         },
         "WARNING: (Firewall): Unrecognized attribute token for protocol specification"},
        {"a firewall port removed by the uninstallation",
         [](const std::string&) {
             // The rule is put straight into the store, so the removal has something to remove
             // without an installation before it.
             EXPECT_FALSE(platform::firewall::addPort({8080, platform::firewall::kProtocolTcp, "Render", true}).failed());
             ActionWini wini;
             RecordingUI ui;
             // The first field selects the kind of rule, PORT or APP. The detail repeats the
             // fields after it with their tabs kept.
             EXPECT_TRUE(wini.removeFirewallEntry("PORT\t8080\tTCP\tRender", &ui));
             return ui.journal->details;
         },
         "Removed port from firewall: 8080\tTCP\tRender"},
        {"a firewall application removed by the uninstallation",
         [](const std::string&) {
             EXPECT_FALSE(platform::firewall::addApplication({"/opt/render/bin/server", "Render", true}).failed());
             ActionWini wini;
             RecordingUI ui;
             EXPECT_TRUE(wini.removeFirewallEntry("APP\t/opt/render/bin/server", &ui));
             return ui.journal->details;
         },
         "Removed application from firewall: /opt/render/bin/server"},
        {"a web address of a button that is not opened",
         [](const std::string&) {
             ActionWini wini;
             RecordingUI ui;
             installer_test::RecordingConsole log;
             DialogManager manager(&wini, &ui, &log);
             // The part after "URL:" is the address. Its file scheme is refused, and the message
             // goes to the console handed to the DialogManager, not to the one of ActionWini.
             manager.performButtonActions("URL:file:///etc/passwd");
             return log.lines;
         },
         "ERROR: Failed opening URL: file:///etc/passwd (error: not a web address (only http and https are opened))"},
        {"a backup whose source ends before its size (the kernel's files do)",
         [](const std::string& root) {
             BackupFile backup;
             ErrorChain err;
             // The path length passed below includes the terminating zero. If the backup cannot be
             // created, the error chain stays empty and the case fails with "no error".
             if (backup.create((root + "/backup.bin").c_str()) == 0)
                 backup.addFile(err, kShortFile, int(std::strlen(kShortFile)) + 1, 0, false);
             return std::vector<std::string>{err ? err.newest()->text : "no error"};
         },
         "Copy stream mismatch: wanted 4096 bytes, read " + shortFileSize() + ", written " + shortFileSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each case, made before its producer runs, gives the producer its own
        // sandbox root.
        TempState state;
        const std::vector<std::string> lines = c.produce(state.root());
        // EXPECT lets the remaining cases run after a mismatch, so one run shows every text that
        // differs.
        EXPECT_TRUE(has(lines, c.expected)) << "expected: " << c.expected << "\nproduced:\n" << joined(lines);
    }
}

}  // namespace
