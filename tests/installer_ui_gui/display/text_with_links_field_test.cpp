// The text with links field on a display: pieces and links from a
// description, clicks running exactly their own action, "URL:" links
// opened only as web addresses through the single opening call, and the
// show condition.
#include <string>
#include <vector>

#include "field_test_support.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/web_address.h"
#include "installer/ui/gui/text_with_links_field.h"
#include "tests/installer_core/recording_installer.h"

namespace {

// Builds links fields in a real window, clicks them by id and checks which of two recorders the
// click reached. LinkActions stands in for the program runner and keeps each action list it is
// handed, while recordOpening replaces the web address opener, so no click runs a program or
// starts a browser. The fixture installs both before a test makes its field, and puts the earlier
// opener back afterwards.
class LinkActions : public DialogManager {
public:
    using DialogManager::DialogManager;
    void performButtonActions(const char* actionList) override { actions.push_back(actionList ? actionList : ""); }
    std::vector<std::string> actions;
};

// At file level because recordOpening is a free function with no fixture to write to; SetUp
// empties it so that one test's addresses don't count in the next.
std::vector<std::string> opened;
bool recordOpening(const char* address) {
    opened.emplace_back(address);
    return true;
}

class TextWithLinksFields : public FieldWindow {
protected:
    void SetUp() override {
        FieldWindow::SetUp();
        // The base's SetUp can return without a frame, and that return leaves only the base's
        // function, so this one has to stop by itself.
        if (!frame) return;
        manager = std::make_unique<LinkActions>(&core, ui.get(), &log);
        ui->setDialogManager(manager.get());
        opened.clear();
        previous = setWebAddressOpener(recordOpening);
    }
    void TearDown() override {
        setWebAddressOpener(previous);
        // The base's teardown comes before the manager is freed, since ui was given the manager's
        // bare pointer in SetUp.
        FieldWindow::TearDown();
        manager.reset();
    }
    TextWithLinksField* links(const char* content, const char* actions, const char* condition = "") {
        // Null when the record gives no field or one of another type, so each test asserts the
        // result before using it.
        return dynamic_cast<TextWithLinksField*>(
            make(fieldRecord(FieldType::TextWithLinks, "", "", content, condition, "", actions)));
    }
    void click(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        // ProcessEvent handles the event before it returns, so the recorders can be read right
        // after a click.
        frame->GetEventHandler()->ProcessEvent(event);
    }

    // Declared before the manager, which takes the addresses of both, so they are destroyed after
    // it.
    installer_test::RecordingInstaller core;
    installer_test::RecordingConsole log;
    std::unique_ptr<LinkActions> manager;
    WebAddressOpener previous = nullptr;
};

// Links land at the odd positions, which is why a leading brace must leave an empty piece 0:
// "{Link} after" has its link at 1.
TEST(LinkPieces, EveryBraceCutsAndEmptyPiecesKeepTheirPlace) {
    struct Case {
        const char* content;
        std::vector<std::string> pieces;
    } cases[] = {
        {"no links", {"no links"}},
        {"{Link} after", {"", "Link", " after"}},
        {"Read {the terms} and {help}.", {"Read ", "the terms", " and ", "help", "."}},
        {"a}b{c", {"a", "b", "c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitLinkPieces(c.content), c.pieces) << c.content;
}

TEST_F(TextWithLinksFields, PiecesSitSideBySideAndClicksRunTheirOwnTrimmedAction) {
    // The action list is cut at the semicolon and paired with the links in order.
    TextWithLinksField* field = links("Read {the terms} or {Cancel}.", " Help ; Cancel ");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->texts.size(), 3u);
    ASSERT_EQ(field->links.size(), 2u);
    EXPECT_EQ(field->links[0].action, "Help");
    EXPECT_EQ(field->links[1].action, "Cancel");
    wxWindow* first = field->links[0].window.get();
    wxWindow* second = field->links[1].window.get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_GT(first->GetPosition().x, field->texts[0]->GetPosition().x);
    EXPECT_EQ(field->texts[1]->GetPosition().x, first->GetPosition().x + first->GetSize().GetWidth());
    EXPECT_EQ(y, 60 + field->height) << "no gap below the line";
    click(field->links[1].id);
    ASSERT_EQ(manager->actions.size(), 1u);
    EXPECT_EQ(manager->actions[0], "Cancel");
    EXPECT_TRUE(field->validate());
}

TEST_F(TextWithLinksFields, UrlLinksOpenOnlyWebAddressesThroughTheOpeningCall) {
    TextWithLinksField* field =
        links("{site} {file} {program}", "URL:https://example.com/help;URL:file:///etc/passwd;URL:/bin/sh");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->links.size(), 3u);
    for (const auto& link : field->links) click(link.id);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.com/help");
    EXPECT_TRUE(manager->actions.empty()) << "a link's address never reaches the program runner";
}

TEST_F(TextWithLinksFields, ALinkWithoutActionIsNotBoundAndTheConditionHidesEverything) {
    installer.variables.setValue("SHOW", "0");
    // One action for two links: the second link is left with an empty one.
    TextWithLinksField* field = links("See {a} and {b}", "Help", "[SHOW] == 1");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->links.size(), 2u);
    EXPECT_TRUE(field->links[1].action.empty());
    click(field->links[1].id);
    EXPECT_TRUE(manager->actions.empty());
    int layoutY = 200;
    field->updateLayout(&layoutY);
    EXPECT_FALSE(field->isShown());
    EXPECT_FALSE(field->links[0].window->IsShown());
    // A hidden field takes no height, so the position stays at 200 and the shown field then starts
    // there.
    EXPECT_EQ(layoutY, 200);
    installer.variables.setValue("SHOW", "1");
    field->updateLayout(&layoutY);
    EXPECT_TRUE(field->links[0].window->IsShown());
    EXPECT_EQ(field->links[0].window->GetPosition().y, 200);
}

}  // namespace
