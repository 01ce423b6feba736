// The sample dialogue of a small product, shared by the headless tests and
// the terminal driver: every field kind, packaged RTF and NordaMarkdown
// texts, a dialog passed over by its condition, an installation step with
// progress and status, and a final text.
#pragma once

#include "console_test_support.h"

namespace console_test {

// The dialogue of a small product: every field kind, a dialog passed over
// by its condition, an installation step and a final text.
inline void describeProduct(TestInstaller& installer) {
    installer.define("PRODUCT", "Norda Tools");
    installer.define("NAME", "", "Admin");
    installer.define("ACCEPT", "0");
    installer.define("KIND", "0");
    installer.define("INSTALLDIR", "/opt/norda", "/opt/norda");
    installer.define("PW", "", "");

    DialogDescriptor& welcome = installer.addDialog("Welcome");
    TestInstaller::addText(welcome, ElementType::Text,
                           "Welcome to [PRODUCT]\x1b"
                           "c!\r\nSecond\x07 line");
    TestInstaller::addText(welcome, ElementType::Image, "logo");
    TestInstaller::addField(welcome, FieldType::EditBox, "Your name", "NAME");

    DialogDescriptor& license = installer.addDialog("License");
    TestInstaller::addText(license, ElementType::RichEditText, "license.rtf");
    TestInstaller::addField(license, FieldType::CheckBox, "Accept the license", "ACCEPT");

    DialogDescriptor& options = installer.addDialog("Options");
    TestInstaller::addText(options, ElementType::HtmlEditText, "notes.md", "NordaMarkdown=1");
    TestInstaller::addText(options, ElementType::PlainEditText, "plain.txt");
    TestInstaller::addField(options, FieldType::RadioButtons, "Kind", "KIND", "Full;Custom", "", "Everything;Pick");
    TestInstaller::addField(options, FieldType::Directory, "Folder", "INSTALLDIR");
    TestInstaller::addField(options, FieldType::Password, "Password", "PW");
    TestInstaller::addField(options, FieldType::InstallParameter, "No console form", "NAME");

    DialogDescriptor& declined = installer.addDialog("Declined", 0, "[ACCEPT] == 0");
    TestInstaller::addText(declined, ElementType::Text, "You declined.");

    installer.addDialog("Install");
    DialogDescriptor& finish = installer.addDialog("Finish");
    TestInstaller::addText(finish, ElementType::Text, "Installed in [INSTALLDIR] for [NAME].");

    installer.packaged["license.rtf"] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Terms \\b apply\\b0 .\\par}";
    installer.packaged["notes.md"] = "# Notes\n\n- first point\n- second point\n";
    installer.packaged["plain.txt"] = "never printed";
}

inline void installStep(ConsoleUI& ui) {
    ui.beginProgress();
    ui.setStatus("Copying files\n");  // suppressed while the progress runs
    ui.setProgress(50);
    ui.addDetail("Create /opt/norda/bin\x1b[31m", false);
    ui.setProgress(100);
    ui.endProgress();
    ui.addDetail(nullptr, true);
    ui.setStatus("Installation finished\n");
}

}  // namespace console_test
