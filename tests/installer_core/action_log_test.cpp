/*
 * Checks the action log's text format and the rules by which it is written, read, rewritten and
 * refused. The format tests mostly work on strings; the fixture tests write small logs into a
 * sandbox, run an installer double or a free function over them, and compare bytes, variables or
 * messages. A whole log has two head lines, a NUMVARS line with as many VAR lines as it counts,
 * and then TAB-separated action records. Several tests change the file's mode before the call,
 * since access rights decide whether a log is accepted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/action_log.h"
#include "log_test_support.h"
#include "platform/filesystem.h"
#include "recording_installer.h"

using namespace installer_test;

namespace {

// Adds a way to open a log to the sandbox, whose at() turns a name into a path inside it.
class ActionLogTest : public LogSandbox {
protected:
    // Binary mode keeps CR bytes visible to the readers under test. The caller closes the stream.
    // The check is an EXPECT because googletest's ASSERT macros cannot be used in a function that
    // returns a value.
    std::FILE* open(const std::string& path) {
        std::FILE* f = platform::openCFile(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        return f;
    }
};

// Blanks and TABs at the end go together with the line end, so "VAR\tA\t\t" shrinks to "VAR\tA"
// and trailing empty fields are lost; a blank between words stays.
TEST(ActionLogFormat, TrimLineEnd) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"VAR\tA\tx  \r\n", "VAR\tA\tx"}, {"VAR\tA\t\t", "VAR\tA"}, {"\t\v\f", ""}, {"", ""}, {"a b", "a b"}};
    for (const Case& c : cases) {
        std::string text = c.in;
        trimLineEnd(text);
        EXPECT_EQ(text, c.out);
        // The overload for a plain buffer shortens the text in place by writing a NUL. The string
        // around it keeps its old size, which is why the comparison goes through c_str().
        std::string buffer = c.in;
        trimLineEnd(buffer.data());
        EXPECT_STREQ(buffer.c_str(), c.out);
    }
}

// An escaped field must fit between two TABs on one line and come back unchanged. The percent sign
// is escaped too, otherwise a text such as "c%09" could not be told from an escaped TAB.
TEST(ActionLogFormat, EscapedFieldsCarryTabsAndLineBreaks) {
    for (const std::string& text : {std::string(""), std::string("plain"), std::string("a\tb\r\nc%d"),
                                   std::string("100%"), std::string("\x01\x1f")}) {
        std::string field = escapeLogField(text);
        EXPECT_EQ(field.find_first_of("\t\r\n"), std::string::npos) << field;
        std::string back;
        ASSERT_TRUE(unescapeLogField(field, back)) << field;
        EXPECT_EQ(back, text);
    }
    // The leading colon marks an escaped field and lets an empty text be written as ":". That is
    // why the empty string below is malformed, as are a percent sign without two hex digits and a
    // field without the colon.
    EXPECT_EQ(escapeLogField("a\tb%"), ":a%09b%25");
    std::string out;
    for (const char* bad : {"", "nocolon", ":%", ":%2", ":%zz"}) EXPECT_FALSE(unescapeLogField(bad, out)) << bad;
}

// An old registry value is written as place, key, name, type and data. Only key and name are
// escaped, so the TAB in the key becomes %09 and the empty name a lone colon; the four data bytes
// become the eight hex digits 10000000.
TEST(ActionLogFormat, OldStateRecords) {
    OldRegistryValue value;
    value.place = "HKEY_CURRENT_USER";
    value.key = "Software\\A\tB";
    value.name = "";
    value.type = 4;
    value.data = {0x10, 0, 0, 0};
    const std::string line = oldRegistryValueRecord(value);
    EXPECT_EQ(line, "OLDSTATE\tREGVAL\tHKEY_CURRENT_USER\t:Software\\A%09B\t:\t4\t10000000");
    std::string kind, firewall;
    OldRegistryValue back;
    // recordFields takes off the leading OLDSTATE, as the parser expects to start at the kind. One
    // parser serves both kinds: it reports which it met and fills either the registry value or the
    // firewall text.
    ASSERT_TRUE(parseOldStateRecord(recordFields(line), kind, back, firewall));
    EXPECT_EQ(kind, "REGVAL");
    EXPECT_EQ(back.key, value.key);
    EXPECT_EQ(back.name, "");
    EXPECT_EQ(back.type, 4u);
    EXPECT_EQ(back.data, value.data);

    // The firewall text is carried with its own TABs, so everything after the kind belongs to it.
    ASSERT_TRUE(parseOldStateRecord(recordFields(oldFirewallRecord("APP\t/opt/x")), kind, back, firewall));
    EXPECT_EQ(kind, "FIREWALL");
    EXPECT_EQ(firewall, "APP\t/opt/x");

    // Each line breaks one rule, among them a key without its colon, an empty key, a type that is
    // no number, a single hex digit where bytes need two, a type too large for 32 bits and an
    // unknown kind.
    for (const char* bad : {"REGVAL", "REGVAL\tHKLM\t:k\t:n\t1", "REGVAL\tHKLM\tk\t:n\t1\t00",
                            "REGVAL\tHKLM\t:k\t:n\tx\t00", "REGVAL\tHKLM\t:k\t:n\t1\t0", "REGVAL\tHKLM\t:\t:n\t1\t-",
                            "REGVAL\tHKLM\t:k\t:n\t99999999999\t-", "OTHER\tx"})
        EXPECT_FALSE(parseOldStateRecord(bad, kind, back, firewall)) << bad;
}

// Writes one log with each kind of record and compares it with a stored file byte by byte, so a
// changed separator, field order or line end fails here even if the readers were changed along
// with the writer.
TEST_F(ActionLogTest, EveryRecordKindMatchesTheGoldenBytes) {
    RecordingInstaller installer;
    installer.variables.set("INSTALL_DIR", "/opt/Norda", nullptr, 0, nullptr);
    const std::string path = at("install.log");
    PFileConsole log;
    ErrorChain err;
    log.Open(err, path.c_str(), 0);
    ASSERT_FALSE(err);
    log.flags = 0;
    // The two head lines come before the variables, the order the readers count on. Text goes
    // through "%s" so that a percent sign in it is not taken for a conversion.
    log.Printf("%s", "/opt/Norda/uninstall/install.xml");
    log.Printf("%s", "/opt/Norda/uninstall/backup.bin");
    installer.writeLogVariables(&log);
    OldRegistryValue old;
    old.place = "HKEY_LOCAL_MACHINE";
    old.key = "SOFTWARE\\Norda";
    old.name = "Path";
    old.type = 1;
    // The text "/old" with two bytes a character, low byte first, and a two-byte zero at its end:
    // ten bytes, thus twenty hex digits in the record.
    old.data = {'/', 0, 'o', 0, 'l', 0, 'd', 0, 0, 0};
    for (const std::string& line : {std::string("DIR\t2\t/opt/Norda/bin/"),
                                    std::string("FILE\tCREATE\t/opt/Norda/bin/tool"),
                                    std::string("FILE\tOVER\t/opt/Norda/bin/config.ini"),
                                    oldRegistryValueRecord(old),
                                    std::string("REGKEY\t2\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Norda\\Tool"),
                                    std::string("REGVAL\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Norda\\Tool\tVersion"),
                                    std::string("REGVAL\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Norda\\Tool"),
                                    std::string("REGVAL\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Norda\tPath"),
                                    std::string("MODIFYFILE\tADDAFTER\t/etc/norda.conf\t/opt/Norda/conf.add"),
                                    std::string("MODIFYFILE\t"),
                                    std::string("ENV\tCREATE\tNORDA_HOME"),
                                    std::string("ENV\tREPLACE\tPATH\t/usr/bin"),
                                    std::string("ENV\tADD\tPATH\t/opt/Norda/bin;"),
                                    std::string("ENV\tNONE"),
                                    std::string("INI\tCREATE\t/etc/norda.ini\tMain\tKey\tValue"),
                                    std::string("INI\tREPLACE\t/etc/norda.ini\tMain\tOld\tPrevious"),
                                    std::string("INI\tNONE"),
                                    std::string("SHORTCUT\tCREATE\t/usr/share/applications/norda.desktop"),
                                    oldFirewallRecord("PORT\t8080\tTCP\tNorda web"),
                                    std::string("FIREWALL\tAPP\t/opt/Norda/bin/tool"),
                                    std::string("FIREWALL\tPORT\t8080\tTCP\tNorda web")})
        log.Printf("%s", line.c_str());
    // Closing comes before the comparison, or bytes still buffered would be absent from the file.
    log.Close(err);
    EXPECT_EQ(readBytes(path), golden("action_log_all_records.log"));
}

// Two targets are told apart: 1 is the log and 2 the configuration. ExcludeFrom names targets
// without regard to case, and an entry without it excludes from both. In "config; log" the second
// item is " log" with its blank, which matches nothing, so SPACED stays in the log.
TEST_F(ActionLogTest, ExcludedTemporaryAndUnwritableVariablesStayOut) {
    RecordingInstaller installer;
    installer.load(
        "<NordaGroupInstallation><InstallerExcludeVariables><V ExcludeFrom=\"config\">CONFIG_ONLY</V>"
        "<V ExcludeFrom=\"config; log\">SPACED</V><V>BOTH</V><V ExcludeFrom=\"LOG\">LOG_ONLY</V>"
        "</InstallerExcludeVariables></NordaGroupInstallation>");
    for (const char* name : {"CONFIG_ONLY", "SPACED", "BOTH", "LOG_ONLY", "KEPT"})
        installer.variables.set(name, "v", nullptr, 0, nullptr);
    installer.variables.set("SECRET", "pw", nullptr, kVariableTemporary, nullptr);
    // Written as it is, this value would end its VAR line and start a line of its own that readers
    // take for a FILE record. The variable therefore has to stay out of the log as a whole.
    installer.variables.set("INJECT", "x\r\nFILE\tCREATE\t/etc/passwd", nullptr, 0, nullptr);
    // The exclusions take effect only with this call, so it has to come before the questions and
    // the writing below.
    installer.readExcludedVariables();
    EXPECT_TRUE(installer.isVariableIncluded("CONFIG_ONLY", 1));
    EXPECT_FALSE(installer.isVariableIncluded("CONFIG_ONLY", 2));
    EXPECT_TRUE(installer.isVariableIncluded("SPACED", 1)) << "list items are not trimmed";
    EXPECT_FALSE(installer.isVariableIncluded("BOTH", 1));
    EXPECT_FALSE(installer.isVariableIncluded("LOG_ONLY", 1));
    EXPECT_TRUE(installer.isVariableIncluded("LOG_ONLY", 2));
    EXPECT_FALSE(installer.isVariableIncluded("SECRET", 1));
    EXPECT_FALSE(installer.isVariableIncluded("SECRET", 2));
    EXPECT_FALSE(installer.isVariableIncluded(nullptr, 1));

    // Emptied so that the message about INJECT looked for below can only come from the writing
    // that follows.
    installer.console.lines.clear();
    RecordingConsole out;
    installer.writeLogVariables(&out);
    ASSERT_FALSE(out.lines.empty());
    std::string all;
    for (const std::string& line : out.lines) all += line + "\n";
    EXPECT_NE(all.find("VAR\tKEPT\tv"), std::string::npos);
    EXPECT_NE(all.find("VAR\tCONFIG_ONLY\tv"), std::string::npos);
    EXPECT_EQ(all.find("SECRET"), std::string::npos);
    EXPECT_EQ(all.find("/etc/passwd"), std::string::npos);
    EXPECT_EQ(all.find("LOG_ONLY"), std::string::npos);
    // The variable left out is reported on the installer's console, not dropped in silence.
    EXPECT_TRUE(installer.console.contains("INJECT"));
    // NUMVARS counts exactly the lines written.
    EXPECT_EQ(out.lines[0], "NUMVARS\t" + std::to_string(out.lines.size() - 1));
}

// A name excluded more than once is kept out of every target any of its
// exclusions names, wherever the exclusions come from.
TEST_F(ActionLogTest, ExclusionsOfOneNameAddUp) {
    RecordingInstaller installer;
    installer.load(
        "<NordaGroupInstallation><InstallerExcludeVariables><V ExcludeFrom=\"log\">TWICE</V>"
        "<V ExcludeFrom=\"config\">TWICE</V><V ExcludeFrom=\"log\">LOG</V><V ExcludeFrom=\"log\">LOG</V>"
        "<V ExcludeFrom=\"config\">TEMP</V></InstallerExcludeVariables></NordaGroupInstallation>");
    for (const char* name : {"TWICE", "LOG", "KEPT"}) installer.variables.set(name, "v", nullptr, 0, nullptr);
    // Its list entry names only the configuration; the temporary flag is what keeps it out of the
    // log.
    installer.variables.set("TEMP", "t", nullptr, kVariableTemporary, nullptr);
    installer.readExcludedVariables();
    // Names are compared with their case: "twice" is not the excluded "TWICE" and so counts as
    // included in both targets.
    struct Case {
        const char* name;
        bool inLog, inConfig;
    } cases[] = {{"TWICE", false, false}, {"LOG", false, true}, {"TEMP", false, false}, {"KEPT", true, true},
                 {"twice", true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(installer.isVariableIncluded(c.name, 1), c.inLog) << c.name;
        EXPECT_EQ(installer.isVariableIncluded(c.name, 2), c.inConfig) << c.name;
        // The targets are bits, and 3 asks for both at once. The answer is yes only if neither
        // excludes the name: LOG may go into the configuration but not into the log, so 3 gives
        // false.
        EXPECT_EQ(installer.isVariableIncluded(c.name, 3), c.inLog && c.inConfig) << c.name;
    }
}

// A variable becomes secret through the dialog field of the same name. It is stored without any
// flag; readExcludedVariables finds the password field and marks the stored variable as temporary,
// and that keeps it out of both targets.
TEST_F(ActionLogTest, PasswordFieldsAreSecret) {
    RecordingInstaller installer;
    DialogDescriptor dialog;
    DialogFieldDescriptor field;
    copyBounded(field.name, "PASSWORD", sizeof field.name);
    field.type = FieldType::Password;
    dialog.fields.append(field);
    installer.dialogs.append(dialog);
    installer.variables.set("PASSWORD", "hunter2", nullptr, 0, nullptr);
    installer.readExcludedVariables();
    EXPECT_FALSE(installer.isVariableIncluded("PASSWORD", 1));
    EXPECT_FALSE(installer.isVariableIncluded("PASSWORD", 2));
    VariableRecord record;
    // An ASSERT, since the record holds nothing worth checking unless the lookup filled it.
    ASSERT_EQ(installer.variables.lookup("PASSWORD", nullptr, 0, &record), kVariableStored);
    EXPECT_TRUE(record.flags & kVariableTemporary);
}

TEST_F(ActionLogTest, ReadingTheVariableSection) {
    // The longest value that is accepted; one character more is refused.
    const std::string longValue(1559, 'v');
    const std::string tooLong(1560, 'w');
    const std::string path = at("log");
    // NUMVARS counts five lines, the overlong one included. That line is skipped but still uses up
    // its place, so B after it is read and the FILE record is not taken for a variable.
    writeBytes(path, "desc\r\nbackup\r\nNUMVARS\t5\r\nVAR\tA\tone  \r\nVAR\tEMPTY\t\r\nVAR\tLONG\t" + longValue +
                         "\r\nVAR\tTOOLONG\t" + tooLong + "\r\nVAR\tB\ttwo\r\nFILE\tCREATE\t/x\r\n");
    RecordingInstaller installer;
    // Given a value beforehand, so that reading the empty one from the log is seen to replace it.
    installer.variables.set("EMPTY", "before", nullptr, 0, nullptr);
    std::FILE* f = open(path);
    EXPECT_TRUE(installer.readLogVariables(f)) << "the overlong value did not parse";
    std::fclose(f);
    // Larger than the longest accepted value, so a value cut short could not be blamed on this
    // buffer.
    char value[2000];
    installer.variables.getValue("A", value, sizeof value);
    // A value reads back as written: its blanks kept, an empty one empty.
    EXPECT_STREQ(value, "one  ");
    installer.variables.getValue("EMPTY", value, sizeof value);
    EXPECT_STREQ(value, "");
    installer.variables.getValue("LONG", value, sizeof value);
    EXPECT_EQ(std::string(value), longValue);
    EXPECT_EQ(installer.variables.getValue("TOOLONG", value, sizeof value), kVariableUndefined);
    installer.variables.getValue("B", value, sizeof value);
    EXPECT_STREQ(value, "two");
    // One bad line is reported and passed over; it does not stop the read with an exception as the
    // failures in the next test do.
    EXPECT_TRUE(installer.console.contains("ERROR: Format error in variable format in log file"));
}

// These faults leave the reader unable to tell where the variables end, so it throws: no NUMVARS
// on the third line, a blank where the TAB belongs, and a count of 3 with only two lines to
// follow.
TEST_F(ActionLogTest, ReadingFailures) {
    struct Case {
        const char* content;
        const char* message;
    } cases[] = {
        {"a\r\nb\r\nFILE\tCREATE\t/x\r\n", "ERROR: No variable number found in the provided log file!"},
        {"a\r\nb\r\nNUMVARS 2\r\n", "ERROR: Error parsing the number of variables in log file!"},
        {"a\r\nb\r\nNUMVARS\t3\r\nVAR\tX\t1\r\nVAR\tY\t2\r\n",
         "ERROR: Encountered EOF before expected number of variables (3)!"},
    };
    for (const Case& c : cases) {
        writeBytes(at("log"), c.content);
        RecordingInstaller installer;
        std::FILE* f = open(at("log"));
        try {
            installer.readLogVariables(f);
            ADD_FAILURE() << c.content;
        } catch (const InstallerError& e) {
            EXPECT_STREQ(e.message(), c.message);
        }
        // The stream stays the caller's even when the reader throws, so it is closed here on both
        // ways out.
        std::fclose(f);
    }
    RecordingInstaller installer;
    EXPECT_THROW(installer.readLogVariables(nullptr), InstallerError);
    // Without a log to read from, this entry point answers -1, while the one that is handed a null
    // stream throws.
    EXPECT_EQ(installer.readOpenLogVariables(), -1);
}

TEST_F(ActionLogTest, OneVariableOfAnotherLog) {
    writeBytes(at("log"), "a\r\nb\r\nNUMVARS\t2\r\nVAR\tName\tvalue\r\nVAR\tOther\tx\r\n");
    RecordingInstaller installer;
    char buffer[16];
    // Four bytes hold "val" and the closing NUL. A value cut to the buffer still counts as found,
    // so true does not mean the value is whole.
    EXPECT_TRUE(installer.readLogVariable(at("log").c_str(), "Name", buffer, 4));
    EXPECT_STREQ(buffer, "val");
    // Names are matched with their case. An unknown name, an absent log and a null path all give
    // false without an exception, unlike readPreviousLogVariables, which throws for an absent log.
    EXPECT_FALSE(installer.readLogVariable(at("log").c_str(), "name", buffer, sizeof buffer));
    EXPECT_FALSE(installer.readLogVariable(at("missing").c_str(), "Name", buffer, sizeof buffer));
    EXPECT_FALSE(installer.readLogVariable(nullptr, "Name", buffer, sizeof buffer));
}

TEST_F(ActionLogTest, UntrustedPreviousLogIsRefused) {
    writeBytes(at("log"), "a\r\nb\r\nNUMVARS\t1\r\nVAR\tX\t1\r\n");
    RecordingInstaller installer;
    EXPECT_NO_THROW(installer.readPreviousLogVariables(at("log").c_str()));
    // 0646 lets users outside the owner and group write. The same content was accepted a moment
    // ago, so the mode alone causes the refusal.
    ASSERT_EQ(::chmod(at("log").c_str(), 0646), 0);
    try {
        installer.readPreviousLogVariables(at("log").c_str());
        ADD_FAILURE();
    } catch (const InstallerError& e) {
        EXPECT_NE(std::string(e.message()).find("can be changed by users other than its owner"), std::string::npos);
    }
    EXPECT_THROW(installer.readPreviousLogVariables(at("none").c_str()), InstallerError);
}

// The installer whose log file path is a file in the sandbox.
class LogPathInstaller : public RecordingInstaller {
public:
    // The result 0 means the buffer holds the path and 1 that there is none; with an empty logPath
    // the buffer is still set, to an empty text.
    int getInstallLogFile(char* buffer, int size) override {
        copyBounded(buffer, logPath.c_str(), size);
        return logPath.empty() ? 1 : 0;
    }
    std::string logPath;
};

TEST_F(ActionLogTest, RewriteReplacesOnlyTheSection) {
    const std::string head = "desc\r\nbackup\r\n";
    // These records begin like variables on purpose. The section must end after the number of
    // lines NUMVARS gives; going on as long as lines start with "VAR", or searching for that text,
    // would swallow or misplace some of them.
    const std::string tail = "ENV\tCREATE\tVARIABLE_X\r\nVAR-like record\r\nFILE\tCREATE\t/x\r\n";
    LogPathInstaller installer;
    installer.logPath = at("install.log");
    writeBytes(installer.logPath, head + "NUMVARS\t2\r\nVAR\tOLD\t1\r\nVAR\tOLD2\t2\r\n" + tail);
    ::chmod(installer.logPath.c_str(), 0640);
    installer.variables.set("NEW", "value", nullptr, 0, nullptr);
    installer.rewriteLogVariables();
    // The old count of 2 becomes 1 along with the lines, while head and tail come back byte for
    // byte.
    EXPECT_EQ(readBytes(installer.logPath), head + "NUMVARS\t1\r\nVAR\tNEW\tvalue\r\n" + tail);
    struct stat st {};
    ASSERT_EQ(::stat(installer.logPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the log keeps its mode";
    // Nothing is left beside it.
    int entries = 0;
    // Counts the regular files in the sandbox: a temporary copy left behind by the rewriting would
    // make it two.
    for (auto& e : std::filesystem::directory_iterator(sandbox)) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1);

    // A section at the very end gets its fresh content too.
    writeBytes(installer.logPath, head + "NUMVARS\t1\r\nVAR\tOLD\t1\r\n");
    installer.rewriteLogVariables();
    EXPECT_EQ(readBytes(installer.logPath), head + "NUMVARS\t1\r\nVAR\tNEW\tvalue\r\n");

    // Without a section there is nothing to replace. The call has to throw and leave the file as
    // it was, not add a section or cut the log.
    writeBytes(installer.logPath, head);
    EXPECT_THROW(installer.rewriteLogVariables(), InstallerError);
    EXPECT_EQ(readBytes(installer.logPath), head);
    installer.logPath = at("missing.log");
    EXPECT_THROW(installer.rewriteLogVariables(), InstallerError);
}

// Write permission for the group or for others makes a log unfit, since its records decide what is
// undone later. Read permission does not matter: 0644 passes while 0664 and 0646 do not.
TEST_F(ActionLogTest, UntrustedActionLogs) {
    const std::string path = at("install.log");
    writeBytes(path, "x\r\n");
    struct Case {
        unsigned mode;
        bool trusted;
    } cases[] = {{0644, true}, {0600, true}, {0664, false}, {0646, false}, {0666, false}};
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        // The check is given the open stream along with the path, so it can judge the very file
        // that will be read.
        std::FILE* f = open(path);
        ErrorChain err;
        checkActionLogTrust(err, f, path.c_str());
        EXPECT_EQ(!err, c.trusted) << std::oct << c.mode;
        std::fclose(f);
    }
    // Giving a file away needs root, so this part runs only then. The mode is set back to 0644
    // first, which leaves the foreign owner as the only ground for refusal.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        ASSERT_EQ(::chown(path.c_str(), 1234, 1234), 0);
        std::FILE* f = open(path);
        ErrorChain err;
        checkActionLogTrust(err, f, path.c_str());
        EXPECT_TRUE(err) << "running as root, a log root does not own is refused";
        std::fclose(f);
    }
}

TEST(ActionLogFormat, LongLinesAreReadWhole) {
    TempState state;
    const std::string path = state.root() + "/long";
    std::string big(10000, 'x');
    // Ten bytes over the limit: the line is cut to kMaxLineBytes and flagged, and its rest is
    // skipped, so the next call gives "last" and not the ten surplus bytes.
    std::string huge(ActionLogFormat::kMaxLineBytes + 10, 'y');
    writeBytes(path, big + "\r\n" + huge + "\nlast");
    std::FILE* f = platform::openCFile(path.c_str(), "rb");
    std::string line;
    // Starts as true to show that the reader clears the flag for a line that fits.
    bool overlong = true;
    ASSERT_TRUE(readLogLine(f, line, &overlong));
    EXPECT_FALSE(overlong);
    // Only the LF is taken off; the CR of a CR LF pair stays for the caller to trim.
    EXPECT_EQ(line, big + "\r");
    ASSERT_TRUE(readLogLine(f, line, &overlong));
    EXPECT_TRUE(overlong);
    EXPECT_EQ(line.size(), ActionLogFormat::kMaxLineBytes);
    ASSERT_TRUE(readLogLine(f, line, &overlong));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(readLogLine(f, line));
    std::fclose(f);
}

// The log read once into memory gives exactly the lines (and overlong
// flags) the stream reader gives, malformed logs included: the
// uninstallation goes by the one, other readers by the other. A trusted
// log is seen where it lies, another one read into memory: both the same.
TEST(ActionLogFormat, TheLogReadOnceGivesTheStreamsLines) {
    // The stream reader takes lines in pieces. The cases below end a line exactly after one piece,
    // one byte later, and several pieces on, where joining them could go wrong.
    const std::string piece(4095, 'p');
    // The texts with a NUL inside give their length, as a string made from the bare literal would
    // stop there. In the first two of them the length also counts the literal's closing NUL, so
    // those logs end in a NUL byte.
    const std::string cases[] = {
        "",
        "a\r\nb\r\n",
        "no line end",
        "\n\n\r\n",
        std::string("NUL\0inside\r\nnext\r\n", 19),
        std::string("\0\nafter a NUL at the start\n", 27),
        piece + "\nexactly one piece before its line end\n",
        piece + "q\n" + std::string(3 * 4096 + 17, 'r'),
        std::string(ActionLogFormat::kMaxLineBytes + 5000, 'y') + "\nlast",
        std::string(5000, 's') + std::string("\0", 1) + std::string(5000, 't') + "\nend",
    };
    TempState state;
    const std::string path = state.root() + "/log";
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "seen where it lies" : "read into memory");
        for (const std::string& content : cases) {
            writeBytes(path, content);
            // The mode chooses the way readLogText takes: 0600 is trusted, 0666 is not. An
            // untrusted log is still read here, only differently.
            ASSERT_EQ(::chmod(path.c_str(), trusted ? 0600 : 0666), 0);
            // Two streams on the same file, because each reader moves its own position.
            std::FILE* stream = platform::openCFile(path.c_str(), "rb");
            std::FILE* whole = platform::openCFile(path.c_str(), "rb");
            ASSERT_TRUE(stream && whole);
            LogText text;
            ASSERT_TRUE(readLogText(whole, &text));
            EXPECT_EQ(text.text, content);
            // Only a log read into memory owns its bytes; one seen where it lies owns none, and
            // neither does an empty one.
            EXPECT_EQ(text.owned.empty(), trusted || content.empty());
            std::string expected, got;
            bool expectedOverlong = false, gotOverlong = false;
            for (int line = 0;; ++line) {
                const bool more = readLogLine(stream, expected, &expectedOverlong);
                // Must be an ASSERT: if one reader ended before the other, going on would compare
                // lines that do not belong together, and the loop has no other bound.
                ASSERT_EQ(readLogLine(text, got, &gotOverlong), more)
                    << "line " << line << " of case " << content.size();
                if (!more) break;
                EXPECT_EQ(got, expected) << "line " << line;
                EXPECT_EQ(gotOverlong, expectedOverlong) << "line " << line;
            }
            std::fclose(stream);
            std::fclose(whole);
        }
    }
}

// Looking for the lines of one kind gives exactly the lines, of that kind,
// that reading every line gives, malformed logs included (a NUL makes the
// stream reader run a line on into the next one).
TEST(ActionLogFormat, TheLinesOfOneKindAreThoseEveryLineGives) {
    const std::string key = "JOURNAL";
    const std::string piece(4095, 'p');
    // The marks to find stand at a line's start, inside a line, cut in two by a line end, behind a
    // NUL and across a piece's edge. Where a NUL joins two lines, a search for the bytes after
    // each LF alone would report a line the stream reader does not see.
    const std::string cases[] = {
        "",
        "JOURNAL\tINSTALL\t-\r\n",
        "FILE\ta\r\nJOURNAL\tUNINSTALL\t-\r\nFILE\tb\r\nJOURNAL\tsecond\r\n",
        "JOURNAL without its line end",
        "JOURN\r\nAL\r\nJOURNA",
        std::string("FILE\0inside\r\nJOURNAL\tjoined to the line before\r\nJOURNAL\tits own\r\n", 65),
        std::string("JOUR\0NAL\r\nJOURNAL\tafter\r\n", 25),
        std::string("JOURNAL\0cut\r\nmore\r\n", 19),
        "JOURNAL" + piece + "\nJOURNAL\tafter a line of two pieces\n",
        piece + "JOURNAL\n",
        "JOURNAL\t" + std::string(ActionLogFormat::kMaxLineBytes + 10, 'o') + "\nJOURNAL\tnext\n",
        "FILE\tJOURNAL inside a line\r\nJOURNALJOURNAL\r\n\nJOURNAL",
        "\r\nJOURNAL\r\nFILE\tx\r\n" + piece + "\nJOURNAL\tafter a long line\n",
    };
    for (const std::string& content : cases) {
        SCOPED_TRACE(content.substr(0, 40));
        // Two texts over the same content, since each keeps its own reading position. The first is
        // read line by line and filtered, which gives the reference for the search.
        LogText every, kind;
        every.text = content;
        kind.text = content;
        std::vector<std::pair<std::string, bool>> expected, got;
        std::string line;
        bool overlong = false;
        while (readLogLine(every, line, &overlong))
            if (recordIs(line, key.c_str())) expected.emplace_back(line, overlong);
        while (readLogLineStartingWith(kind, key, line, &overlong)) got.emplace_back(line, overlong);
        EXPECT_EQ(got, expected);
        // Once the search finds no more, the position is at the very end, as after a full read.
        EXPECT_EQ(kind.at, content.size());
    }
}

// The trusted log read line by line as it comes (never held whole) gives
// the lines the whole text splits into, however the reads cut them; a log
// that is not trusted gives the refusal and no line counts.
TEST(ActionLogFormat, TheTrustedLogLineByLineIsTheWholeTextsLines) {
    const size_t piece = 65536;  // what one read takes at most
    // Line ends are laid around the edge of a read: as its last byte, as the first byte of the
    // next, and as a CR LF that just fills it. Another line runs over more than three reads and
    // must still arrive in one call.
    const std::string cases[] = {
        "",
        "a\r\nb\r\n",
        "no line end",
        "\n\n\r\n",
        std::string(piece - 1, 'a') + "\nb\n",
        std::string(piece, 'a') + "\nb",
        std::string(piece - 2, 'a') + "\r\n" + std::string(3 * piece + 5, 'c') + "\r\nlast",
        std::string("NUL\0inside\r\n", 13) + std::string(2 * piece, 'z'),
    };
    TempState state;
    const std::string path = state.root() + "/log";
    for (const std::string& content : cases) {
        SCOPED_TRACE(content.size());
        writeBytes(path, content);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        std::vector<std::string> expected, got;
        // logLineEnd gives the position just past the line's end, so each expected line keeps its
        // CR and LF and the next one starts right there; a last line without an end runs to the
        // end of the text.
        for (size_t start = 0; start < content.size();) {
            const size_t end = logLineEnd(content, start);
            expected.push_back(content.substr(start, end - start));
            start = end;
        }
        ErrorChain err;
        // Each line arrives as a view and is copied into a string, since the view need not stay
        // valid after the callback returns.
        readTrustedLogLines(err, path.c_str(), [&](std::string_view line) { got.emplace_back(line); }, "action log",
                            ActionLogFormat::kMaxLogBytes);
        EXPECT_FALSE(err);
        EXPECT_EQ(got, expected);
    }
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ErrorChain err;
    readTrustedLogLines(err, path.c_str(), [](std::string_view) {}, "action log", ActionLogFormat::kMaxLogBytes);
    ASSERT_TRUE(err);
    // The name passed in, "action log", is what the message calls the file, followed by its path.
    EXPECT_NE(std::string(err.newest()->text).find("ERROR: The action log " + path + " is refused: "), std::string::npos)
        << err.newest()->text;
}

}  // namespace

namespace {

// Two consoles have the same log open at once, and both records must survive. If each wrote from
// the end it saw when opening, the second record would land on top of the first.
TEST_F(ActionLogTest, LaterRecordsAreAppended) {
    const std::string path = at("install.log");
    writeBytes(path, "a\r\nb\r\n");
    PFileConsole first, second;
    ErrorChain err;
    ASSERT_FALSE(openActionLogForAppending(err, first, path.c_str())) << ErrorChain::toString(err).c_str();
    ASSERT_FALSE(openActionLogForAppending(err, second, path.c_str()));
    first.WriteLine("REGVAL\tHKEY_CURRENT_USER\tSoftware\\A\tX");
    second.WriteLine("REGVAL\tHKEY_CURRENT_USER\tSoftware\\B\tY");
    first.Close(err);
    second.Close(err);
    EXPECT_EQ(readBytes(path),
              "a\r\nb\r\nREGVAL\tHKEY_CURRENT_USER\tSoftware\\A\tX\r\nREGVAL\tHKEY_CURRENT_USER\tSoftware\\B\tY\r\n");

    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    PFileConsole untrusted;
    EXPECT_TRUE(openActionLogForAppending(err, untrusted, path.c_str()));
    // A refusal leaves the console closed, so nothing can be written through it afterwards.
    EXPECT_FALSE(untrusted.IsOpen());
    writeBytes(at("target"), "t");
    // A link is refused even though its target is an ordinary file, and the target keeps its
    // content.
    ASSERT_EQ(::symlink(at("target").c_str(), at("link.log").c_str()), 0);
    EXPECT_TRUE(openActionLogForAppending(err, untrusted, at("link.log").c_str()));
    EXPECT_EQ(readBytes(at("target")), "t");
}

}  // namespace

namespace {

// The head of a log before anything is undone on its strength: line 1 an
// existing description's full path, line 2 empty or a full path, no
// control characters.
TEST_F(ActionLogTest, DamagedHeadsAreRefused) {
    writeBytes(at("desc.xml"), "<x/>");
    // A full path that exists is not enough for the first line: this one is a folder and is
    // refused.
    std::filesystem::create_directories(at("folder"));
    const std::string desc = at("desc.xml");
    // A bare LF is accepted as a line end as well as CR LF. The second line must be present even
    // when it is empty, so a description followed by a single line end is damaged.
    struct Case {
        std::string content;
        bool damaged;
    } cases[] = {
        {desc + "\r\n" + at("backup.bin") + "\r\nNUMVARS\t0\r\n", false},
        {desc + "\n\n", false},
        {desc + "\r\n", true},  // nothing after the first line
        {"", true},
        {"\r\n\r\n", true},
        {"desc.xml\r\n\r\n", true},
        {at("missing.xml") + "\r\n\r\n", true},
        {at("folder") + "\r\n\r\n", true},
        {desc + "\x01\r\n\r\n", true},
        {"\x7f\x45LF\x02\x01\x01garbage\r\n\r\n", true},
        {desc + "\r\nbackup.bin\r\n", true},
        {std::string(2000, '/') + "\r\n\r\n", true},
    };
    for (const Case& c : cases) {
        writeBytes(at("install.log"), c.content);
        ErrorChain err;
        checkActionLogHead(err, at("install.log").c_str());
        EXPECT_EQ(bool(err), c.damaged) << c.content;
        if (err) {
            EXPECT_EQ(err.code(), -1);
            // rfind with position 0 looks only at the start of the text, so the message has to
            // begin with these words.
            EXPECT_EQ(std::string(err.newest()->text).rfind("The action log " + at("install.log") + " is damaged: ", 0),
                      0u)
                << err.newest()->text;
        }
    }
    ErrorChain missing;
    EXPECT_TRUE(bool(checkActionLogHead(missing, at("no.log").c_str())));
}

// A refusal names the file and ends with why. However long the path, the
// reason reaches the person: whole in the record when it fits, else also
// as the record's cause, which the chain's text shows.
TEST_F(ActionLogTest, AReasonIsKeptPastTheRecordsBound) {
    // Five folder names of 100 characters, 505 with their slashes: each is short enough for a file
    // system, but together they crowd the reason out of a record's bounded text.
    std::string deep;
    for (char c : {'d', 'e', 'f', 'g', 'h'}) deep += std::string(100, c) + "/";
    struct Case {
        const char* name;
        std::string folder;  // below the sandbox
        // Makes the log at `log` fail and returns the error and the reason it must carry.
        std::function<void(const std::string& log, ErrorChain& err)> fail;
        const char* start;  // the newest record's text starts with this and the path
        const char* reason;
    } cases[] = {
        {"a log others can write", "", [](const std::string& log, ErrorChain& err) {
             ::chmod(log.c_str(), 0666);
             copyTrustedLog(err, log.c_str(), (log + ".copy").c_str());
         }, "ERROR: The action log ", "it can be changed by users other than its owner (mode 0666)"},
        {"a log others can write, by a long path", deep, [](const std::string& log, ErrorChain& err) {
             ::chmod(log.c_str(), 0666);
             copyTrustedLog(err, log.c_str(), (log + ".copy").c_str());
         }, "ERROR: The action log ", "it can be changed by users other than its owner (mode 0666)"},
        {"a damaged head, by a long path", deep, [](const std::string& log, ErrorChain& err) {
             // The content is replaced, the mode is not: the refusal comes from the first line.
             writeBytes(log, "x\r\n");
             checkActionLogHead(err, log.c_str());
         }, "The action log ", "its first line is no full path of a saved installation description"},
        {"a log that cannot be opened, by a long path", deep, [](const std::string& log, ErrorChain& err) {
             ASSERT_EQ(::unlink(log.c_str()), 0);
             // Opening a FIFO for reading normally waits until someone opens it for writing. The
             // check has to recognise it and give the reason instead of hanging.
             ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
             checkActionLogHead(err, log.c_str());
         }, "The action log ", "it is a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(at(c.folder));
        const std::string log = at(c.folder + "install.log");
        // Starts from a log with a well-formed head, so that each case fails only for what its own
        // function does to it.
        writeBytes(log, at("desc.xml") + "\r\n\r\n");
        ErrorChain err;
        c.fail(log, err);
        ASSERT_TRUE(err);
        EXPECT_EQ(err.code(), -1);
        const std::string newest = err.newest()->text;
        // Only the first 100 characters of the path are compared, as a long one may be cut in the
        // record.
        EXPECT_EQ(newest.rfind(c.start + log.substr(0, 100), 0), 0u) << newest;
        const std::string shown = ErrorChain::toString(err).c_str();
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        // A record that holds it whole has no second copy of it.
        if (c.folder.empty()) {
            EXPECT_EQ(err.newest()->cause, nullptr) << shown;
        }
        // The next case may use the same path, and writing to it would keep the mode 0666 or, with
        // the FIFO, wait for a reader.
        std::filesystem::remove(log);
    }
}

// A record is readable if its kind is known, its second word is one that kind allows and its
// fields are in number and place. An empty line passes, and so does a bare ENV. NUMVARS is refused
// here, because it belongs to the variable section and not to the actions.
TEST(ActionLogFormat, ReadableRecords) {
    struct Case {
        const char* line;
        bool readable;
    } cases[] = {
        {"", true},
        {"FILE\tCREATE\t/a", true},
        {"FILE\tOVER\t/a", true},
        {"FILE\tCREAVE\t/a", false},
        {"FILE\t/a", false},
        {"FIME\tCREATE\t/a", false},
        {"DIR\t2\t/a/b/", true},
        {"DIR\tx\t/a/", false},
        {"ENV", true},
        {"ENV\tADD\tPATH\t/x", true},
        {"INI\tCREATE\t/f\ts\tk\tv", true},
        {"SHORTCUT\tCREATE\t/s", true},
        {"MODIFYFILE\tADDAFTER\t/t\t/s", true},
        {"FIREWALL\tPORT\t80\tTCP\tn", true},
        {"FIREWALL\tPIRT\t80\tTCP\tn", false},
        {"REGKEY\t1\tHKEY_LOCAL_MACHINE\tSOFTWARE\\A", true},
        {"REGKEY\tHKEY_LOCAL_MACHINE\tSOFTWARE\\A", false},
        {"REGVAL\tHKLM\tSOFTWARE\\A\tv", true},
        {"REGVAL\tHKLM", false},
        {"OLDSTATE\tFIREWALL\tAPP\t/a", true},
        {"OLDSTATE\tREGVAL\tbroken", false},
        {"JOURNAL\tINSTALL\t-", true},
        {"JOURNAL\tUNINSTALL\t/a/backup.tmp", true},
        {"JOURNAL\tREINSTALL\t-", false},
        {"NUMVARS\t0", false},
        {"\x01\x02\x03", false},
        // Each TAB ends a field: an empty one keeps its place.
        {"FILE\t\tCREATE\t\t/a\t", false},
        {"REGVAL\tHKLM\t\tSoftware\\Other", true},  // the value "Software\Other" of the place's root
        {"REGVAL\t\tHKLM\tSoftware\\Other\tv", false},
        {"REGKEY\t1\t\tHKEY_LOCAL_MACHINE\tSOFTWARE\\A", false},
        {"FILE\tCREATE", false},
        {"REGKEY\t1\tHKEY_LOCAL_MACHINE\tSOFTWARE\\A\textra", false},
        {"JOURNAL\t", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isReadableRecord(c.line), c.readable) << c.line;
}

// One splitter for every reader: each TAB ends a field, so an empty field
// keeps its place; with a count the last field takes the rest.
TEST(ActionLogFormat, FieldsSplitAtEachTab) {
    struct Case {
        const char* text;
        // 0 sets no limit. With 5, "CREATE\t/f\t\tk\tv\tw" gives "v\tw" as its fifth field, so a
        // last value may hold TABs. An empty text has no fields at all, while a lone TAB parts two
        // empty ones.
        size_t count;
        std::vector<std::string> fields;
    } cases[] = {
        {"", 0, {}},
        {"a", 0, {"a"}},
        {"a\tb\tc", 0, {"a", "b", "c"}},
        {"HKLM\t\tSoftware\\Other", 0, {"HKLM", "", "Software\\Other"}},
        {"\ta", 0, {"", "a"}},
        {"a\t", 0, {"a", ""}},
        {"\t", 0, {"", ""}},
        {"CREATE\t/f\t\tk\tv\tw", 5, {"CREATE", "/f", "", "k", "v\tw"}},
        {"PORT\t80", 4, {"PORT", "80"}},
        {"a\t\tb", 1, {"a\t\tb"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitFields(c.text, c.count), c.fields) << c.text << " / " << c.count;
    // Takes off the kind and exactly one TAB; the empty field further on stays, or the key would
    // move into its place.
    EXPECT_EQ(recordFields("REGVAL\tHKLM\t\tSoftware"), "HKLM\t\tSoftware");
    EXPECT_EQ(recordFields("MODIFYFILE"), "");
}

// A field before its record's last may not be empty; any field may not
// hold what would split or cut the record.
TEST(ActionLogFormat, FieldFaults) {
    struct Case {
        // In the case for 0x01 the literal is split before the b, which is a hex digit and would
        // become part of the escape.
        const char* text;
        const char* last;   // as a record's last field
        const char* inner;  // as a field before it
    } cases[] = {
        {"", nullptr, "it is empty"},
        {"Software\\Other", nullptr, nullptr},
        {"a\tb", "it holds a TAB", "it holds a TAB"},
        {"a\nb", "it holds a line break", "it holds a line break"},
        {"a ", "it ends with a blank", "it ends with a blank"},
        // Every byte the head's reader refuses, each named: a folder
        // holding one was installed and could never be removed.
        {"/opt/a\x01" "b", "it holds the control character 0x01", "it holds the control character 0x01"},
        {"a\x08", "it holds the control character 0x08 (backspace)", "it holds the control character 0x08 (backspace)"},
        {"\x1b[0m", "it holds the control character 0x1b (escape)", "it holds the control character 0x1b (escape)"},
        {"a\x1f", "it holds the control character 0x1f", "it holds the control character 0x1f"},
        {"home\r", "it holds a carriage return (CR)", "it holds a carriage return (CR)"},
        {"\x7f\xc3\xa9", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const char* last = logFieldFault(c.text);
        const char* inner = innerLogFieldFault(c.text);
        // Null means no fault. It is turned into an empty text on both sides, so that a case
        // without a fault and one with a message go through the same comparison.
        EXPECT_STREQ(last ? last : "", c.last ? c.last : "") << c.text;
        EXPECT_STREQ(inner ? inner : "", c.inner ? c.inner : "") << c.text;
    }
}

// The writers' check and the head's reader go by one table: every byte one
// refuses, the other does, and a field the writers accept is a head line the
// reader takes.
TEST(ActionLogFormat, WritersRefuseEveryByteTheHeadsReaderRefuses) {
    // Counts in an int: a char could not hold 256, and the loop would not end.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string field = "/opt/a" + std::string(1, char(byte)) + "b";
        SCOPED_TRACE(byte);
        EXPECT_EQ(logFieldFault(field) != nullptr, headLineFault(field) != nullptr);
        // Everything below 0x20 is refused, TAB and line ends included. A blank passes here
        // because it is not at the end, and so do 0x7f and the bytes above it.
        EXPECT_EQ(logFieldFault(field) != nullptr, byte < 0x20);
        // At every place of a longer field (the check goes a word at a
        // time): before, on and past a word's edge, and in the tail.
        const std::string clean = "/opt/product/share/doc";
        // The position runs up to and including the size, which puts the byte behind the last
        // character too. The field is then 23 bytes long: two words of eight and a tail of seven.
        for (size_t at = 0; at <= clean.size(); ++at) {
            std::string placed = clean;
            placed.insert(at, 1, char(byte));
            // A blank is a fault in the last place only, where trimming the line would take it
            // off.
            const bool endsBlank = byte == ' ' && at == clean.size();
            EXPECT_EQ(logFieldFault(placed) != nullptr, byte < 0x20 || endsBlank) << "at " << at;
        }
    }
}

// A refusal names the field and what is wrong with it.
TEST(ActionLogFormat, ARecordsFaultNamesItsField) {
    // Each field has a name for the message, a value, and a flag that is true when another field
    // follows and an empty value is therefore a fault. The first fault in order is reported: with
    // an empty name and a TAB in the value, the name is named.
    struct Case {
        std::initializer_list<NamedLogField> fields;
        const char* fault;
    } cases[] = {
        {{{"the file's path", "/etc/demo.ini", true}, {"the key", "home\r", true}, {"the value", "x"}},
         "the key holds a carriage return (CR)"},
        {{{"the variable's name", "", true}, {"the value", "a\tb"}}, "the variable's name is empty"},
        {{{"the variable's name", "N", true}, {"the value it replaces", "old\x1b"}},
         "the value it replaces holds the control character 0x1b (escape)"},
        {{{"the section", "S "}}, "the section ends with a blank"},
        {{{"the key", "k", true}, {"the value", ""}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(recordFieldsFault(c.fields), c.fault);
}

// A record longer than the reader takes whole is refused, with the sizes.
TEST(ActionLogFormat, AnOverlongRecordIsNamedWithItsSize) {
    const size_t most = ActionLogFormat::kMaxLineBytes;
    // The line end counts as one byte of the line, so a record one byte below the limit just fits
    // and a record of exactly the limit is already refused.
    EXPECT_EQ(ActionLogFormat::overlongRecordFault(most - 1), "");
    EXPECT_EQ(ActionLogFormat::overlongRecordFault(most), "its record would be a line of " + std::to_string(most + 1) +
                                             " bytes; a line of the action log holds at most " + std::to_string(most));
    // A user's registry value of 300,000 characters (600,000 bytes, twice as
    // many hex digits) does not fit.
    OldRegistryValue old{"HKEY_LOCAL_MACHINE", "Software\\Norda", "Path", 1, std::vector<uint8_t>(600000, 'a')};
    EXPECT_NE(ActionLogFormat::overlongRecordFault(oldRegistryValueRecord(old).size()), "");
}

// The fields as views are the fields as copies, however the TABs run.
TEST(ActionLogFormat, FieldViewsAreTheFields) {
    for (const char* text : {"", "\t\t", "a", "\ta\t\tb\t", "a\tb\tc\td", "a b\t\t\tc"}) {
        const std::vector<std::string> fields = splitFields(text);
        // Fewer places than some texts have fields: "\ta\t\tb\t" has five. The function returns
        // the full number but fills only three, so a caller has to bound its loop by both. The
        // third view of "a\tb\tc\td" is "c", not the whole rest.
        std::string_view views[3];
        ASSERT_EQ(splitFieldViews(text, views, 3), fields.size()) << text;
        for (size_t i = 0; i < fields.size() && i < 3; ++i) EXPECT_EQ(views[i], fields[i]) << text;
    }
    for (const char* line : {"FILE\tCREATE\t/a", "FILE\t\t\tCREATE", "FILE", "FILE\t", ""})
        EXPECT_EQ(recordFieldsView(line), recordFields(line)) << line;
}

// What the uninstallation removes of a firewall record, given the old
// state: per protocol for ports.
TEST(ActionLogFormat, FirewallFieldsToRemove) {
    // What was there before the installation has to survive the uninstallation, so it is
    // subtracted. Port 80 was open for TCP under the name web; a record of TCP;UDP under that name
    // leaves just UDP to remove. Under another name nothing is subtracted.
    const std::vector<std::string> old = {"PORT\t80\tTCP\tweb", "APP\t/opt/a", "PORT\t90\tTCP;UDP\tboth"};
    struct Case {
        const char* fields;
        const char* removed;
    } cases[] = {
        {"PORT\t80\tTCP;UDP\tweb", "PORT\t80\tUDP\tweb"},
        {"PORT\t80\tTCP\tweb", ""},
        {"PORT\t80\tUDP\tweb", "PORT\t80\tUDP\tweb"},
        {"PORT\t80\tTCP;UDP\tother", "PORT\t80\tTCP;UDP\tother"},  // another rule's old state
        {"PORT\t90\tTCP;UDP\tboth", ""},                            // as older logs record it
        {"APP\t/opt/a", ""},
        {"APP\t/opt/b", "APP\t/opt/b"},
    };
    // An empty result means that nothing is to be removed.
    for (const Case& c : cases) EXPECT_EQ(firewallFieldsToRemove(c.fields, old), c.removed) << c.fields;
}

}  // namespace
