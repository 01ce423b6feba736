// norda-gui-demo --stage splash|message|progress|page
//
// Runs the graphical front end with a made-up installation package and holds
// one stage on screen until it is ended: the splash screen; an error message
// box over it; driven by the dialog manager, the main window while the
// operation on the manager's worker thread sends progress, status and
// detail lines (it stops at 70 % and holds); or the real main window with a
// themed page of dialog buttons, the three markup views fed from packaged
// files and an input field. Test support for screenshots, not part of the
// product.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <stdlib.h>

#include "installer/app/standins.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/installer.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/progress_bar_interface.h"
#include "installer/ui/gui/wx_gui.h"
#include "platform/threads.h"
#include "tools/package-writer/package_writer.h"

namespace {

std::string stage;

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A 480 x 240 picture with transparency-free colour bands and a frame.
std::vector<uint8_t> splashPicture() {
    const int w = 480, h = 240;
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) return {};
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool frame = x < 6 || y < 6 || x >= w - 6 || y >= h - 6;
            uint8_t* p = &row[size_t(x) * 3];
            p[0] = frame ? 255 : uint8_t(20 + x * 200 / w);
            p[1] = frame ? 200 : uint8_t(40 + y * 150 / h);
            p[2] = frame ? 0 : uint8_t(180 - x * 120 / w);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

class GaugeProgress : public ProgressBarInterface {
public:
    explicit GaugeProgress(wxGauge* gauge) : gauge_(gauge) {}
    int getRange() override { return gauge_->GetRange(); }
    void setRange(int range) override { gauge_->SetRange(range); }
    int getValue() override { return gauge_->GetValue(); }
    void setValue(int value) override { gauge_->SetValue(value); }

private:
    wxGauge* gauge_;
};

class DemoWindow : public wxFrame {
public:
    DemoWindow(WxGUI& ui, const wxString& title, const wxSize& clientSize, long style)
        : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style) {
        auto* panel = new wxPanel(this);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(panel, wxID_ANY, "Installing " + title), 0, wxALL, 10);
        auto* gauge =
            new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
        sizer->Add(gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
        auto* status =
            new wxStaticText(panel, wxID_ANY, "Waiting...", wxDefaultPosition, wxDefaultSize, 0, "Destination");
        sizer->Add(status, 0, wxALL, 10);
        auto* details = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "Destfilelist");
        sizer->Add(details, 1, wxEXPAND | wxALL, 10);
        panel->SetSizer(sizer);
        SetClientSize(clientSize);
        progress_ = new GaugeProgress(gauge);
        ui.setDetailControls(details, status, progress_);
    }
    ~DemoWindow() override { delete progress_; }

private:
    GaugeProgress* progress_;
};

// The dialog manager with the operation behind CopyProgress: on the
// manager's worker thread it sends progress, status and detail lines, stops
// at 70 % and holds there until the demo is ended.
class DemoDialogManager : public DialogManager {
public:
    using DialogManager::DialogManager;
    bool startOperationDialog(DialogPosition position, const char* name) override {
        const int type = operationDialogType(name);
        return type >= 0 && beginOperation(position, type);
    }
    int runOperation(int) override {
        for (int step = 0; step <= 7; ++step) {
            ui()->setProgress(step * 10);
            ui()->setStatus(("Copying files (" + std::to_string(step * 10) + " %)").c_str());
            ui()->addDetail(("Create /opt/demo/lib/part" + std::to_string(step) + ".so").c_str(), true);
            platform::sleepMs(100);
        }
        for (;;) platform::sleepMs(1000);
    }
};

class QuietConsole : public PConsole {
public:
    QuietConsole() { flags = 0; }
    void Write(const char*, unsigned) override {}
};

constexpr const char* kDescription =
    "<NordaGroupInstallation><ProductDesc><Title>Demo Product 1.0 Setup</Title>"
    "<Fullname>Demo Product 1.0</Fullname></ProductDesc>"
    "<Dialogs><CopyProgress/><Finish Special=\"Finish\"/></Dialogs><DefValues/></NordaGroupInstallation>";

