// The text with links field: one line of text in which the words written
// in braces are links; a click on a link runs its action (the Description's
// parts, one per link, in order) as a dialog button's action would. A
// "URL:" action opens only a web address, through the installer's single
// opening call. The field binds no variable and is always valid.
#pragma once

#include <string>
#include <vector>

#include <wx/window.h>
#include <wx/weakref.h>

#include "installer/ui/gui/dialog_field.h"

class TextWithLinksField final : public DialogField {
public:
    struct Link {
        int id = 0;
        wxWeakRef<wxWindow> window;
        std::string action;  // empty: the link has no action
    };

    using DialogField::DialogField;

    void onChange(int controlId) override;
    void createControls(int x, int* y, int* nextId, bool visible) override;
    void destroyControls() override;
    void setEnabled(bool enable) override;
    void raise() override;
    void loadValue() override {}
    void storeValue() override {}
    void updateLayout(int* y) override;
    bool validate() override { return true; }
    void setShown(bool show) override;

    std::vector<wxWeakRef<wxWindow>> texts;
    std::vector<Link> links;
};

// The pieces of a Content text cut at every brace (empty pieces kept).
std::vector<std::string> splitLinkPieces(const char* content);
