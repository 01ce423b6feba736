// The text with links field.
#include "installer/ui/gui/text_with_links_field.h"

#include <algorithm>
#include <cstring>

#include "common/text_utils.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/web_address.h"
#include "installer/ui/gui/drawn_buttons.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/themed_text.h"
#include "installer/ui/gui/ui_scale.h"
#include "installer/ui/gui/wx_gui.h"

// Cuts at either brace without checking that they pair, so a piece's index tells its kind: even is
// plain text, odd is a link. "Read {this} now" gives "Read ", "this", " now", and "{a}{b}" gives
// "", "a", "", "b", "". Dropping the empty pieces here would turn links into text. Null content
// gives one empty piece.
std::vector<std::string> splitLinkPieces(const char* content) {
    std::vector<std::string> pieces;
    const char* start = content ? content : "";
    for (const char* p = start;; ++p) {
        if (*p == '{' || *p == '}' || *p == '\0') {
            pieces.emplace_back(start, size_t(p - start));
            if (*p == '\0') break;
            start = p + 1;
        }
    }
    return pieces;
}

// Lays the pieces out left to right from x on one line, takes one id from *nextId for each control
// made, and moves *y down by the tallest piece counted.
void TextWithLinksField::createControls(int x, int* y, int* nextId, bool visible) {
    if (!frame || !y || !nextId) return;
    flags = visible ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);
    const std::vector<std::string> pieces = splitLinkPieces(descriptor.content);
    // Description parts, kept empty ones too, so that they stay in order.
    std::vector<std::string> actions;
    // With no description the list stays empty instead of holding one empty action. "a;;b" gives
    // three parts, which leaves the second link without an action.
    if (descriptor.description[0]) {
        const char* start = descriptor.description;
        for (const char* p = start;; ++p) {
            if (*p == ';' || *p == '\0') {
                actions.emplace_back(start, size_t(p - start));
                if (*p == '\0') break;
                start = p + 1;
            }
        }
    }
    wxWindow* panel = frame->panel();
    const wxFont textFont = makeFont(15, 2, panel);
    const wxFont linkFont = makeFont(15, 3, panel);
    InstallExchangeInfo* installer = frame->installer();
    const bool isThemed = installer && installer->isColourThemeEnabled();
    auto theme = [&](int index) { return installer ? installer->getThemeColour(index) : kColourUnset; };
    height = 0;
    int cursor = x;
    size_t counter = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        // An empty piece gets no control, id or action, so "{}" does not use up the action of the
        // next link; i still counts it, which keeps the even and odd order.
        if (piece.empty()) continue;
        const wxString text = wxString::FromUTF8(piece.c_str());
        int width = 0, pieceHeight = 0;
        if (i % 2 == 0) {
            panel->GetTextExtent(text, &width, &pieceHeight, nullptr, nullptr, &textFont);
            wxStaticText* label = createStaticText(isThemed, panel, (*nextId)++, escapeMnemonics(text),
                                                   wxPoint(cursor, *y), wxSize(width, pieceHeight), 0, theme(11));
            label->SetFont(textFont);
            texts.emplace_back(label);
            cursor += width;
            height = std::max(height, pieceHeight);
            continue;
        }
        // Measured with the font the button is given, since the link font differs from the text
        // font and the next piece starts where this width ends.
        panel->GetTextExtent(text, &width, &pieceHeight, nullptr, nullptr, &linkFont);
        const uint32_t pairA[2] = {theme(6), theme(7)};
        const uint32_t pairB[2] = {theme(8), theme(9)};
        Link link;
        link.id = (*nextId)++;
        link.window = new wxSpecialLinkButton(panel, link.id, text, wxPoint(cursor, *y), wxSize(width, pieceHeight),
                                              pairA, pairB, wxTAB_TRAVERSAL, 0, &linkFont);
        // counter runs over the non-empty links alone, apart from i. Links beyond the last
        // description part keep an empty action.
        if (counter < actions.size()) {
            std::string action = actions[counter++];
            // The trim works on a C string, so the terminator is made part of the buffer; the
            // length is then measured again and cut to at most 2047 bytes.
            action.push_back('\0');
            trimWhitespace(action.data());
            action.resize(std::min<size_t>(std::strlen(action.c_str()), 2047));
            // An action of blanks alone ends up empty here and counts as none: the link's button
            // event is not bound, though its description part is used up.
            if (!action.empty()) {
                bindCommand(wxEVT_BUTTON, link.id);
                link.action = action;
                cursor += width;
                height = std::max(height, pieceHeight);
            }
        }
        // Stored with or without an action, so that moving, hiding and destroying reach this
        // window too.
        links.push_back(std::move(link));
    }
    *y += height;
}

