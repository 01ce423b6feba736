// Default values: every source with and without a kept old value, the
// registry sources on the platform store, other installations' data, the
// VARIABLE_ options, the answer file (its errors, outside input, the exact
// round trip of what the writer writes) and the variable listing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "installer/core/param_list.h"
#include "log_test_support.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "recording_installer.h"

using namespace installer_test;
namespace reg = platform::registry;

namespace {

// Answers the system questions of the sources from tables the test fills.
class DefaultsInstaller : public RecordingInstaller {
public:
    // Null is tested first because a std::string key can't be built from a null pointer.
    bool isApplicationInstalled(const char* name, int) override { return name && installed.count(name); }
    bool isAppRunning(const char* name, const char*) override { return name && running.count(name); }
    // Returns false for an application the table lacks and leaves the buffer untouched. A listed
    // path is returned even if no file exists there, which lets a test tell "no log known" from
    // "log can't be opened".
    bool getApplicationActionLog(const char* name, char* buffer, int size) override {
        auto it = logs.find(name ? name : "");
        if (it == logs.end()) return false;
        copyBounded(buffer, it->second.c_str(), size);
        return true;
    }

    // Gives an undefined variable a text of its own, so that a test can tell it from a variable
    // holding the empty text.
    std::string value(const char* name) {
        char buffer[1560] = {};
        if (variables.getValue(name, buffer, sizeof buffer) == kVariableUndefined) return "<undefined>";
        return buffer;
    }
    // The zeroed buffer makes the result empty when no default text is delivered.
    std::string defaultOf(const char* name) {
        char buffer[1560] = {};
        variables.getDefaultValue(name, buffer, sizeof buffer);
        return buffer;
    }
    int flagsOf(const char* name) {
        VariableRecord record;
        variables.lookup(name, nullptr, 0, &record);
        return record.flags;
    }

