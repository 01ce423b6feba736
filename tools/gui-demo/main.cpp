// norda-gui-demo --stage splash|message|progress|page|fields|elements [--end-with-input]
//
// Runs the graphical front end with a made-up installation package and holds
// one stage on screen until it is ended: the splash screen; an error message
// box over it; driven by the dialog manager, the main window while the
// operation on the manager's worker thread sends progress, status and
// detail lines (it stops at 70 % and holds); or the real main window with a
// themed page of dialog buttons, the three markup views fed from packaged
// files and an input field; or the real main window with a themed page
// holding every kind of input field; or a themed page with one element of
// every type made from the description, its progress, status and detail
// lines sent from a worker thread. Test support for screenshots, not part
// of the product.
//
// Once the stage is on the screen it says so on standard output
// ("norda-gui-demo: <stage> shown"). With --end-with-input it ends, quietly
// and with 0, when its standard input ends: the screenshot script holds a
// pipe to it and closes it once the picture is taken, so that no stage has
// to be ended by a signal (which the stages that run the dialog manager
// take as a stop request, ended at the next step and said as one).
// Without it a stop request (SIGTERM, SIGHUP) ends the held operation at
// once, and the run ends as a stopped run does.
#include <png.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <stdlib.h>
#include <unistd.h>

#include "installer/app/services.h"
#include "installer/core/colour_theme.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/disk_space_evaluator.h"
#include "installer/core/installer.h"
#include "installer/ui/gui/dialog_field.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/native_toolkit.h"
#include "installer/ui/gui/page_elements.h"
#include "installer/ui/gui/progress_bar_interface.h"
#include "installer/ui/gui/ui_scale.h"
#include "installer/ui/gui/wx_gui.h"
#include "platform/program_wait.h"
#include "platform/threads.h"
#include "tools/package-writer/package_writer.h"

namespace {

std::string stage;

// Says that the stage is on the screen: the line the screenshot script
// waits for before it takes the picture.
void sayShown() {
    std::printf("norda-gui-demo: %s shown\n", stage.c_str());
    std::fflush(stdout);
}

// Ends the process, with 0, once its standard input has ended. Nothing of
// the demo outlives it: its package and state live in the folder the
// script gives it and removes.
void endWithInput() {
    std::thread([] {
        char buffer[256];
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got == 0 || (got < 0 && errno != EINTR)) break;
        }
        std::fflush(stdout);
        std::_Exit(0);
    }).detach();
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A picture of w x h (RGBA with `alpha`, else RGB) whose pixels `paint`
// fills.
std::vector<uint8_t> makePicture(int w, int h, bool alpha, const std::function<void(int, int, uint8_t*)>& paint) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) return {};
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int channels = alpha ? 4 : 3;
    std::vector<uint8_t> row(size_t(w) * size_t(channels));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) paint(x, y, &row[size_t(x) * size_t(channels)]);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A round disc of the colour on a transparent ground, with a soft edge.
std::vector<uint8_t> discPicture(int size, uint8_t r, uint8_t g, uint8_t b) {
    return makePicture(size, size, true, [size, r, g, b](int x, int y, uint8_t* p) {
        const double c = (size - 1) / 2.0;
        const double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
        const double edge = c - d;
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = uint8_t(edge >= 1 ? 255 : edge <= 0 ? 0 : int(edge * 255));
    });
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
        sizer->Add(new wxStaticText(panel, wxID_ANY, title), 0, wxALL, 10);
        auto* gauge =
            new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
        sizer->Add(gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
        auto* status =
            new wxStaticText(panel, wxID_ANY, "Waiting...", wxDefaultPosition, wxDefaultSize, 0, "Destination");
        sizer->Add(status, 0, wxALL, 10);
        auto* details = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "Destfilelist");
        // The list is read, never typed into: it has the focus while the
        // greyed buttons cannot take it, and would show a text caret under
        // its lines, which the wizard's list never shows.
        hideTextCursor(details);
        sizer->Add(details, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
        // The wizard's buttons, greyed while the copy runs as they are
        // there (the end of the copy enables Next and Cancel).
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->AddStretchSpacer();
        for (const char* label : {"< &Back", "&Next >", "&Cancel"}) {
            auto* button = new wxButton(panel, wxID_ANY, label);
            button->Disable();
            buttons->Add(button, 0, wxLEFT, 10);
        }
        sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
        panel->SetSizer(sizer);
        SetClientSize(clientSize);
        // Where the wizard's window stands: in the middle of the screen.
        Centre(wxBOTH);
        progress_ = new GaugeProgress(gauge);
        ui.setDetailControls(details, status, progress_);
        // What the wizard's own window does between steps: a stop request
        // is answered, and the window ends with the run.
        ending_.Bind(wxEVT_TIMER, [this, &ui](wxTimerEvent&) {
            DialogManager* manager = ui.getDialogManager();
            if (!manager || IsBeingDeleted()) return;
            if (platform::stopRequestSignal() != 0) manager->answerStopRequestBetweenSteps();
            if (!manager->isCancelled() && !manager->isFinished()) return;
            ending_.Stop();
            ui.setDetailControls(nullptr, nullptr, nullptr);
            Destroy();
            wxWakeUpIdle();
        });
        ending_.Start(100);
    }
    ~DemoWindow() override { delete progress_; }

private:
    GaugeProgress* progress_;
    wxTimer ending_;
};

