// A description's dialogues for the console front end with the dialog
// manager, shared by the tests and the terminal driver: every field kind,
// packaged RTF and NordaMarkdown texts, a dialog passed over by its
// condition, an installation step with progress and status, and a final
// text after which nothing more is shown.
#pragma once

#include "console_test_support.h"
#include "installer/core/dialog_manager.h"

namespace console_test {

inline constexpr const char* kDescription = R"(<NordaGroupInstallation>
  <Dialogs>
    <Welcome>
      <Text>Welcome to [PRODUCT]</Text>
      <Image>logo</Image>
      <Field Type="EditBox" Label="Your name">NAME</Field>
    </Welcome>
    <License>
      <RichEditText>license.rtf</RichEditText>
      <Field Type="CheckBox" Label="Accept the license">ACCEPT</Field>
    </License>
    <Declined Condition="[ACCEPT] == 0">
      <Text>You declined.</Text>
    </Declined>
    <Options>
      <HtmlEditText Details="NordaMarkdown">notes.md</HtmlEditText>
      <Field Type="RadioButtons" Label="Kind" Content="Full;Custom" Description="Everything;Pick">KIND</Field>
      <Field Type="Directory" Label="Folder">INSTALLDIR</Field>
      <Field Type="Password" Label="Password">PW</Field>
      <Field Type="InstallParameter" Label="No console form">NAME</Field>
    </Options>
    <CopyProgress>
      <Text>Installing...</Text>
    </CopyProgress>
    <Finish Special="Finish">
      <Text>Installed in [INSTALLDIR] for [NAME].</Text>
    </Finish>
    <Never>
      <Text>After the end.</Text>
    </Never>
  </Dialogs>
</NordaGroupInstallation>)";

// The operation behind CopyProgress is the test's.
class ConsoleDialogManager : public DialogManager {
public:
    using DialogManager::DialogManager;
    ~ConsoleDialogManager() override { stopWork(); }
    bool startOperationDialog(DialogPosition position, const char* name) override {
        const int type = operationDialogType(name);
        if (type < 0) return false;
        return beginOperation(position, type);
    }
    int runOperation(int) override {
        ++operations;
        if (ui()) {
            ui()->beginProgress();
            ui()->setProgress(100);
            ui()->addDetail("Create /opt/norda/bin", false);
            ui()->endProgress();
            ui()->setStatus("Installation finished");
        }
        return result;
    }
    int result = 0;
    int operations = 0;
};

// Reads the description's dialogs into the installer and gives the
// variables and packaged texts it uses; 0 on success.
inline int describeDialogue(TestInstaller& installer) {
    installer.load(kDescription);
    const int result = installer.readDialogs(false);
    installer.readControlVariableNames();
    installer.define("PRODUCT", "Norda Tools");
    installer.define("NAME", "", "Admin");
    installer.define("ACCEPT", "0");
    installer.define("KIND", "0");
    installer.define("INSTALLDIR", "/opt/norda", "/opt/norda");
    installer.define("PW", "", "");
    installer.packaged["license.rtf"] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Terms \\b apply\\b0 .\\par}";
    installer.packaged["notes.md"] = "# Notes\n\n- first point\n- second point\n";
    return result;
}

}  // namespace console_test