    // Filled by a test before it reads values; logs maps an application's name to the path of its
    // action log.
    std::set<std::string> installed, running;
    std::map<std::string, std::string> logs;
};

// Supplies the description and registry data around a DefaultsInstaller. Expected values and
// descriptions write "@" for the sandbox folder, whose path is known only at run time.
class DefaultValues : public LogSandbox {
protected:
    // Loads a description holding `values` as its DefValues section.
    void load(DefaultsInstaller& installer, const std::string& values, const std::string& more = "") {
        // The extra elements stand before DefValues, as siblings of it. Each "@" in either
        // argument is replaced, so test data can't use that character for anything else.
        std::string xml = "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname></ProductDesc>" + more +
                          "<DefValues>" + values + "</DefValues></NordaGroupInstallation>";
        // The search goes on behind the inserted path, so an "@" within the sandbox path itself is
        // not replaced again, which would never end.
        for (size_t at = xml.find('@'); at != std::string::npos; at = xml.find('@', at + sandbox.size()))
            xml.replace(at, 1, sandbox);
        installer.load(xml.c_str());
    }
    // Writes below the local machine root, which descriptions name as HKEY_LOCAL_MACHINE. A failed
    // ASSERT leaves only this helper, and the test itself goes on.
    void registryText(const char* key, const char* name, const char* text) {
        reg::KeyHandle* handle = nullptr;
        ASSERT_EQ(reg::createKey(reg::rootKey(reg::Root::LocalMachine), key, reg::access::AllAccess, &handle), 0u);
        ASSERT_EQ(reg::setStringValue(handle, name, text), 0u);
        reg::closeKey(handle);
    }
};

// Runs one Value element per row and compares both the variable's value and the default recorded
// for it. The two can differ: with UseOld='1' a stored "old" stays the value while "new" becomes
// the default.
TEST_F(DefaultValues, EverySourceOverwritingAndKeepingAnOldValue) {
    writeBytes(at("present.txt"), "x");
    // The first line of an action log names the installation's description file. The blanks and
    // the carriage return after the path must be dropped, or the install_xml_data rows could not
    // open it. NUMVARS states the number of VAR lines that follow, which the installvar rows read.
    writeBytes(at("other.log"), at("other.xml") + "  \r\nbackup\r\nNUMVARS\t2\r\nVAR\tDIR\t/opt/other\r\nVAR\tX\ty\r\n");
    writeBytes(at("other.xml"), "<NordaGroupInstallation><ProductDesc><Version>4.2</Version></ProductDesc>"
                                "<Empty></Empty></NordaGroupInstallation>");
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::environment::set("NORDA_DEFAULTS_TEST", "from-env");
    // UseOld does not protect an old value from a source that has an answer of its own:
    // install_app still stores 1 for an installed application, and checkproc stores 0 for a
    // process that is not running.
    struct Case {
        const char* element;
        const char* old;  // a stored value before reading; null: none
        // A leading "@" stands for the sandbox path; "<undefined>" means that the element must not
        // create the variable.
        const char* value;
        // Not always the unexpanded text: the value source records "aBEE" for "a$B", yet keeps
        // "$UNDEFINED" where the value itself became empty, and expandvar records "[B]-x" as
        // written.
        const char* defaultValue;
    } cases[] = {
        {"<Value Name='V' DataType='value'>a$B</Value>", nullptr, "aBEE", "aBEE"},
        {"<Value Name='V' DataType='value'>new</Value>", "old", "new", "new"},
        {"<Value Name='V' DataType='value' UseOld='1'>new</Value>", "old", "old", "new"},
        {"<Value Name='V' DataType='value' UseOld='0'>new</Value>", "old", "new", "new"},
        {"<Value Name='V' DataType='value'>$UNDEFINED</Value>", nullptr, "", "$UNDEFINED"},
        {"<Value Name='V' DataType='expandvar'>[B]-x</Value>", nullptr, "BEE-x", "[B]-x"},
        {"<Value Name='V' DataType='expandvar' Default='d'>[NOPE]</Value>", nullptr, "d", "d"},
        {"<Value Name='V' DataType='expandvar' UseOld='1'>[B]</Value>", "old", "old", ""},
        {"<Value Name='V' DataType='install_app'>Other App</Value>", nullptr, "1", "Other App"},
        {"<Value Name='V' DataType='install_app' Default='no'>Missing App</Value>", nullptr, "no", "no"},
        {"<Value Name='V' DataType='install_app' UseOld='1'>Other App</Value>", "old", "1", ""},
        {"<Value Name='V' DataType='checkproc'>proc</Value>", nullptr, "1", "0"},
        {"<Value Name='V' DataType='checkproc' UseOld='1'>none</Value>", "old", "0", ""},
        {"<Value Name='V' DataType='cmdlinearg' ArgName='Opt'>absent</Value>", nullptr, "v", "absent"},
        {"<Value Name='V' DataType='cmdlinearg' ArgName='Opt' ArgAlias='Alias'/>", nullptr, "late", ""},
        {"<Value Name='V' DataType='cmdlinearg' ArgName='Bare'/>", nullptr, "1", ""},
        {"<Value Name='V' DataType='cmdlinearg' ArgName='Nope'>fallback</Value>", nullptr, "fallback", "fallback"},
        {"<Value Name='V' DataType='cmdlinearg' ArgName='Nope' UseOld='1'>fallback</Value>", "old", "old",
         "fallback"},
        {"<Value Name='V' DataType='checkfile'>@/present.txt</Value>", nullptr, "@/present.txt", "0"},
        {"<Value Name='V' DataType='checkfile' Default='none'>@/absent.txt</Value>", nullptr, "none", "none"},
        {"<Value Name='V' DataType='envvar' Default='d'>NORDA_DEFAULTS_TEST</Value>", nullptr, "from-env", "d"},
        {"<Value Name='V' DataType='envvar' Default='d'>NORDA_DEFAULTS_MISSING</Value>", nullptr, "d", "d"},
        {"<Value Name='V' DataType='installvar' AppName='Other'>DIR</Value>", nullptr, "/opt/other", "/opt/other"},
        {"<Value Name='V' DataType='installvar' AppName='Other' UseOld='1'>DIR</Value>", "old", "old",
         "/opt/other"},
        {"<Value Name='V' DataType='installvar' AppName='Nobody' Default='d'>DIR</Value>", nullptr, "d", "d"},
        {"<Value Name='V' DataType='install_xml_data' AppName='Other'>NordaGroupInstallation/ProductDesc/Version</Value>", nullptr,
         "4.2", "NordaGroupInstallation/ProductDesc/Version"},
        {"<Value Name='V' DataType='install_xml_data' AppName='Other' Default='d'>NordaGroupInstallation/Empty</Value>", nullptr, "d", "d"},
        {"<Value Name='V' DataType='install_xml_data' AppName='Nobody' Default='d'>X</Value>", nullptr, "d", "d"},
        {"<Value Name='V' DataType='text' Value=' $B [B] '/>", nullptr, " $B [B] ", " $B [B] "},
        {"<Value Name='V' DataType='value' Condition='0'>x</Value>", nullptr, "<undefined>", ""},
    };
    // A new installer for each row keeps V, its default and its flags from reaching the next row.
    for (const Case& c : cases) {
        DefaultsInstaller installer;
        installer.installed = {"Other App"};
        installer.running = {"proc"};
        installer.logs = {{"Other", at("other.log")}};
        ParamList line;
        // The alias wins over the argument's own name and its last occurrence counts, so Opt with
        // Alias gives "late" although -Opt=v is present. An option without "=" reads as 1.
        const char* argv[] = {"-Alias=early", "-Opt=v", "-Alias=late", "-Bare"};
        line.fromArguments(4, argv);
        installer.setCommandLine(&line);
        // B has to exist before the elements are read, since their references to it are expanded
        // during that reading.
        installer.variables.set("B", "BEE", nullptr, 0, nullptr);
        // Stored ahead of readDefaultValues, so that the reader finds it as an old value.
        if (c.old) installer.variables.set("V", c.old, nullptr, 0, nullptr);
        load(installer, c.element);
        ASSERT_EQ(installer.readDefaultValues(installer.document), 0) << c.element;
        std::string expected = c.value;
        // rfind with position 0 tests for a prefix only. The checkfile source stores the path it
        // found, not a 1, so the expected text needs the same replacement as the description.
        if (expected.rfind("@", 0) == 0) expected = sandbox + expected.substr(1);
        EXPECT_EQ(installer.value("V"), expected) << c.element;
        // The row with Condition='0' leaves V undefined, so there is no default to compare.
        if (expected != "<undefined>") {
            EXPECT_EQ(installer.defaultOf("V"), c.defaultValue) << c.element;
        }
    }
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::environment::set("NORDA_DEFAULTS_TEST", nullptr);
}

// Covers how the Flags list is split, which sources heed it, when a value is computed anew and how
// one DataType can start two steps.
TEST_F(DefaultValues, FlagsRecalculationAndDataTypePrefixes) {
    DefaultsInstaller installer;
    load(installer,
         "<Value Name='A' DataType='value'>x</Value>"
         "<Value Name='F' DataType='expandvar' Flags='Verbatim;RECALCULATE'>[A]</Value>"
         "<Value Name='G' DataType='expandvar' Flags='recalculate; verbatim'>y</Value>"
         "<Value Name='R' DataType='value' Recalculate='1'>$A-r</Value>"
         "<Value Name='N' DataType='value' Recalculate='0'>$A-n</Value>"
         "<Value Name='M' DataType='Registry_Match' RegPlace='HKEY_LOCAL_MACHINE' RegKey='SOFTWARE\\None' "
         "Default='fallback'>V</Value>");
    ASSERT_EQ(installer.readDefaultValues(installer.document), 0);
    // The value source decides recalculation by its Recalculate attribute
    // alone; the others take the Flags list.
    EXPECT_EQ(installer.flagsOf("F"), kVariableRecalculate | kVariableVerbatim);
    // The list is split at ";" alone, so the second item is " verbatim" with its leading blank and
    // matches no flag, while "recalculate" does.
    EXPECT_EQ(installer.flagsOf("G"), kVariableRecalculate) << "list items are not trimmed";
    // R was read as "x-r"; having Recalculate='1', it follows A to "z-r". N has '0' and keeps the
    // "x-n" computed when it was read.
    installer.variables.setValue("A", "z");
    EXPECT_EQ(installer.value("R"), "z-r");
    EXPECT_EQ(installer.value("N"), "x-n");
    // The registry step and then the registry_match step ran (the second
    // warns about its missing MatchKey).
    EXPECT_EQ(installer.value("M"), "fallback");
    EXPECT_TRUE(installer.console.contains("Missing required attributes 'RegPlace', 'RegKey' and/or 'MatchKey'"));
}

// The store is filled once and then read by a new installer per row, so the rows share registry
// data but no variables.
TEST_F(DefaultValues, RegistryWildcardAndRegularExpressionSourcesReadThePlatformStore) {
    registryText("SOFTWARE\\Vendor\\App1\\Settings", "Path", "p1");
    registryText("SOFTWARE\\Vendor\\Preferred", "Path", "preferred");
    registryText("SOFTWARE\\Products\\Tool-7", "Edition", "pro");
    registryText("SOFTWARE\\Products\\Tool-7", "Home", "/opt/tool7");
    registryText("SOFTWARE\\Products\\Tool-8", "Edition", "home");
    registryText("SOFTWARE\\Products\\Tool-8", "Home", "/opt/tool8");
    // This name contains "Tool-9" but doesn't begin with it: MatchKey has to match the whole key
    // name, otherwise this key would be a candidate too.
    registryText("SOFTWARE\\Products\\MyTool-9", "Home", "/opt/mytool9");
    struct Case {
        // Tool-7 and Tool-8 both match "Tool-[0-9]+" and the first one supplies Home. With
        // MatchValue 'ho.*' the Edition "pro" rules out Tool-7, so Tool-8 with "home" is used. The
        // short root name HKLM is not accepted, which is why those rows end at their Default.
        const char* element;
        const char* value;
    } cases[] = {
        {"<Value Name='V' DataType='registry' RegPlace='HKEY_LOCAL_MACHINE' RegKey='SOFTWARE\\Vendor\\App*\\Settings'>"
         "Path</Value>",
         "p1"},
        {"<Value Name='V' DataType='registry' RegPlace='HKEY_LOCAL_MACHINE' RegKey='SOFTWARE\\Vendor\\App*\\Settings' "
         "PreferredKey='SOFTWARE\\Vendor\\Preferred'>Path</Value>",
         "preferred"},
        {"<Value Name='V' DataType='registry' RegPlace='HKEY_LOCAL_MACHINE' RegKey='SOFTWARE\\[KEY]\\App1\\Settings'>"
         "Path</Value>",
         "p1"},
        {"<Value Name='V' DataType='registry' RegPlace='HKLM' RegKey='SOFTWARE\\Vendor\\App1\\Settings' "
         "Default='d'>Path</Value>",
         "d"},
        {"<Value Name='V' DataType='registry_match' RegPlace='HKEY_LOCAL_MACHINE' RegKey='SOFTWARE\\Products' "
         "MatchKey='Tool-[0-9]+'>Home</Value>",
         "/opt/tool7"},
        {"<Value Name='V' DataType='registry_match' RegPlace='HKEY_LOCAL_MACHINE' RegKey='SOFTWARE\\Products' "
         "MatchKey='Tool-.*' MatchValueName='Edition' MatchValue='ho.*'>Home</Value>",
         "/opt/tool8"},
        {"<Value Name='V' DataType='registry_match' RegPlace='HKEY_LOCAL_MACHINE' RegKey='SOFTWARE\\Products' "
         "MatchKey='Tool-.*' MatchValueName='Edition' MatchValue='none' Default='d'>Home</Value>",
         "d"},
        {"<Value Name='V' DataType='registry_match' RegPlace='HKLM' RegKey='SOFTWARE\\Products' "
         "MatchKey='Tool-.*' Default='d'>Home</Value>",
         "d"},  // the registry step's fallback; the match step's error sets nothing
    };
    for (const Case& c : cases) {
        DefaultsInstaller installer;
        // Needed by the row whose RegKey holds [KEY]: the key path is expanded before the registry
        // is opened.
        installer.variables.set("KEY", "Vendor", nullptr, 0, nullptr);
        load(installer, c.element);
        ASSERT_EQ(installer.readDefaultValues(installer.document), 0) << c.element;
        EXPECT_EQ(installer.value("V"), c.value) << c.element;
    }
}

// Asks one installer repeatedly while the files change underneath, to show what is kept between
// calls: a parsed description is, a failed attempt is not.
TEST_F(DefaultValues, OtherInstallationsDescriptionsAreParsedOncePerApplication) {
    writeBytes(at("other.log"), at("other.xml") + "\t \r\n");
    writeBytes(at("other.xml"), "<NordaGroupInstallation><A>1</A><B/></NordaGroupInstallation>");
    writeBytes(at("broken.log"), at("broken.xml") + "\r\n");
    // The elements are left unclosed, so parsing must fail until the file is rewritten below.
    writeBytes(at("broken.xml"), "<NordaGroupInstallation><A>");
    DefaultsInstaller installer;
    // "Gone" has an entry but no log file, which is an error. "Nobody", used below, has no entry,
    // which is not.
    installer.logs = {{"Other", at("other.log")}, {"Broken", at("broken.log")}, {"Gone", at("gone.log")}};
    ErrorChain err;
    RefString value;
    installer.getAppXMLData(err, "Other", "NordaGroupInstallation/A", value);
    EXPECT_FALSE(err);
    EXPECT_STREQ(value.c_str(), "1");
    // The file now says 2, so an answer of 1 can only come from the description parsed by the
    // first call.
    writeBytes(at("other.xml"), "<NordaGroupInstallation><A>2</A></NordaGroupInstallation>");
    installer.getAppXMLData(err, "Other", "NordaGroupInstallation/A", value);
    EXPECT_STREQ(value.c_str(), "1") << "the cached description is used";
    // The variable still holds "1" from the call before, so the empty result also shows that the
    // call clears it.
    installer.getAppXMLData(err, "Other", "NordaGroupInstallation/B", value);
    EXPECT_FALSE(err);
    EXPECT_TRUE(value.empty()) << "an element without text";
    installer.getAppXMLData(err, "Nobody", "A", value);
    EXPECT_FALSE(err) << "no action log: no value and no error";
    installer.getAppXMLData(err, "Gone", "A", value);
    EXPECT_TRUE(err);
    // err still holds the failure for "Gone" here. The call has to replace it, and the successful
    // call further down has to leave err clear.
    installer.getAppXMLData(err, "Broken", "NordaGroupInstallation/A", value);
    ASSERT_TRUE(err);
    EXPECT_NE(std::string(ErrorChain::toString(err).c_str()).find("Failed parsing installation XML file"),
              std::string::npos);
    // Repairs the file under the same path. Had the failure been remembered for the application,
    // the next call would report it again.
    writeBytes(at("broken.xml"), "<NordaGroupInstallation><A>3</A></NordaGroupInstallation>");
    installer.getAppXMLData(err, "Broken", "NordaGroupInstallation/A", value);
    EXPECT_FALSE(err) << "a failed parse is tried again";
    EXPECT_STREQ(value.c_str(), "3");
    ErrorChain::release(err);
}

// Another installation's log and the description it names steer what this
// run reads: either one behind a link, written by another user or owned by
// one is refused, and no value comes from it.
TEST_F(DefaultValues, OtherInstallationsFilesAreReadOnlyWhenTrusted) {
    // Well-formed and holding the element asked for, so each case can fail only because of how its
    // files are stored.
    const std::string description = "<NordaGroupInstallation><A>1</A></NordaGroupInstallation>";
    struct Case {
        const char* name;
        // Writes the description and then makes one of the two files unacceptable. It runs after
        // the log has been written, except in the case that makes the log itself a link.
        std::function<void(const std::string& log, const std::string& xml)> spoil;
    };
    const Case cases[] = {
        {"the description behind a link",
         [&](const std::string&, const std::string& xml) {
             // The content lies in a second file beside it, and the name given in the log is only
             // a link to that.
             writeBytes(xml + ".real", description);
             ASSERT_EQ(::symlink((xml + ".real").c_str(), xml.c_str()), 0);
         }},
        {"the log behind a link",
         [&](const std::string& log, const std::string& xml) {
             writeBytes(xml, description);
             writeBytes(log + ".real", xml + "\r\n");
             ASSERT_EQ(::symlink((log + ".real").c_str(), log.c_str()), 0);
         }},
        {"a description anyone can write",
         [&](const std::string&, const std::string& xml) {
             writeBytes(xml, description);
             // Mode 0666 lets other users write the file, which is enough for a refusal even
             // though the owner is right.
             ASSERT_EQ(::chmod(xml.c_str(), 0666), 0);
         }},
        {"a log another user owns",
         [&](const std::string& log, const std::string& xml) {
             writeBytes(xml, description);
             // Only root can give a file to another user. Without those rights the case falls back
             // to a log that others can write, which must be refused as well.
             if (::geteuid() == 0) ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
             else ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
         }},
    };
    // Gives each case file names of its own, so a link, mode or owner left by one case can't
    // disturb the next.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = at("other" + std::to_string(n) + ".log");
        const std::string xml = at("other" + std::to_string(n) + ".xml");
        ++n;
        // symlink fails if the name already exists, so the log must not be created beforehand in
        // that case. The choice depends on the words "log behind" in the case's name, which have
        // to stay if the name is changed.
        if (std::string(c.name).find("log behind") == std::string::npos) writeBytes(log, xml + "\r\n");
        c.spoil(log, xml);
        // A new installer has no cached description, so the files really are opened.
        DefaultsInstaller installer;
        installer.logs = {{"Other", log}};
        ErrorChain err;
        RefString value;
        installer.getAppXMLData(err, "Other", "NordaGroupInstallation/A", value);
        ASSERT_TRUE(err);
        // Looks for the wording of a refusal, since a missing or unreadable file would set err
        // too.
        EXPECT_NE(std::string(ErrorChain::toString(err).c_str()).find("is refused"), std::string::npos)
            << ErrorChain::toString(err).c_str();
        EXPECT_TRUE(value.empty());
        ErrorChain::release(err);
    }
}