// The dialog manager with the operation behind CopyProgress: on the
// manager's worker thread it sends progress, status and detail lines, stops
// at 70 % and holds there until the demo is ended; a stop request ends the
// operation at once (a held operation that never ended would keep the
// stopped run waiting for its next step for ever).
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
        sayShown();
        while (platform::stopRequestSignal() == 0) platform::sleepMs(50);
        return 0;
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

// The page stage's first page: buttons, the three markup views fed from
// packaged files and a Directory field, built by the front end's page
// builder from the description as a run builds them.
constexpr const char* kPageDescription =
    "<NordaGroupInstallation><ProductDesc><Title>Demo Product 1.0 Setup</Title>"
    "<Fullname>Demo Product 1.0</Fullname></ProductDesc>"
    "<ColourTheme><DialogBackground>1E2530</DialogBackground><ActiveText>E8ECF0</ActiveText>"
    "<InactiveText>8A93A0</InactiveText></ColourTheme>"
    "<UIConfiguration><DialogButtonsVersion>1</DialogButtonsVersion></UIConfiguration>"
    "<Dialogs><Welcome w=\"760\" h=\"520\">"
    "<RichEditText x=\"20\" y=\"20\" w=\"350\" h=\"190\" Details=\"NordaMarkdown\" BkgColour=\"2A3340\">licence.md"
    "</RichEditText>"
    "<RichEditText x=\"390\" y=\"20\" w=\"350\" h=\"190\" BkgColour=\"2A3340\">readme.rtf</RichEditText>"
    "<HtmlEditText x=\"20\" y=\"225\" w=\"350\" h=\"160\" BkgColour=\"2A3340\">notes.html</HtmlEditText>"
    "<PlainEditText x=\"390\" y=\"225\" w=\"350\" h=\"160\" BkgColour=\"2A3340\">notes.txt</PlainEditText>"
    "<Field Type=\"Directory\" x=\"20\" y=\"400\" w=\"720\" Label=\"Install to: /opt/demo (R&amp;D edition)\">"
    "INSTALLDIR</Field>"
    "<Button Name=\"Back\" x=\"350\" y=\"50\" w=\"100\" h=\"34\" HAlign=\"right\" VAlign=\"bottom\" "
    "BkgColour=\"3A4A5E\" FgColour=\"E8ECF0\" ActiveBkgColour=\"AC7C4F\" ActiveFgColour=\"FFFFFF\">&amp;Back</Button>"
    "<Button Name=\"Next\" x=\"240\" y=\"50\" w=\"100\" h=\"34\" HAlign=\"right\" VAlign=\"bottom\" "
    "BkgColour=\"3A4A5E\" FgColour=\"E8ECF0\" ActiveBkgColour=\"AC7C4F\" ActiveFgColour=\"FFFFFF\">&amp;Next</Button>"
    "<Button Name=\"Cancel\" x=\"120\" y=\"50\" w=\"100\" h=\"34\" HAlign=\"right\" VAlign=\"bottom\" "
    "BkgColour=\"3A4A5E\" FgColour=\"E8ECF0\" ActiveBkgColour=\"AC7C4F\" ActiveFgColour=\"FFFFFF\">Cancel</Button>"
    "</Welcome><Finish Special=\"Finish\"/></Dialogs>"
    "<DefValues><Value Name=\"INSTALLDIR\" DataType=\"value\">/opt/demo</Value></DefValues></NordaGroupInstallation>";

