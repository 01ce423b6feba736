// One environment variable changed by more than one kind of element of a
// description (an Append, then a Replace of the same variable), in one run
// and in runs over an installed product: its uninstallation gives back the
// value from before the first run, with no item the product added left in
// it.
#include <gtest/gtest.h>

#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

class EnvironmentMix : public InstallRunTest {
protected:
    int installRun() { return registeredRun("", {}); }
};

TEST_F(EnvironmentMix, AReplaceAfterAnAppendOfTheSameVariableIsUndoneWhole) {
    struct Case {
        const char* label;
        const char* before;  // null: the variable is not there
        int runs;
        const char* elements;
    } cases[] = {
        {"appended to the user's value, then replaced", "/usr/local/bin", 1,
         "<Append VarName=\"NORDA_MIX\" IsPath=\"1\">/opt/mix/bin</Append>"
         "<Replace VarName=\"NORDA_MIX\">/opt/mix</Replace>"},
        {"made by the append, then replaced", nullptr, 1,
         "<Append VarName=\"NORDA_MIX\" IsPath=\"1\">/opt/mix/bin</Append>"
         "<Replace VarName=\"NORDA_MIX\">/opt/mix</Replace>"},
        {"the same setup twice over the user's value", "/usr/local/bin", 2,
         "<Append VarName=\"NORDA_MIX\" IsPath=\"1\">/opt/mix/bin</Append>"
         "<Replace VarName=\"NORDA_MIX\">/opt/mix</Replace>"},
        {"the same setup twice, the variable made by it", nullptr, 2,
         "<Append VarName=\"NORDA_MIX\" IsPath=\"1\">/opt/mix/bin</Append>"
         "<Replace VarName=\"NORDA_MIX\">/opt/mix</Replace>"},
        {"replaced, then appended to, twice", "/usr/local/bin", 2,
         "<Replace VarName=\"NORDA_MIX\">/opt/mix</Replace>"
         "<Append VarName=\"NORDA_MIX\" IsPath=\"1\">/opt/mix/bin</Append>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prepare();
        setMachineEnvironment("NORDA_MIX", c.before);
        const std::string before = machineEnvironment("NORDA_MIX");
        installationExtra = std::string("<Environment>") + c.elements + "</Environment>";
        for (int run = 0; run < c.runs; ++run) ASSERT_EQ(installRun(), 0);
        EXPECT_EQ(machineEnvironment("NORDA_MIX"), "/opt/mix" + std::string(c.elements[1] == 'R' ? ";/opt/mix/bin" : ""));
        EXPECT_EQ(uninstall(), 0);
        EXPECT_EQ(machineEnvironment("NORDA_MIX"), before);
        // The next case starts from a machine without the product.
        TestWini u;
        EXPECT_TRUE(u.unregisterApplication("Demo"));
    }
}

}  // namespace
