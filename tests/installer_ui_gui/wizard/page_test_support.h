// A real installer read from a small package, the real dialog manager and
// the graphical front end with its own main window, on a display: the pages
// are built exactly as in a run, and the tests drive them through the
// window's handlers or with synthetic input.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "../display/display_support.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/ui_scale.h"
#include "installer/ui/gui/wx_gui.h"
#include "tests/installer_core/dialog_test_support.h"
#include "tests/platform/temp_state.h"

// The front end, counting the page refreshes the window asks for.
class CountingGUI : public WxGUI {
public:
    CountingGUI() : WxGUI(0) {}
    int refreshDialog(int dialog, int subDialog, int flags, bool relayout) override {
        ++refreshes;
        lastRefreshFlags = flags;
        // The window's once-a-second refresh (the element show conditions,
        // no relayout) may come at any moment: kept apart from the rest.
        if (flags != 1 || relayout) askedFor.emplace_back(flags, relayout);
        return WxGUI::refreshDialog(dialog, subDialog, flags, relayout);
    }
    int refreshes = 0;
    int lastRefreshFlags = 0;
    // Every refresh but the once-a-second one: flags and relayout.
    std::vector<std::pair<int, bool>> askedFor;
};

class PageWindow : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        setUIScale(1.0);
        resetRememberedPageSize();
        ASSERT_TRUE(startToolkit(toolkit_)) << "the toolkit could not start on the display";
    }
    void TearDown() override {
        // A toolkit that could not start on the display made no window and
        // left no application to clean up after.
        if (toolkitStarted(toolkit_)) {
            ui.releasePageFields();
            if (wxFrame* window = ui.mainWindow()) window->Destroy();
            wxTheApp->ProcessIdle();
        }
        manager.reset();
        toolkit_.reset();
    }

    // Reads the description, initialises the installer and makes the main
    // window, which shows the first dialog.
    void open(const std::string& xml) {
        dialog_test::bindPackage(installer, dir, xml);
        manager = std::make_unique<DialogManager>(&installer, &ui, &log);
        ui.setInstaller(&installer);
        ui.setDialogManager(manager.get());
        ErrorChain err;
        manager->initInstaller(err);
        ASSERT_FALSE(err) << ErrorChain::toString(err).c_str();
        ErrorChain::release(err);
        ASSERT_NE(ui.createMainFrame(), nullptr);
        frame = ui.page();
        ASSERT_NE(frame, nullptr);
        frame->Show();
        settle();
    }
    void settle() {
        for (int i = 0; i < 10; ++i) wxYield();
    }
    // Lets the toolkit work until `done` holds or about ten seconds pass:
    // what the window manager answers (a new size, a caption) comes when
    // the server gets to it, later on a loaded machine.
    template <typename Done>
    bool settleUntil(Done done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    // Presses a button of the page as its click does.
    void press(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        frame->GetEventHandler()->ProcessEvent(event);
        settle();
    }
    std::string value(const char* name) {
        char buffer[1600] = {};
        installer.getVariableManager()->getValue(name, buffer, int(sizeof buffer));
        return buffer;
    }
    void set(const char* name, const char* text) { installer.getVariableManager()->setValue(name, text); }
    int dialog() { return manager->getCurrentPosition()->dialog; }
    PageElement* element(Table<PageElement>& table, const char* name) {
        for (PageElement& element : table)
            if (std::strcmp(element.name, name) == 0) return &element;
        return nullptr;
    }
    ButtonEntry* buttonLabelled(const char* label) {
        Table<ButtonEntry>* tables[2] = {&frame->dialogButtons, &frame->subDialogButtons};
        for (Table<ButtonEntry>* table : tables)
            for (ButtonEntry& entry : *table)
                if (std::strcmp(entry.label, label) == 0) return &entry;
        return nullptr;
    }
    bool shown(wxWindow* window) { return window && window->IsShown(); }

    TempState state;
    installer_test::RecordingInstaller installer;
    package_test::TempDir dir;
    installer_test::RecordingConsole log;
    CountingGUI ui;
    std::unique_ptr<DialogManager> manager;
    MainFrame* frame = nullptr;

private:
    std::unique_ptr<wxInitializer> toolkit_;
};
