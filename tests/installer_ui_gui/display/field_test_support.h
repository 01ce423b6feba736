// A main window on a display with an installation whose variables the
// field tests set and read, and a maker of field descriptions.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "../gui_fakes.h"
#include "display_support.h"
#include "installer/core/disk_space_evaluator.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/ui_scale.h"
#include "installer/ui/gui/wx_gui.h"
#include "tests/platform/temp_state.h"

// Variables, an optional colour theme, a disk-space account, and a record
// of which variables the fields asked the usage of (each change asks it
// once). A change of a variable the account watches is reported to it, as
// the description's disk-space triggers do.
struct FieldInstaller : FakeInstaller {
    VariableManager variables;
    DiskSpaceEvaluator evaluator{nullptr};
    bool themed = false;
    int usage = 0;
    std::vector<std::string> usageAsked;
    Colour theme[kThemeColourCount];
    FieldInstaller() {
        width = 760;
        height = 520;
        for (Colour& colour : theme) colour = kColourUnset;
    }
    bool isColourThemeEnabled() override { return themed; }
    Colour getThemeColour(int index) override {
        return index >= 0 && index < kThemeColourCount ? theme[index] : kColourUnset;
    }
    // The states the page set: every refresh of the page sets one.
    std::vector<int> statesSet;
    int setInstallerState(int value) override {
        statesSet.push_back(value);
        return 0;
    }
    VariableManager* getVariableManager() override { return &variables; }
    DiskSpaceEvaluator* getDiskSpaceEvaluator() override { return &evaluator; }
    int getVariableUsage(const char* name, int, int) override {
        usageAsked.emplace_back(name ? name : "");
        if (name && evaluator.tracked.contains(name)) {
            char value[1600] = {};
            variables.getValue(name, value, int(sizeof value));
            ErrorChain err;
            evaluator.variableChanged(err, name, value);
        }
        return usage;
    }
};

inline DialogFieldDescriptor fieldRecord(int type, const char* label, const char* variable,
                                         const char* content = "", const char* condition = "",
                                         const char* enable = "", const char* description = "",
                                         const char* style = nullptr) {
    DialogFieldDescriptor record;
    record.assign(label, variable, content, condition, description, enable, "", nullptr, style);
    record.type = type;
    record.layout.w = 0;
    return record;
}

class FieldWindow : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        setUIScale(1.0);
        resetRememberedPageSize();
        ASSERT_TRUE(startToolkit(toolkit_)) << "the toolkit could not start on the display";
        ui = std::make_unique<WxGUI>(0);
        ui->setInstaller(&installer);
        frame = new MainFrame(*ui, "Fields", wxSize(760, 520), kMainFrameFramedStyle);
        frame->Show();
    }
    void TearDown() override {
        fields.clear();
        if (toolkitStarted(toolkit_)) {
            if (frame) frame->Destroy();
            wxTheApp->ProcessIdle();
        }
        ui.reset();
        toolkit_.reset();
    }
    DialogField* make(const DialogFieldDescriptor& record, bool visible = true) {
        DialogField* field = createDialogField(*frame, record, 40, &y, &nextId, int(fields.size()), visible);
        if (field) fields.emplace_back(field);
        return field;
    }
    std::string value(const char* name) {
        char buffer[1600] = {};
        installer.variables.getValue(name, buffer, int(sizeof buffer));
        return buffer;
    }

    TempState state;
    FieldInstaller installer;
    std::unique_ptr<WxGUI> ui;
    MainFrame* frame = nullptr;
    std::vector<std::unique_ptr<DialogField>> fields;
    int y = 60;
    int nextId = 300;
    std::unique_ptr<wxInitializer> toolkit_;
};