constexpr const char* kPageDescription =
    "<NordaGroupInstallation><ProductDesc><Title>Demo Product 1.0 Setup</Title>"
    "<Fullname>Demo Product 1.0</Fullname></ProductDesc>"
    "<ColourTheme><DialogBackground>1E2530</DialogBackground><ActiveText>E8ECF0</ActiveText>"
    "<InactiveText>8A93A0</InactiveText></ColourTheme>"
    "<UIConfiguration><DialogButtonsVersion>1</DialogButtonsVersion></UIConfiguration>"
    "<Dialogs><Welcome/><Finish Special=\"Finish\"/></Dialogs><DefValues/></NordaGroupInstallation>";

constexpr const char* kLicenceMarkdown =
    "# Licence\n\nThis **Demo Product** may be installed on *any* number of machines.\n\n"
    "- keep the notice\n- share alike\n";
constexpr const char* kReadmeRtf =
    "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\qc\\b Read me\\b0\\par\\pard Plain RTF text with "
    "\\i italics\\i0  and \\ul underline\\ulnone .\\par\\par Last line.\\par}";
constexpr const char* kNotesHtml =
    "<html><body><h3>Release notes</h3><ul><li>Faster start</li><li>Smaller package</li></ul></body></html>";
constexpr const char* kPlainText = "Plain text view\r\nLine two & more\r\n";

// The page stage: buttons, the three markup views and a field on the real
// main window, as the page builder will place them.
void buildDemoPage(MainFrame& frame) {
    auto element = [](int type, const char* alias, const char* details) {
        ElementDescriptor descriptor;
        descriptor.assign("view", "", details, alias);
        descriptor.type = type;
        return descriptor;
    };
    wxWindow* views[] = {
        frame.createRichEditText(element(ElementType::RichEditText, "licence.md", "NordaMarkdown"), 300,
                                 wxPoint(20, 20), wxSize(350, 190)),
        frame.createRichEditText(element(ElementType::RichEditText, "readme.rtf", ""), 301, wxPoint(390, 20),
                                 wxSize(350, 190)),
        frame.createHtmlEditText(element(ElementType::HtmlEditText, "notes.html", ""), 302, wxPoint(20, 225),
                                 wxSize(350, 160)),
        frame.createPlainEditText(element(ElementType::PlainEditText, "notes.txt", ""), 303, wxPoint(390, 225),
                                  wxSize(350, 160)),
    };
    // The element colours the page builder gives a themed page.
    for (wxWindow* view : views)
        if (view) view->SetBackgroundColour(wxColour(0x2A, 0x33, 0x40));
    DialogFieldDescriptor field;
    field.assign("Install to: /opt/demo (R&D edition)", "INSTALLDIR", "", "", "", "", "", nullptr, nullptr);
    field.type = FieldType::Directory;
    int y = 400;
    int nextId = kFirstFieldId;
    frame.dialogFields.append(createDialogField(frame, field, 20, &y, &nextId, 0, true));
    auto button = [](const char* label, int flags, int x, const char* action) {
        ButtonDescriptor descriptor;
        descriptor.assign(label, "", "", action);
        descriptor.flags = flags;
        descriptor.layout.x = x;
        descriptor.layout.y = 50;
        descriptor.layout.w = 100;
        descriptor.layout.h = 34;
        descriptor.layout.hAlign = Align::Right;
        descriptor.layout.vAlign = Align::Bottom;
        // What the description's theme pass fills in for a button.
        descriptor.layout.colours[0] = 0xFF5E4A3Au;
        descriptor.layout.colours[1] = 0xFFF0ECE8u;
        descriptor.layout.colours[2] = 0xFFAC7C4Fu;
        descriptor.layout.colours[3] = 0xFFFFFFFFu;
        return descriptor;
    };
    int buttonId = kFirstButtonId;
    const ButtonDescriptor buttons[] = {
        button("&Back", ButtonFlags::Shift, 350, ""),
        button("&Next", ButtonFlags::Shift | ButtonFlags::Default, 240, ""),
        button("Cancel", ButtonFlags::RunActions, 120, "Cancel"),
    };
    for (const ButtonDescriptor& descriptor : buttons) {
        ButtonEntry entry;
        frame.createButton(entry, descriptor, &buttonId);
        frame.dialogButtons.append(entry);
    }
    frame.buildAccelerators();
}

