#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../platform/temp_state.h"
#include "installer/core/dialog_records.h"
#include "installer/core/folder_rule.h"
#include "installer/core/variable_manager.h"
#include "variable_test_support.h"

namespace {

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
        {"./rel", "rel"},     {"a/..", "."},
        {"../up", "../up"},   {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(normalisedFolderAnswer(c.typed, 511), c.stored) << '"' << c.typed << '"';
}

TEST(FolderRule, RefusesRelativePathsFilesOnTheWayAndWhatTheRuleRefuses) {
    TempState state;
    CapturingConsole log;
    VariableManager variables;
    ErrorChain err;
    ASSERT_FALSE(variables.init(err, "HostInstallation", nullptr, &log));
    const std::string plain = state.root() + "/plain";
    std::ofstream(plain) << "x";
    DialogFieldDescriptor field;
    field.assign("Install into:", "INSTALLDIR", "", "", "", "", "", nullptr, nullptr);
    field.validCondition = RefString::fromCString("'[INSTALLDIR]' != '/'");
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
        {"", "No folder is given: enter the full path of a folder, starting with \"/\"."},
        {plain + "/demo", "\"" + plain + "\" is a file, not a folder."},
        {plain, "\"" + plain + "\" is a file, not a folder."},
        {state.root() + "/new/deeper", ""},
        {state.root(), ""},
    };
    for (const Case& c : cases) {
        const std::string folder = normalisedFolderAnswer(c.typed.c_str(), 1559);
        variables.setValue("INSTALLDIR", folder.c_str());
        EXPECT_EQ(refusedFolderAnswer(field, variables, folder), c.reason) << '"' << c.typed << '"';
    }
    // Without a rule of its own the field takes the root.
    DialogFieldDescriptor plainField;
    plainField.assign("Folder:", "INSTALLDIR", "", "", "", "", "", nullptr, nullptr);
    variables.setValue("INSTALLDIR", "/");
    EXPECT_EQ(refusedFolderAnswer(plainField, variables, "/"), "");
}

}  // namespace