// Faulty elements are reported and skipped while reading goes on: the call still returns 0 and the
// valid A between them gets its value.
TEST_F(DefaultValues, MalformedElementsAndTriggers) {
    DefaultsInstaller installer;
    load(installer,
         "<Value DataType='value'>x</Value><Value Name='N'>x</Value><Value/><Other/>"
         "<Value Name='A' DataType='value'>a</Value>"
         "<Trigger Variable='A' Value='changed'/><Trigger Type='VarReset' Variable='A'/>"
         "<Trigger Type='Odd' Variable='A' Value='x'/><Trigger Type='ReadRegistry' Variable='A' Value='x'/>");
    ASSERT_EQ(installer.readDefaultValues(installer.document), 0);
    // The index counts from 0, so the three faulty Value elements are reported as 0, 1 and 2.
    EXPECT_TRUE(installer.console.contains("is missing \"Name\" attribute! (Value index: 0)"));
    EXPECT_TRUE(installer.console.contains("is missing \"Type\" attribute! (Value index: 1 with name: N)"));
    EXPECT_TRUE(installer.console.contains("is missing \"Type\" and \"Name\" attribute! (Value index: 2)"));
    EXPECT_TRUE(installer.console.contains("Unrecognized tag type \"Other\" in <DefValues> tag!"));
    EXPECT_TRUE(installer.console.contains("Unrecognized trigger type in DefValues: Odd"));
    EXPECT_TRUE(installer.console.contains("Insufficient trigger attributes in DefValues!"));
    // The change, then the reset to the expression "a".
    EXPECT_EQ(installer.value("A"), "a");
    DefaultsInstaller none;
    // Calls the installer's own load, because the fixture's helper always adds a DefValues section
    // and its absence is what must give -1.
    none.load("<NordaGroupInstallation/>");
    EXPECT_EQ(none.readDefaultValues(none.document), -1);
}

