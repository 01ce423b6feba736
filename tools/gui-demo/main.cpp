// norda-gui-demo --stage splash|message|progress
//
// Runs the graphical front end with a made-up installation and holds one
// stage on screen until it is ended: the splash screen; an error message
// box over it; or the main window while a worker thread sends progress,
// status and detail lines (it stops at 70 % and holds). Test support for
// screenshots, not part of the product.
#include <png.h>

#include <cstdio>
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

#include "common/thread_manager.h"
#include "installer/core/colour_theme.h"
#include "installer/core/install_exchange_info.h"
#include "installer/ui/gui/progress_bar_interface.h"
#include "installer/ui/gui/wx_gui.h"
#include "platform/threads.h"

namespace {

std::string stage;

struct DemoInstallation : InstallExchangeInfo {
    static int copy(const char* text, char* buffer, int size) {
        std::snprintf(buffer, size_t(size), "%s", text);
        return 0;
    }
    int getTitle(char* b, int n) override { return copy("Demo Product 1.0 Setup", b, n); }
    int getFullname(char* b, int n) override { return copy("Demo Product 1.0", b, n); }
    int getDialogWidth(int) override { return 560; }
    int getDialogHeight(int) override { return 360; }
    int getInstallerState() override { return 0; }
    UIConfiguration configuration;
    UIConfiguration* getUIConfiguration() override { return &configuration; }
};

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

class CopyFiles : public TUtils::ThreadProcedure {
public:
    explicit CopyFiles(WxGUI& ui) : ui_(ui) {}
    void run(void*) override {
        for (int step = 0; step <= 7; ++step) {
            ui_.setProgress(step * 10);
            ui_.setStatus(("Copying files (" + std::to_string(step * 10) + " %)").c_str());
            ui_.addDetail(("Create /opt/demo/lib/part" + std::to_string(step) + ".so").c_str(), true);
            platform::sleepMs(100);
        }
    }

private:
    WxGUI& ui_;
};

class DemoSequence : public GuiDialogSequence {
public:
    explicit DemoSequence(WxGUI& ui) : ui_(ui), work_(ui) {}
    ~DemoSequence() override { delete threads_; }
    ErrorChain& runUI(ErrorChain& err) override {
        ui_.startUI();
        threads_ = TUtils::createThreadManager();
        threads_->startProcedure(&work_, nullptr);
        return err;
    }
    void operationFinished() override {}
    void showFirstDialog() override {}

private:
    WxGUI& ui_;
    CopyFiles work_;
    TUtils::WinThreadManager* threads_ = nullptr;
};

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
    } else if (stage == "progress") {
        queueInitialisationDone();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--stage") != 0) {
        std::fprintf(stderr, "usage: norda-gui-demo --stage splash|message|progress\n");
        return 2;
    }
    stage = argv[2];
    if (stage != "splash" && stage != "message" && stage != "progress") {
        std::fprintf(stderr, "unknown stage %s\n", argv[2]);
        return 2;
    }
    picture = splashPicture();
    DemoInstallation installation;
    WxGUI ui(0);
    DemoSequence sequence(ui);
    ui.setInstaller(&installation);
    ui.setDialogSequence(&sequence);
    ui.setMainWindowFactory([](WxGUI& gui, const wxString& title, const wxSize& size, long style) -> wxFrame* {
        return new DemoWindow(gui, title, size, style);
    });
    demoUI = &ui;
    return ui.run(demoCallback, nullptr, nullptr);
}