// Finds the clicked link by the id given in createControls; an unknown id, or a link without an
// action, does nothing.
void TextWithLinksField::onChange(int controlId) {
    for (const Link& link : links) {
        if (link.id != controlId || link.action.empty()) continue;
        // The prefix is matched in capitals only, and its four characters are cut off before the
        // address is passed on. Any other action goes to the dialog manager.
        if (std::strncmp(link.action.c_str(), "URL:", 4) == 0) {
            // Only a web address is opened, and only through the single
            // opening call; anything else is refused with a warning.
            openWebAddress(link.action.c_str() + 4, nullptr);
            continue;
        }
        DialogManager* manager = frame && frame->ui() ? frame->ui()->getDialogManager() : nullptr;
        if (manager) manager->performButtonActions(link.action.c_str());
    }
}

// A field whose condition fails is hidden and leaves *y alone, so it takes up no room. Otherwise
// only the vertical position changes: the x positions from createControls are kept.
void TextWithLinksField::updateLayout(int* y) {
    if (!y) return;
    if (!conditionHolds()) {
        setShown(false);
        return;
    }
    const int top = placedTop(*y);
    for (auto& text : texts)
        if (wxWindow* window = text.get()) window->Move(window->GetPosition().x, top);
    for (Link& link : links)
        if (wxWindow* window = link.window.get()) window->Move(window->GetPosition().x, top);
    setShown(true);
    *y = top + height;
}

void TextWithLinksField::setShown(bool show) {
    flags = show ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);
    // The references are weak and turn null once a window is destroyed, for instance along with
    // its parent, so each one is tested before use.
    for (auto& text : texts)
        if (wxWindow* window = text.get()) window->Show(show);
    for (Link& link : links)
        if (wxWindow* window = link.window.get()) window->Show(show);
}

void TextWithLinksField::setEnabled(bool enable) {
    flags = enable ? uint8_t(flags | kEnabled) : uint8_t(flags & ~kEnabled);
    for (auto& text : texts)
        if (wxWindow* window = text.get()) window->Enable(enable);
    for (Link& link : links)
        if (wxWindow* window = link.window.get()) window->Enable(enable);
}

void TextWithLinksField::raise() {
    if (!isShown()) return;
    // Links are raised after the texts and so end up above them where the two overlap.
    for (auto& text : texts)
        if (wxWindow* window = text.get()) window->Raise();
    for (Link& link : links)
        if (wxWindow* window = link.window.get()) window->Raise();
}

// Labels are destroyed at once, links later; both lists are empty on return, so a second call
// finds nothing to do.
void TextWithLinksField::destroyControls() {
    for (auto& text : texts)
        if (wxWindow* window = text.get()) window->Destroy();
    texts.clear();
    // A link may be the one whose click is being handled.
    for (Link& link : links) {
        if (wxWindow* window = link.window.get()) {
            // Hidden at once, since the window lives on until the event loop runs the deferred
            // call. The lambda holds the plain pointer because the Link and its weak reference are
            // cleared below.
            window->Hide();
            window->CallAfter([window] { window->Destroy(); });
        }
    }
    links.clear();
}