// Only loadConfigurationFile is called: it reads the description's defaults first and then applies
// the -VARIABLE_ options, which is how "cmd" replaces the default "d".
TEST_F(DefaultValues, CommandLineVariables) {
    DefaultsInstaller installer;
    load(installer, "<Value Name='Declared' DataType='value'>d</Value>");
    ParamList line;
    // The prefix is matched without regard to case, and a bare option gives 1. "-VARIABLE_" has no
    // name after the prefix and "$HOME" names an environment variable; neither may make the load
    // fail.
    const char* argv[] = {"-VARIABLE_Path=x", "-VARIABLE_", "-variable_Flag", "-VARIABLE_Twice=a",
                          "-VARIABLE_Twice=b", "-VARIABLE_Declared=cmd", "-VARIABLE_$HOME=evil",
                          "-VARIABLE_INSTALLER_FILE_NAME=x", "-VARIABLE_Empty="};
    ASSERT_EQ(line.fromArguments(9, argv), 0);
    installer.setCommandLine(&line);
    // Null means that no answer file was given, which is no error, unlike a path to a file that
    // doesn't exist.
    installer.setConfigFilePath(nullptr);
    ASSERT_EQ(installer.loadConfigurationFile(), 0);
    EXPECT_EQ(installer.value("Path"), "x");
    EXPECT_EQ(installer.value("Flag"), "1");
    EXPECT_EQ(installer.value("Empty"), "") << "\"=\" with nothing after it is the empty value";
    // The first of two equal options wins here, whereas the cmdlinearg source takes the last one.
    EXPECT_EQ(installer.value("Twice"), "a");
    EXPECT_EQ(installer.value("Declared"), "cmd");
    // getenv returns null when HOME is unset, and the comparison should not depend on the machine
    // having it.
    const char* home = std::getenv("HOME");
    EXPECT_STRNE(home ? home : "", "evil") << "outside input never sets the environment";
    // Not declared: kept out of the action log and the answer file.
    EXPECT_FALSE(installer.isVariableIncluded("Path", 1));
    EXPECT_FALSE(installer.isVariableIncluded("Path", 2));
    EXPECT_TRUE(installer.isVariableIncluded("Declared", 2));
}

