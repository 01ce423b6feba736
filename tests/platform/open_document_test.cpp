#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/environment.h"
#include "platform/open_document.h"
#include "temp_state.h"

using namespace platform;

namespace {

// Puts a fake xdg-open first in PATH that writes its arguments to a file.
class FakeOpener {
public:
    explicit FakeOpener(const TempState& state) : record_(state.root() + "/opened") {
        const std::string bin = state.root() + "/bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done >> '" << record_
                                         << "'\n";
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        saved_ = environment::get("PATH");
        // Test set-up: a variable that could not be set shows in what the test checks.
        (void)environment::set("PATH", bin.c_str());
    }
    ~FakeOpener() { (void)environment::set("PATH", saved_ ? saved_->c_str() : nullptr); }

    // What the opener was given, once it wrote something (it is not waited
    // for).
    std::string opened(size_t lines) const {
        for (int i = 0; i < 2000; ++i) {
            std::ifstream in(record_);
            std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (size_t(std::count(all.begin(), all.end(), '\n')) >= lines) return all;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return "<nothing>";
    }

private:
    std::string record_;
    std::optional<std::string> saved_;
};

TEST(OpenDocument, WebAddressesAndDocumentsOnly) {
    TempState state;
    FakeOpener opener(state);
    const std::string document = state.root() + "/-readme.txt";
    std::ofstream(document) << "text";

    struct Case {
        std::string target;
        ErrorCode expected;
    };
    const Case cases[] = {
        {"https://example.com/help?a=1&b=$(id)", err::Success},
        {"HTTP://example.com/", err::Success},
        {document, err::Success},
        {"file:///etc/shadow", err::AccessDenied},
        {"mailto:someone@example.com", err::AccessDenied},
        {"javascript:alert(1)", err::AccessDenied},
        {"x-handler:--option", err::AccessDenied},
        {state.root() + "/missing.txt", err::FileNotFound},
        {"", err::InvalidParameter},
    };
    for (const Case& c : cases) EXPECT_EQ(openDocument(c.target.c_str()), c.expected) << c.target;
    // The openers run side by side: their lines may come in any order.
    const std::string opened = opener.opened(3);
    for (const std::string& line :
         {std::string("[https://example.com/help?a=1&b=$(id)]\n"), std::string("[HTTP://example.com/]\n"),
          "[" + document + "]\n"})
        EXPECT_NE(opened.find(line), std::string::npos) << opened;
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 3);
    EXPECT_TRUE(isRefusedAddress("ftp://x"));
    EXPECT_FALSE(isRefusedAddress("C:\\docs\\a.txt"));
    EXPECT_FALSE(isRefusedAddress("https://x"));
}

TEST(OpenDocument, NoOpenerIsFileNotFound) {
    TempState state;
    const std::optional<std::string> saved = environment::get("PATH");
    // Test set-up: a variable that could not be set shows in what the test checks.
    (void)environment::set("PATH", state.root().c_str());
    EXPECT_EQ(openDocument("https://example.com/"), err::FileNotFound);
    (void)environment::set("PATH", saved ? saved->c_str() : nullptr);
}

}  // namespace
