// The page elements of the main window: placing them, building each type,
// the Text element, and the pictures of Image and SlideShow elements.
#include "installer/ui/gui/page_elements.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/error.h"
#include "installer/core/colour_theme.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/installer_records.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/image_scaling.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/progress_bars.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

constexpr long kDetailListStyle = wxVSCROLL | wxBORDER_STATIC | wxTE_MULTILINE | wxTE_READONLY;

// The panel of a Text element. A panel with nothing in it that takes the
// focus takes it itself, and a Tab stop would show no focus: a text is no
// stop.
class TextPanel final : public wxPanel {
public:
    TextPanel(wxWindow* parent, int id, const wxPoint& position, const wxSize& size)
        : wxPanel(parent, id, position, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {}
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

bool colourSet(Colour colour) { return colour != kColourUnset; }

wxColour toColour(Colour colour) {
    return wxColour((unsigned char)(colour & 0xFF), (unsigned char)((colour >> 8) & 0xFF),
                    (unsigned char)((colour >> 16) & 0xFF));
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(const std::string& a, const char* b) {
    const size_t length = std::strlen(b);
    if (a.size() != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// The Details items of a Text element.
struct TextOptions {
    long alignment = 0;
    bool bold = false;
    bool italic = false;
};

TextOptions parseTextOptions(const char* details) {
    TextOptions options;
    forEachDetailItem(details, [&](const std::string& item) {
        if (equalsIgnoringCase(item, "center"))
            options.alignment = wxALIGN_CENTRE_HORIZONTAL;
        else if (equalsIgnoringCase(item, "right"))
            options.alignment = wxALIGN_RIGHT;
        else if (equalsIgnoringCase(item, "bold"))
            options.bold = true;
        else if (equalsIgnoringCase(item, "italics"))
            options.italic = true;
    });
    return options;
}

// A window extent from a placed one: a side the description left at 0 takes
// the toolkit's natural extent (a line without a height, a text without a
// box), instead of an invisible window.
int windowExtent(int given, int placed) { return given == 0 ? wxDefaultCoord : std::max(placed, 0); }

// Where a picture of bw x bh sits in its element's box: aligned inside it
// when strictly smaller both ways and the box is on the page, else at the
// box's corner.
wxPoint picturePosition(const PageElement& element, int bw, int bh) {
    int x = element.x;
    int y = element.y;
    const int w = element.width;
    const int h = element.height;
    if (x >= 0 && y >= 0 && bw < w && bh < h) {
        if (element.vAlign == Align::Center) y += (h - bh) / 2;
        if (element.vAlign == Align::Bottom) y += h - bh - 1;
        if (element.hAlign == Align::Center) x += (w - bw) / 2;
        if (element.hAlign == Align::Right) x += w - bw - 1;
    }
    return wxPoint(x, y);
}

// The packaged picture of `alias`, fitted into the box and made opaque; an
// empty bitmap when there is none or it does not decode (the element then
// never gets a window).
wxBitmap preparePicture(InstallExchangeInfo* installer, const char* alias, int boxWidth, int boxHeight,
                        const wxColour& background) {
    if (!installer || !alias || !*alias) return wxBitmap();
    ErrorChain err;
    AliasData data;
    installer->GetAliasData(err, alias, data);
    const bool ok = !err && data.data && data.size > 0;
    ErrorChain::release(err);
    wxImage image;
    if (ok) image = createImageFromData(reinterpret_cast<const uint8_t*>(data.data), data.size);
    delete[] data.data;
    if (!image.IsOk() || image.GetWidth() == 0 || image.GetHeight() == 0) return wxBitmap();
    wxImage fitted = createScaledImage(image, boxWidth, boxHeight);
    if (!fitted.IsOk()) return wxBitmap();
    // The fitted picture may share its pixels with the decoded one; the
    // flattening below writes, so it works on its own copy.
    fitted = fitted.Copy();
    if (fitted.HasAlpha())
        blendOntoColour(fitted, background);
    else
        avoidMaskColour(fitted);
    return wxBitmap(fitted, -1);
}

// The colour a transparent picture is flattened onto: the element's own
// background, else what the page shows behind it.
wxColour pictureBackground(const ElementDescriptor& descriptor, wxWindow* panel) {
    const Colour own = descriptor.layout.colours[0];
    if (colourSet(own)) return toColour(own);
    return panel ? panel->GetBackgroundColour() : *wxWHITE;
}

// The slide show's own random source: seeded from the clock on first use.
std::minstd_rand& slideRandom() {
    static std::minstd_rand generator(unsigned(std::time(nullptr)));
    return generator;
}
int lastSlide = -1;

// The slide count of a slide show: its text read as a decimal number.
int slideCount(const char* text) {
    if (!text) return 0;
    char digits[128];
    std::strncpy(digits, text, sizeof digits - 1);
    digits[sizeof digits - 1] = '\0';
    const long value = std::strtol(digits, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < 1) return 0;
    return int(value);
}

}  // namespace

NativeWxProgressBar::NativeWxProgressBar(wxWindow* parent, int id, int range, const wxPoint& position,
                                         const wxSize& size, long style, const wxString& name)
    : wxGauge(parent, id, range, position, size, style, wxDefaultValidator, name) {}

void NativeWxProgressBar::setValue(int value) {
    // The gauge refuses values outside its range; the bar shows the nearest end.
    SetValue(std::clamp(value, 0, GetRange()));
}

std::string printableElementText(const char* text) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = (unsigned char)*p;
        if (c == '\n' || (c >= 32 && c != 127)) out.push_back(char(c));
    }
    return out;
}

int chooseSlide(int count) {
    if (count < 1) return -1;
    std::minstd_rand& random = slideRandom();
    int index = int(random() % unsigned(count));
    while (count > 1 && index == lastSlide) index = int(random() % unsigned(count));
    lastSlide = index;
    return index;
}

void resetSlideChoice() { lastSlide = -1; }

void MainFrame::placeElement(const ElementDescriptor& descriptor, PageElement& element) {
    int pageWidth = 0, pageHeight = 0;
    getPageSize(pageWidth, pageHeight);
    const double s = uiScale();
    const ElementLayout& layout = descriptor.layout;
    const int x = layout.hAlign == Align::Right ? pageWidth - int(layout.x * s) : int(layout.x * s);
    const int y = layout.vAlign == Align::Bottom ? pageHeight - int(layout.y * s) : int(layout.y * s);
    // A negative extent reaches to that many pixels before the far edge.
    int width = 0;
    if (layout.w < 0)
        width = pageWidth + 1 + int(layout.w * s) - x;
    else if (layout.w >= 1)
        width = int(layout.w * s);
    int height = 0;
    if (layout.h < 0)
        height = pageHeight + 1 + int(layout.h * s) - y;
    else if (layout.h >= 1)
        height = int(layout.h * s);
    element.x = x;
    element.y = y;
    element.width = width;
    element.height = height;
    element.hAlign = layout.hAlign;
    element.vAlign = layout.vAlign;
    wxWindow* window = element.window.get();
    if (!window) return;
    if (dynamic_cast<wxStaticBitmap*>(window) && element.bitmap.IsOk()) {
        // A picture keeps its own size and sits aligned in the new box.
        const wxSize size = element.bitmap.GetSize();
        window->SetSize(wxRect(picturePosition(element, size.GetWidth(), size.GetHeight()), size));
        return;
    }
    window->SetSize(x, y, windowExtent(layout.w, width), windowExtent(layout.h, height), wxSIZE_AUTO);
}

wxWindow* MainFrame::createText(const ElementDescriptor& descriptor, int id, const wxPoint& position,
                                const wxSize& size) {
    if (!descriptor.text || !descriptor.text[0]) return nullptr;
    RefString expanded;
    VariableManager* variables = installer_ ? installer_->getVariableManager() : nullptr;
    if (variables) variables->expandToString(descriptor.text, expanded, false);
    const std::string printable =
        printableElementText(variables && expanded.c_str() ? expanded.c_str() : descriptor.text);
    // Descriptions are UTF-8; a text that is not keeps its bytes as Latin-1
    // rather than vanishing.
    wxString label = wxString::FromUTF8(printable.c_str());
    if (label.empty() && !printable.empty()) label = wxString(printable.c_str(), wxConvISO8859_1);

    auto* panel = new TextPanel(panel_, id, position, size);
    panel->Hide();
    // Where a label has no window of its own, the press lands on its panel.
    bindChildEvents(*this, panel);
    const TextOptions options = parseTextOptions(descriptor.details);
    // The box keeps the element's size, so that centred and right-aligned
    // texts stay where the page puts them when the font changes.
    long style = options.alignment;
    if (size.GetWidth() > 0 && size.GetHeight() > 0) style |= wxST_NO_AUTORESIZE;
    // '&' is shown as written, never taken as a mnemonic.
    auto* text = new wxStaticText(panel, wxID_ANY, escapeMnemonics(label), wxDefaultPosition, size, style,
                                  "staticText");
    bindChildEvents(*this, text);

    // The description's size and weight first, then the Details styles on
    // top, so that "bold" does not lose the size the description gave.
    wxFont font = makeFont(descriptor.layout.fontSize, descriptor.layout.fontWeight, panel);
    if (options.bold) font.SetWeight(wxFONTWEIGHT_BOLD);
    if (options.italic) font.SetStyle(wxFONTSTYLE_ITALIC);
    text->SetFont(font);
    if (installer_ && installer_->isColourThemeEnabled() && colourSet(descriptor.layout.colours[1]))
        text->SetForegroundColour(toColour(descriptor.layout.colours[1]));

    // A side the description left open takes the text's natural extent in
    // its final font.
    if (size.GetWidth() <= 0 || size.GetHeight() <= 0) {
        text->InvalidateBestSize();
        const wxSize best = text->GetBestSize();
        const wxSize fitted(size.GetWidth() > 0 ? size.GetWidth() : best.GetWidth(),
                            size.GetHeight() > 0 ? size.GetHeight() : best.GetHeight());
        text->SetSize(fitted);
        panel->SetSize(fitted);
    }
    return panel;
}

PageElement& MainFrame::createElement(const ElementDescriptor& descriptor, PageElement& element, int* nextId) {
    element = PageElement{};
    copyFixedText(element.name, descriptor.name);
    copyFixedText(element.condition, descriptor.condition);
    element.type = descriptor.type;
    element.id = nextId ? *nextId : 0;
    placeElement(descriptor, element);

    const ElementLayout& layout = descriptor.layout;
    const bool themed = installer_ && installer_->isColourThemeEnabled();
    const double s = uiScale();
    const wxPoint position(element.x, element.y);
    const wxSize size(windowExtent(layout.w, element.width), windowExtent(layout.h, element.height));
    const Colour background = layout.colours[0];
    const Colour foreground = layout.colours[1];
    wxWindow* window = nullptr;

    switch (descriptor.type) {
    case ElementType::Text:
        window = createText(descriptor, element.id, position, size);
        break;
    case ElementType::Image:
        element.bitmap = preparePicture(installer_, descriptor.text, element.width, element.height,
                                        pictureBackground(descriptor, panel_));
        break;
    case ElementType::HLine:
        window = new wxStaticLine(panel_, element.id, position, size, wxLI_HORIZONTAL, "staticLine");
        break;
    case ElementType::RichEditText:
        window = createRichEditText(descriptor, element.id, position, size);
        break;
    case ElementType::Progress: {
        ProgressBarInterface* bar = nullptr;
        if (themed) {
            const UIConfiguration* configuration = installer_->getUIConfiguration();
            wxCustomProgressBar* drawn = nullptr;
            if (configuration && configuration->progressBarVersion == 1)
                drawn = new wxSpecialProgressBar(panel_, element.id, 100, position, size, 0, int(4 * s), background,
                                                 foreground);
            else
                drawn = new wxCustomProgressBar(panel_, element.id, 100, position, size, 0, int(4 * s));
            window = drawn;
            bar = drawn;
        } else {
            auto* gauge = new NativeWxProgressBar(panel_, element.id, 100, position, size,
                                                  wxGA_HORIZONTAL | wxGA_SMOOTH, "gauge");
            window = gauge;
            bar = gauge;
        }
        if (std::strcmp(descriptor.name, "Overall") == 0) {
            progressBar = bar;
            // The frame must not keep a bar the page destroyed. While the
            // frame itself goes, its own part is already gone and not touched.
            window->Bind(wxEVT_DESTROY, [this, bar, window](wxWindowDestroyEvent& event) {
                if (event.GetEventObject() == window && !IsBeingDeleted() && progressBar == bar)
                    progressBar = nullptr;
                event.Skip();
            });
        }
        break;
    }
    case ElementType::List: {
        auto* list =
            new wxTextCtrl(panel_, element.id, wxEmptyString, position, size, kDetailListStyle, wxDefaultValidator, "text");
        list->Hide();
        wxFont font = list->GetFont();
        font.SetPointSize(std::max(1, font.GetPointSize() - 1));
        list->SetFont(font);
        padDetailList(list, s);
        window = list;
        break;
    }
    case ElementType::TaskLB:
        window = createTaskList(*this, descriptor, element.id, position, size);
        break;
    case ElementType::Border:
        window = new wxStaticBox(panel_, element.id, wxEmptyString, position, size, 0, "groupBox");
        break;
    case ElementType::SlideShow: {
        if (!descriptor.name[0]) break;
        const int slide = chooseSlide(slideCount(descriptor.text));
        if (slide < 0) break;
        char alias[200];
        copyFixedText(alias, (std::string(descriptor.name) + std::to_string(slide)).c_str());
        element.bitmap =
            preparePicture(installer_, alias, element.width, element.height, pictureBackground(descriptor, panel_));
        break;
    }
    case ElementType::HtmlEditText:
        window = createHtmlEditText(descriptor, element.id, position, size);
        break;
    case ElementType::PlainEditText:
        window = createPlainEditText(descriptor, element.id, position, size);
        break;
    default:
        break;
    }
    if (nextId) ++*nextId;

    if (window) {
        window->Hide();
        const int type = descriptor.type;
        if (themed) {
            const bool ownsForeground = type != ElementType::RichEditText && type != ElementType::TaskLB &&
                                        type != ElementType::HtmlEditText && type != ElementType::PlainEditText;
            if (colourSet(foreground) && ownsForeground) window->SetForegroundColour(toColour(foreground));
            if (colourSet(background) && type != ElementType::TaskLB) window->SetBackgroundColour(toColour(background));
        }
        element.window = window;
    }
    return element;
}

void MainFrame::createImageElement(PageElement& element) {
    if (!element.bitmap.IsOk() || element.window.get()) return;
    const int bw = element.bitmap.GetWidth();
    const int bh = element.bitmap.GetHeight();
    auto* picture = new wxStaticBitmap(panel_, element.id, element.bitmap, picturePosition(element, bw, bh),
                                       wxSize(bw, bh), 0, "staticBitmap");
    element.window = picture;
    bindChildEvents(*this, picture);
}