// An answer file that can't be used makes the load return -1 with a message for its particular
// fault, from an empty file to one cut off before its closing tag.
TEST_F(DefaultValues, AnswerFileErrorsAreClear) {
    struct Case {
        const char* content;
        const char* message;
    } cases[] = {
        {"", "(the file holds no XML element)"},
        {"  \n", "(the file holds no XML element)"},
        {"<!-- nothing -->", "(the file holds no XML element)"},
        {"<Other/>", "(it has no <DefValues> element)"},
        {"<DefValues><Value Name='A' DataType='value'>x</Value>", "Error loading configuration file"},
    };
    for (const Case& c : cases) {
        writeBytes(at("answers.xml"), c.content);
        DefaultsInstaller installer;
        load(installer, "<Value Name='A' DataType='value'>a</Value>");
        installer.setConfigFilePath(at("answers.xml").c_str());
        ParamList line;
        // Given on top of the faulty file to show that the failure doesn't end the load before the
        // options are applied.
        const char* argv[] = {"-VARIABLE_Given=1"};
        line.fromArguments(1, argv);
        installer.setCommandLine(&line);
        EXPECT_EQ(installer.loadConfigurationFile(), -1) << c.content;
        EXPECT_TRUE(installer.console.contains(c.message)) << c.content;
        EXPECT_EQ(installer.value("Given"), "1") << "the command-line variables still apply";
    }
    DefaultsInstaller missing;
    load(missing, "");
    // A path that was given but leads nowhere is an error; it isn't treated like having no answer
    // file.
    missing.setConfigFilePath(at("no-such-file.xml").c_str());
    EXPECT_EQ(missing.loadConfigurationFile(), -1);
}