// Every kind of field on one themed page: the inputs in the left column,
// a summary in the right one, and the disk space of the two watched
// folders across the page below the inputs.
constexpr const char* kFieldsDescription =
    "<NordaGroupInstallation><ProductDesc><Title>Demo Product 1.0 Setup</Title>"
    "<Fullname>Demo Product 1.0</Fullname></ProductDesc>"
    "<ColourTheme><DialogBackground>1E2530</DialogBackground><ActiveText>E8ECF0</ActiveText>"
    "<InactiveText>8A93A0</InactiveText><InputBoxBackground>2A3340</InputBoxBackground>"
    "<InputBoxText>F0F4F8</InputBoxText><InvalidFieldBackground>5A2028</InvalidFieldBackground>"
    "<InvalidFieldForeground>FF9090</InvalidFieldForeground><ButtonsBackground>3A4A5E</ButtonsBackground>"
    "<ButtonsText>E8ECF0</ButtonsText><ActiveButtonsBackground>4F7CAC</ActiveButtonsBackground>"
    "<ActiveButtonsText>FFFFFF</ActiveButtonsText><DefaultButtonBackground>3A4A5E</DefaultButtonBackground>"
    "<DefaultButtonText>E8ECF0</DefaultButtonText><DefaultActiveButtonBackground>4F7CAC"
    "</DefaultActiveButtonBackground><DefaultActiveButtonText>FFFFFF</DefaultActiveButtonText>"
    "<LinkButtons>7FB8FF</LinkButtons></ColourTheme>"
    "<DiskSpaceInfo><Track>INSTALLDIR</Track><Track>DATADIR</Track></DiskSpaceInfo>"
    "<Dialogs><Options w=\"760\" h=\"520\">"
    "<Field Type=\"Directory\" Label=\"Program folder\" w=\"340\">INSTALLDIR</Field>"
    "<Field Type=\"Directory\" Label=\"Data folder\" InputFgColour=\"1E2530\" w=\"340\">DATADIR</Field>"
    "<Field Type=\"EditBox\" Label=\"User name\" w=\"340\">USERNAME</Field>"
    "<Field Type=\"Password\" Label=\"Password\" w=\"340\">PASSWORD</Field>"
    "<Field Type=\"CheckBox\" Label=\"Start the service after installing\" w=\"340\">STARTSERVICE</Field>"
    "<Field Type=\"RadioButtons\" Label=\"Setup type\" Content=\"Typical;Custom;Full\" Style=\"horizontal\" "
    "w=\"340\">SETUPTYPE</Field>"
    "<Field Type=\"DiskSpace\" Content=\"INSTALLDIR;DATADIR\"></Field>"
    "<Field Type=\"InstallParameter\" Label=\"Program folder\" Content=\"Directory\" w=\"360\">INSTALLDIR</Field>"
    "<Field Type=\"InstallParameter\" Label=\"Setup type\" Content=\"RadioButtons\" "
    "Description=\"Typical;Custom;Full\" w=\"360\">SETUPTYPE</Field>"
    "<Field Type=\"InstallParameter\" Label=\"Start service\" Content=\"CheckBox\" w=\"360\">STARTSERVICE</Field>"
    "<Field Type=\"InstallParameter\" Label=\"Edition\" Content=\"Info\" "
    "Description=\"Community edition, all components\" w=\"360\"></Field>"
    "<Field Type=\"TextWithLinks\" Content=\"Read the {licence} or visit {our web site}.\" "
    "Description=\"URL:https://example.com/licence;URL:https://example.com\" w=\"360\"></Field>"
    "</Options><Finish Special=\"Finish\"/></Dialogs>"
    "<DefValues>"
    "<Value Name=\"INSTALLDIR\" DataType=\"value\">/opt/demo-product/releases/2026/edition/bin</Value>"
    "<Value Name=\"DATADIR\" DataType=\"value\">/dev/shm/demo-data</Value>"
    "<Value Name=\"USERNAME\" DataType=\"value\">Jane Doe</Value>"
    "<Value Name=\"PASSWORD\" DataType=\"value\">secret</Value>"
    "<Value Name=\"STARTSERVICE\" DataType=\"value\">1</Value>"
    "<Value Name=\"SETUPTYPE\" DataType=\"value\">1</Value>"
    "</DefValues></NordaGroupInstallation>";

constexpr const char* kLicenceMarkdown =
    "# Licence\n\nThis **Demo Product** may be installed on *any* number of machines.\n\n"
    "- keep the notice\n- share alike\n";