// Writes the demo's package (its description and the page's texts) into a
// private folder under $TMPDIR (the screenshot script gives it one it
// removes).
std::string writeDemoPackage() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/norda-gui-demo-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!::mkdtemp(folder.data())) return {};
    pkgwriter::PackageLayout packageLayout;
    auto add = [&packageLayout](const char* alias, const char* text) {
        pkgwriter::PackageFile file;
        file.alias = alias;
        file.content.assign(text, text + std::strlen(text));
        packageLayout.blob1.files.push_back(file);
    };
    add("install.xml", stage == "page" ? kPageDescription : kDescription);
    if (stage == "page") {
        add("licence.md", kLicenceMarkdown);
        add("readme.rtf", kReadmeRtf);
        add("notes.html", kNotesHtml);
        add("notes.txt", kPlainText);
    }
    pkgwriter::Bytes bytes;
    std::string error;
    const std::string path = std::string(folder.data()) + "/setup.bin";
    if (!pkgwriter::buildPackage(packageLayout, &bytes, &error) || !pkgwriter::writeFile(path, bytes)) {
        std::fprintf(stderr, "could not write the demo package: %s\n", error.c_str());
        return {};
    }
    return path;
}

WxGUI* demoUI = nullptr;
std::vector<uint8_t> picture;

int demoCallback(StartupContext*) {
    ImageData image;
    image.bytes = picture.data();
    image.size = int64_t(picture.size());
    demoUI->showSplashScreen(&image, 640, 400);
    if (stage == "message") {
        demoUI->showMessage("Could not read the installation package: the download checksum does not match.", nullptr,
                            MessageError, 0);
    } else if (stage == "progress" || stage == "page") {
        // As start-up does: the dialog manager's initialisation runs on its
        // worker and its completion shows the main window.
        ErrorChain err;
        demoUI->getDialogManager()->start(err);
        const int code = err.code();
        ErrorChain::release(err);
        return code;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--stage") != 0) {
        std::fprintf(stderr, "usage: norda-gui-demo --stage splash|message|progress|page\n");
        return 2;
    }
    stage = argv[2];
    if (stage != "splash" && stage != "message" && stage != "progress" && stage != "page") {
        std::fprintf(stderr, "unknown stage %s\n", argv[2]);
        return 2;
    }
    picture = splashPicture();
    const std::string package = writeDemoPackage();
    if (package.empty()) return 3;
    QuietConsole console;
    std::unique_ptr<Installer> installer = createSystemInstaller(1);
    installer->setLogging(&console, 0);
    ErrorChain err;
    if (installer->initVariables(err, "HostInstallation", &console) || installer->init(err, package.c_str(), 0, 0)) {
        std::fprintf(stderr, "could not read the demo package: %s\n", err.toString().c_str());
        return 3;
    }
    WxGUI ui(0);
    DemoDialogManager manager(installer.get(), &ui, &console);
    ui.setInstaller(installer.get());
    ui.setDialogManager(&manager);
    if (stage == "page") {
        ui.setMainWindowFactory([](WxGUI& gui, const wxString& title, const wxSize& size, long style) -> wxFrame* {
            auto* frame = new MainFrame(gui, title, size, style);
            buildDemoPage(*frame);
            return frame;
        });
    } else {
        ui.setMainWindowFactory([](WxGUI& gui, const wxString& title, const wxSize& size, long style) -> wxFrame* {
            return new DemoWindow(gui, title, size, style);
        });
    }
    demoUI = &ui;
    return ui.run(demoCallback, nullptr, &manager);
}