// Tries both ways in which an answer file could reach the environment, a Value named with "$" and
// a Trigger on such a name. Neither takes effect, yet the load succeeds and the ordinary value
// between them is used.
TEST_F(DefaultValues, AnswerFileValuesAreOutsideInput) {
    writeBytes(at("answers.xml"),
               "<DefValues><Value Name='$NORDA_ANSWER_ENV' DataType='value'>evil</Value>"
               "<Value Name='A' DataType='value'>from-file</Value>"
               "<Trigger Variable='$NORDA_ANSWER_ENV' Value='evil'/></DefValues>");
    DefaultsInstaller installer;
    load(installer, "<Value Name='A' DataType='value'>a</Value>");
    installer.setConfigFilePath(at("answers.xml").c_str());
    ASSERT_EQ(installer.loadConfigurationFile(), 0);
    EXPECT_EQ(installer.value("A"), "from-file");
    // has_value separates a variable that is unset from one that was set to an empty text.
    EXPECT_FALSE(platform::environment::get("NORDA_ANSWER_ENV").has_value());
    EXPECT_TRUE(installer.console.contains("the trigger is ignored"));
}

// DIR has three candidates: /opt/logged from the log, /opt/default from the description and
// /answer from the answer file. The logged one must survive the other two.
TEST_F(DefaultValues, AnUninstallationKeepsTheValuesOfItsActionLog) {
    writeBytes(at("install.log"), "desc\r\nbackup\r\nNUMVARS\t1\r\nVAR\tDIR\t/opt/logged\r\n");
    writeBytes(at("answers.xml"), "<DefValues><Value Name='DIR' DataType='value'>/answer</Value></DefValues>");
    DefaultsInstaller installer;
    load(installer,
         "<Value Name='DIR' DataType='value'>/opt/default</Value><Value Name='ONLY' DataType='value'>o</Value>");
    // Binary mode hands the reader the carriage returns as they stand in the log.
    installer.actionLogFile = platform::openCFile(at("install.log").c_str(), "rb");
    ASSERT_NE(installer.actionLogFile, nullptr);
    installer.setConfigFilePath(at("answers.xml").c_str());
    // The logged variables are read before the configuration, so they are already there when the
    // defaults and the answer file are processed.
    ASSERT_EQ(installer.readOpenLogVariables(), 0);
    ASSERT_EQ(installer.loadConfigurationFile(), 0);
    EXPECT_EQ(installer.value("DIR"), "/opt/logged");
    EXPECT_EQ(installer.value("ONLY"), "o") << "variables the log lacks are still declared";
}