constexpr const char* kReadmeRtf =
    "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\qc\\b Read me\\b0\\par\\pard Plain RTF text with "
    "\\i italics\\i0  and \\ul underline\\ulnone .\\par\\par Last line.\\par}";
constexpr const char* kNotesHtml =
    "<html><body><h3>Release notes</h3><ul><li>Faster start</li><li>Smaller package</li></ul></body></html>";
constexpr const char* kPlainText = "Plain text view\r\nLine two & more\r\n";

constexpr const char* kElementsDescription =
    "<NordaGroupInstallation><ProductDesc><Title>Demo Product 1.0 Setup</Title>"
    "<Fullname>Demo Product 1.0</Fullname></ProductDesc>"
    "<ColourTheme><DialogBackground>1E2530</DialogBackground><ActiveText>E8ECF0</ActiveText>"
    "<InactiveText>6A7380</InactiveText></ColourTheme>"
    "<UIConfiguration><DialogButtonsVersion>1</DialogButtonsVersion></UIConfiguration>"
    "<Dialogs><Install Special=\"HasSubDialogs\" w=\"760\" h=\"520\">"
    "<Image x=\"20\" y=\"16\" w=\"72\" h=\"72\" HAlign=\"center\" VAlign=\"center\">logo.png</Image>"
    "<Text x=\"104\" y=\"18\" w=\"440\" h=\"34\" FontSize=\"24\" FontWeight=\"Bold\">"
    "Installing Demo Product (R&amp;D edition)</Text>"
    "<Text x=\"104\" y=\"56\" w=\"440\" h=\"40\" FontSize=\"14\" FgColour=\"A8B4C4\">"
    "Files, shortcuts &amp; settings are being set up.\\nThis takes about a minute.</Text>"
    "<SlideShow Name=\"slide\" x=\"560\" y=\"12\" w=\"180\" h=\"100\">3</SlideShow>"
    "<HLine x=\"20\" y=\"122\" w=\"-20\"/>"
    "<TaskLB Name=\"TaskList\" x=\"20\" y=\"140\" w=\"220\" h=\"130\" Details=\"size=16\" BkgColour=\"2A3340\"/>"
    "<Border x=\"254\" y=\"132\" w=\"-20\" h=\"146\"/>"
    "<Progress Name=\"Overall\" x=\"268\" y=\"150\" w=\"-34\" h=\"18\" BkgColour=\"3A4555\" FgColour=\"4FA0F0\"/>"
    "<Text Name=\"Destination\" x=\"268\" y=\"176\" w=\"-34\" h=\"20\">Waiting...</Text>"
    "<List Name=\"Destfilelist\" x=\"268\" y=\"200\" w=\"-34\" h=\"66\" BkgColour=\"2A3340\" FgColour=\"C8D0DA\"/>"
    "<RichEditText x=\"20\" y=\"292\" w=\"235\" h=\"164\" Details=\"NordaMarkdown\" BkgColour=\"2A3340\">licence.md</RichEditText>"
    "<HtmlEditText x=\"265\" y=\"292\" w=\"235\" h=\"164\" BkgColour=\"2A3340\">notes.html</HtmlEditText>"
    "<PlainEditText x=\"510\" y=\"292\" w=\"-20\" h=\"164\" BkgColour=\"2A3340\">notes.txt</PlainEditText>"
    "<TaskList><Prepare CurrentLabel=\"Prepare the system\"/><Copy CurrentLabel=\"Copy files &amp; folders\"/>"
    "<Shortcuts CurrentLabel=\"Create shortcuts\"/>"
    "<Extras CurrentLabel=\"Optional extras\" EnableCondition=\"0\"/></TaskList>"
    "<SubDialogs><Prepare/><Copy/><Shortcuts/><Extras/></SubDialogs>"
    "<Button Name=\"Back\" x=\"330\" y=\"50\" w=\"100\" h=\"34\" HAlign=\"right\" VAlign=\"bottom\" "
    "BkgColour=\"3A4A5E\" FgColour=\"E8ECF0\" ActiveBkgColour=\"4F7CAC\" ActiveFgColour=\"FFFFFF\">&amp;Back</Button>"
    "<Button Name=\"Next\" x=\"220\" y=\"50\" w=\"100\" h=\"34\" HAlign=\"right\" VAlign=\"bottom\" "
    "BkgColour=\"3A4A5E\" FgColour=\"E8ECF0\" ActiveBkgColour=\"4F7CAC\" ActiveFgColour=\"FFFFFF\">&amp;Next</Button>"
    "<Button Name=\"Cancel\" x=\"110\" y=\"50\" w=\"100\" h=\"34\" HAlign=\"right\" VAlign=\"bottom\" "
    "BkgColour=\"3A4A5E\" FgColour=\"E8ECF0\" ActiveBkgColour=\"4F7CAC\" ActiveFgColour=\"FFFFFF\">Cancel</Button>"
    "</Install><Finish Special=\"Finish\"/></Dialogs><DefValues/></NordaGroupInstallation>";

