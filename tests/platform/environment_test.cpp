#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "platform/environment.h"

namespace env = platform::environment;

namespace {

TEST(Environment, SetGetAndRemove) {
    EXPECT_EQ(env::set("NORDA_ENV_TEST", "v\xC3\xA9"), platform::err::Success);
    EXPECT_EQ(env::get("NORDA_ENV_TEST").value_or("<unset>"), "v\xC3\xA9");
    EXPECT_EQ(env::getOrEmpty("NORDA_ENV_TEST"), "v\xC3\xA9");
    EXPECT_EQ(env::set("NORDA_ENV_TEST", ""), platform::err::Success);
    EXPECT_EQ(env::get("NORDA_ENV_TEST").value_or("<unset>"), "");  // set, and empty
    EXPECT_EQ(env::set("NORDA_ENV_TEST", nullptr), platform::err::Success);
    EXPECT_FALSE(env::get("NORDA_ENV_TEST"));
    EXPECT_EQ(env::getOrEmpty("NORDA_ENV_TEST"), "");
}

TEST(Environment, InvalidNamesAreNeverSet) {
    for (const char* name : {"", "A=B", "=X"}) {
        EXPECT_EQ(env::set(name, "x"), platform::err::InvalidParameter) << name;
        EXPECT_FALSE(env::get(name)) << name;
    }
    EXPECT_EQ(env::set(std::string_view("A\0B", 3), "x"), platform::err::InvalidParameter);
}

TEST(Environment, CaseInsensitiveLookupPrefersTheExactName) {
    // Test set-up: a variable that could not be set shows in what the test checks.
    (void)env::set("Norda_Env_Mixed", "mixed");
    EXPECT_EQ(env::getIgnoringCase("NORDA_ENV_MIXED").value_or("<unset>"), "mixed");
    EXPECT_FALSE(env::get("NORDA_ENV_MIXED"));
    // Test set-up: a variable that could not be set shows in what the test checks.
    (void)env::set("NORDA_ENV_MIXED", "exact");
    EXPECT_EQ(env::getIgnoringCase("NORDA_ENV_MIXED").value_or("<unset>"), "exact");
    const auto entries = env::snapshot();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Norda_Env_Mixed=mixed"), entries.end());
    // Test set-up: a variable that could not be set shows in what the test checks.
    (void)env::set("Norda_Env_Mixed", nullptr);
    (void)env::set("NORDA_ENV_MIXED", nullptr);
}

// One thread sets while another reads: reads see whole values only.
TEST(Environment, ConcurrentSetAndGet) {
    std::atomic<bool> bad{false};
    std::thread writer([] {
        for (int i = 0; i < 2000; ++i) {
            // Test set-up: a variable that could not be set shows in what the test checks.
            (void)env::set("NORDA_ENV_RACE", i % 2 ? "odd-value" : "even");
            (void)env::set(("NORDA_ENV_RACE_" + std::to_string(i % 50)).c_str(), "x");
        }
    });
    std::thread reader([&] {
        for (int i = 0; i < 2000; ++i) {
            const std::string value = env::getOrEmpty("NORDA_ENV_RACE");
            if (!value.empty() && value != "odd-value" && value != "even") bad = true;
            (void)env::snapshot().size();
        }
    });
    writer.join();
    reader.join();
    EXPECT_FALSE(bad.load());
}

}  // namespace