// Three values must stay out of the log for different reasons: Secret belongs to a password field,
// Scratch is temporary and Token came from the command line without being declared.
TEST_F(DefaultValues, TheListingHidesSecretsAndTemporaryValues) {
    DefaultsInstaller installer;
    // At level 2 the load lists the variables; the second installer shows that level 1 does not.
    installer.debugLevel = 2;
    load(installer,
         "<Value Name='Plain' DataType='value'>visible</Value>"
         "<Value Name='Secret' DataType='value'>hunter2</Value>"
         "<Value Name='Scratch' DataType='value' Flags='temporary'>scratch-value</Value>",
         "<Dialogs><Login><Field Type='Password'>Secret</Field></Login></Dialogs>");
    // The dialogs come first because the Password field is what marks Secret as hidden, and the
    // listing is written during the load that follows.
    ASSERT_EQ(installer.readDialogs(false), 0);
    ParamList line;
    const char* argv[] = {"-VARIABLE_Token=given-token"};
    line.fromArguments(1, argv);
    installer.setCommandLine(&line);
    ASSERT_EQ(installer.loadConfigurationFile(), 0);
    EXPECT_TRUE(installer.console.contains("[Plain] = \"visible\""));
    // Searches the whole console, so the values may not appear in other messages either.
    for (const char* hidden : {"hunter2", "scratch-value", "given-token"})
        EXPECT_FALSE(installer.console.contains(hidden)) << hidden;
    EXPECT_TRUE(installer.console.contains("[Secret] = <hidden>"));
    EXPECT_TRUE(installer.console.contains("[Token] = <hidden>"));
    DefaultsInstaller quiet;
    quiet.debugLevel = 1;
    load(quiet, "<Value Name='Plain' DataType='value'>visible</Value>");
    ASSERT_EQ(quiet.loadConfigurationFile(), 0);
    EXPECT_FALSE(quiet.console.contains("Installation variables used"));
}