// The pictures of the elements stage: logo, three slides, task states.
void addElementPictures(pkgwriter::PackageLayout& packageLayout) {
    auto add = [&packageLayout](const char* alias, const std::vector<uint8_t>& bytes) {
        pkgwriter::PackageFile file;
        file.alias = alias;
        file.content = bytes;
        packageLayout.blob1.files.push_back(file);
    };
    add("logo.png", makePicture(64, 64, true, [](int x, int y, uint8_t* p) {
            const double d = std::sqrt((x - 31.5) * (x - 31.5) + (y - 31.5) * (y - 31.5));
            p[0] = uint8_t(60 + x * 2);
            p[1] = uint8_t(140 + y);
            p[2] = 230;
            p[3] = uint8_t(d < 30 ? 255 : d < 31.5 ? int((31.5 - d) / 1.5 * 255) : 0);
        }));
    const uint8_t hues[3][3] = {{230, 120, 40}, {60, 180, 110}, {150, 90, 220}};
    for (int i = 0; i < 3; ++i) {
        const uint8_t* hue = hues[i];
        add(("slide" + std::to_string(i)).c_str(), makePicture(180, 100, false, [hue](int x, int y, uint8_t* p) {
                const bool band = y > 38 && y < 62;
                for (int c = 0; c < 3; ++c) p[c] = band ? uint8_t(240 - x / 4) : uint8_t(hue[c] * (100 - y / 2) / 100);
            }));
    }
    add("icon_not_started", discPicture(16, 120, 128, 140));
    add("icon_current", discPicture(16, 80, 160, 250));
    add("icon_good_finish", discPicture(16, 70, 200, 100));
    add("icon_bad_finish", discPicture(16, 230, 70, 60));
    add("icon_inactive", discPicture(16, 70, 76, 86));
}

// The elements stage: the first dialog's page as the front end builds it
// from the description (elements and buttons), with the task rows marked
// as a run would mark them and a worker thread sending progress, status
// and detail lines to the page's own controls.
void feedElementsPage(MainFrame& frame, WxGUI& ui) {
    for (PageElement& element : frame.dialogElements) {
        if (auto* list = dynamic_cast<wxListCtrl*>(element.window.get())) {
            const int states[] = {2, 1, 0};
            for (int row = 0; row < 3 && row < frame.tasks.count; ++row) {
                frame.tasks.data[row].state = states[row];
                list->SetItemImage(row, states[row]);
            }
        }
    }
    std::thread([&ui] {
        const char* files[] = {"bin/demo", "lib/libdemo.so", "share/demo/R&D notes.txt", "share/demo/logo.png",
                               "share/doc/demo/README"};
        for (int step = 0; step <= 8; ++step) {
            ui.setProgress(step * 5);
            ui.setStatus(("Copying files (" + std::to_string(step * 5) + " %)").c_str());
            if (step < 5) ui.addDetail((std::string("Create /opt/demo/") + files[step]).c_str(), true);
            platform::sleepMs(80);
        }
        sayShown();
    }).detach();
}

// The page is built when the front end enters the dialog, once the dialog
// manager's initialisation on its worker has ended: the demo looks for it
// every 50 ms (for at most a minute) and feeds it then.
void feedElementsPageOnceBuilt(MainFrame& frame, WxGUI& ui) {
    auto* timer = new wxTimer();
    const auto started = std::chrono::steady_clock::now();
    timer->Bind(wxEVT_TIMER, [timer, &frame, &ui, started](wxTimerEvent&) {
        if (frame.dialogElements.count == 0 && std::chrono::steady_clock::now() - started < std::chrono::minutes(1))
            return;
        timer->Stop();
        feedElementsPage(frame, ui);
        // Not deleted in its own handler.
        wxTheApp->CallAfter([timer] { delete timer; });
    });
    timer->Start(50);
}

Installer* demoInstaller = nullptr;