// A run's answer file read by a second run gives the same variables.
TEST_F(DefaultValues, TheAnswerFileRoundTripsExactly) {
    // Besides ordinary values this declares one variable for each reason to leave something out of
    // the file, and a computed one that depends on DIR.
    const std::string values =
        "<Value Name='DIR' DataType='value'>/opt/demo</Value>"
        "<Value Name='Secret' DataType='value'>s</Value>"
        "<Value Name='Scratch' DataType='value' Flags='temporary'>t</Value>"
        "<Value Name='Excluded' DataType='value'>e</Value>"
        "<Value Name='Share' DataType='value' Flags='verbatim'>x</Value>"
        "<Value Name='Computed' DataType='value' Recalculate='1'>$DIR//sub</Value>";
    const std::string more =
        "<Dialogs><Login><Field Type='Password'>Secret</Field></Login></Dialogs>"
        "<InstallerExcludeVariables><V ExcludeFrom='config'>Excluded</V></InstallerExcludeVariables>";
    // Each value holds something that a reader could alter: references, doubled slashes, outer
    // blanks, markup or nothing at all. Line breaks and tabs are the hardest, since XML parsers
    // turn them into blanks when they stand unescaped in an attribute.
    const std::map<std::string, std::string> chosen = {
        {"DIR", "/opt/$HOME/[DIR]"},
        {"Dollar", "$1 and $$PATH"},
        {"Bracket", "[NOT_A_REFERENCE]"},
        {"Share", "\\\\server\\share//x"},
        {"Blanks", "  padded\tvalue \r\n"},
        {"Markup", "<a href=\"x\">&amp;'</a>"},
        {"Empty", ""},
        {"Plain", "C:/Program Files/Demo"},
    };
    // Both installers go through the same steps, so a difference between them can come only from
    // the answer file. The dialogs and the exclusion list are read before writing, because they
    // decide which variables the file leaves out.
    auto declare = [&](DefaultsInstaller& installer) {
        load(installer, values, more);
        ASSERT_EQ(installer.readDialogs(false), 0);
        installer.readExcludedVariables();
    };

    DefaultsInstaller first;
    declare(first);
    ASSERT_EQ(first.loadConfigurationFile(), 0);
    // Verbatim stores the text as it is, without which "[DIR]" inside DIR's own value would be
    // taken for a reference. KeepFlags leaves the flags from the description standing.
    for (const auto& [name, value] : chosen)
        first.variables.set(name.c_str(), value.c_str(), nullptr, kVariableKeepFlags | kVariableVerbatim, nullptr);
    // Differs from the description's "s", so finding either text later shows where the value came
    // from.
    first.variables.setValue("Secret", "hunter2");
    ASSERT_EQ(first.writeConfigFile(at("config.xml").c_str()), 0);
    const std::string written = readBytes(at("config.xml"));
    EXPECT_EQ(written.find("hunter2"), std::string::npos) << "no password-field value";
    EXPECT_EQ(written.find("Scratch"), std::string::npos) << "no temporary variable";
    EXPECT_EQ(written.find("Excluded"), std::string::npos) << "no excluded variable";
    // This value has no character with a special meaning, so it can stand as the element's text.
    EXPECT_NE(written.find("<Value Name=\"Plain\" DataType=\"value\" Flags=\"verbatim\">C:/Program Files/Demo</Value>"),
              std::string::npos)
        << "a plain value in the plain form";
    // The value source would expand the "$" when reading the file back, so this value needs the
    // text source, which takes its Value attribute literally.
    EXPECT_NE(written.find("DataType=\"text\" Value=\"$1 and $$PATH\""), std::string::npos) << written;

    DefaultsInstaller second;
    declare(second);
    // Set before the load, which reads the description's defaults and then lets the answers
    // replace them.
    second.setConfigFilePath(at("config.xml").c_str());
    ASSERT_EQ(second.loadConfigurationFile(), 0) << written;
    for (const auto& [name, value] : chosen) EXPECT_EQ(second.value(name.c_str()), value) << name;
    // Compared with the first run rather than a fixed text, since it is derived from DIR: equal
    // results show that the second run computes from the same DIR.
    EXPECT_EQ(second.value("Computed"), first.value("Computed"));
    EXPECT_EQ(second.value("Secret"), "s") << "the secret is the description's default again";
    EXPECT_EQ(first.writeConfigFile(nullptr), -1);
    // The writer doesn't create a missing folder; like a null path, it gives -1.
    EXPECT_EQ(first.writeConfigFile(at("missing-folder/config.xml").c_str()), -1);
}

}  // namespace