// The fields stage: every field of the description's first page, the
// summary kinds in the right column, the others (the disk space one across
// the page) in the left one; both variants of the directory field.
void buildFieldsPage(MainFrame& frame) {
    DialogDescriptor* page = demoInstaller ? demoInstaller->getDialog(0, -1) : nullptr;
    if (!page) return;
    // Made-up packaged files below the two watched folders, counted as
    // the file-set reader would count them.
    DiskSpaceEvaluator& evaluator = *demoInstaller->getDiskSpaceEvaluator();
    ErrorChain err;
    FileSetDescriptor set;
    std::memset(&set, 0, sizeof set);
    evaluator.addFileSet(err, set);
    FileDescriptor file;
    file.dest = "[INSTALLDIR]/bin";
    file.size = 48 << 20;
    evaluator.addFile(file, 0);
    file.dest = "[DATADIR]";
    file.size = 700 << 10;
    evaluator.addFile(file, 0);
    // As the disk-space triggers report the folders: the data folder is on
    // another disk, so the field shows two lines.
    evaluator.variableChanged(err, "INSTALLDIR", "/opt/demo-product/releases/2026/edition/bin");
    evaluator.variableChanged(err, "DATADIR", "/dev/shm/demo-data");
    ErrorChain::release(err);
    // The page builder gives the fields x in pixels.
    const double scale = uiScale();
    int leftY = int(24 * scale), rightY = int(24 * scale);
    int nextId = kFirstFieldId;
    for (int32_t i = 0; i < page->fields.count; ++i) {
        const DialogFieldDescriptor& record = page->fields[i];
        const bool left = record.type != FieldType::InstallParameter && record.type != FieldType::TextWithLinks;
        // The data folder's field is the drawn variant.
        demoInstaller->getUIConfiguration()->directoryFieldVersion =
            (record.type == FieldType::Directory && std::strcmp(record.name, "DATADIR") == 0) ? 1 : 0;
        DialogField* field = createDialogField(frame, record, int((left ? 20 : 390) * scale), left ? &leftY : &rightY, &nextId, i,
                                               true);
        if (field) frame.dialogFields.append(field);
    }
    demoInstaller->getUIConfiguration()->directoryFieldVersion = 0;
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
    add("install.xml", stage == "page"       ? kPageDescription
                       : stage == "fields"   ? kFieldsDescription
                       : stage == "elements" ? kElementsDescription
                                             : kDescription);
    if (stage == "elements") addElementPictures(packageLayout);
    if (stage == "page" || stage == "elements") {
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
    // Said from the event loop, once what was asked for shows (the message
    // box's own loop runs it).
    if (stage == "splash" || stage == "message") wxTheApp->CallAfter([] { sayShown(); });
    if (stage == "message") {
        demoUI->showMessage("Could not read the installation package: the download checksum does not match.", nullptr,
                            MessageError, 0);
    } else if (stage == "progress" || stage == "page" || stage == "fields" || stage == "elements") {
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
    const bool endsWithInput = argc == 4 && std::strcmp(argv[3], "--end-with-input") == 0;
    if ((argc != 3 && !endsWithInput) || std::strcmp(argv[1], "--stage") != 0) {
        std::fprintf(stderr,
                     "usage: norda-gui-demo --stage splash|message|progress|page|fields|elements [--end-with-input]\n");
        return 2;
    }
    stage = argv[2];
    if (stage != "splash" && stage != "message" && stage != "progress" && stage != "page" && stage != "fields" &&
        stage != "elements") {
        std::fprintf(stderr, "unknown stage %s\n", argv[2]);
        return 2;
    }
    if (endsWithInput) endWithInput();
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
    demoInstaller = installer.get();
    if (stage == "fields") {
        ui.setMainWindowFactory([](WxGUI& gui, const wxString& title, const wxSize& size, long style) -> wxFrame* {
            auto* frame = new MainFrame(gui, title, size, style);
            buildFieldsPage(*frame);
            frame->CallAfter([] { sayShown(); });
            return frame;
        });
    } else if (stage == "page") {
        ui.setMainWindowFactory([](WxGUI& gui, const wxString& title, const wxSize& size, long style) -> wxFrame* {
            auto* frame = new MainFrame(gui, title, size, style);
            frame->CallAfter([] { sayShown(); });
            return frame;
        });
    } else if (stage == "elements") {
        ui.setMainWindowFactory([](WxGUI& gui, const wxString& title, const wxSize& size, long style) -> wxFrame* {
            auto* frame = new MainFrame(gui, title, size, style);
            feedElementsPageOnceBuilt(*frame, gui);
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
