// Every record kind of the action log written through the journal's writer
// and read back by the uninstallation's reader, with each field empty (where
// its writer lets it be), as long as a line may hold, and of unusual bytes:
// what the writer accepts comes back as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/log_console.h"
#include "log_test_support.h"
#include "record_round_trip.h"

namespace {

using installer_test::LogSandbox;
namespace rt = record_round_trip;

class RecordRoundTrip : public LogSandbox {
protected:
    // What the journal's file holds after `lines` were appended to it.
    std::string throughTheJournal(const std::string& lines) {
        const std::string path = at("journal-" + std::to_string(++written_) + ".log");
        PFileConsole journal;
        ErrorChain err;
        if (journal.Open(err, path.c_str(), PFileStream::AppendOrOpenExisting | PFileStream::Append, 0600)) {
            ADD_FAILURE() << ErrorChain::toString(err).c_str();
            return {};
        }
        journal.flags = 0;
        EXPECT_EQ(journal.AppendDurably(lines), platform::err::Success);
        EXPECT_FALSE(journal.Close(err));
        std::ifstream file(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::filesystem::remove(path);
        return text;
    }

private:
    int written_ = 0;
};

// The values every field is tried with, besides an ordinary one.
std::vector<std::string> unusualValues() {
    std::string everyByte;
    for (int c = 1; c < 256; ++c) everyByte += char(c);
    return {
        "",
        std::string(70000, 'x'),                      // far beyond any fixed buffer
        " leading blank",
        "ends with a blank ",
        "%41:x[y];z=\\/\"'",                           // escape and syntax marks
        "\x01\x02\x7f\xc3\xa9\xff",                     // control and high bytes
        "a\tb",                                       // refused: a TAB
        "a\nb",                                       // refused: a line break
        "ends with \v",                               // refused by most, a variable keeps it
        everyByte,
    };
}

TEST_F(RecordRoundTrip, EveryKindReadsBackWhatItsWriterAccepted) {
    const std::vector<rt::Kind> kinds = rt::kinds();
    auto through = [this](const std::string& lines) { return throughTheJournal(lines); };
    std::vector<std::pair<const rt::Kind*, std::vector<std::string>>> records;
    for (const rt::Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<std::string> ordinary(kind.fields.size(), "/opt/product/item");
        size_t accepted = 0;
        // Each field in turn, and all of them at once, with each value.
        for (const std::string& value : unusualValues()) {
            for (size_t field = 0; field <= kind.fields.size(); ++field) {
                std::vector<std::string> fields = ordinary;
                if (field < kind.fields.size())
                    fields[field] = value;
                else
                    fields.assign(kind.fields.size(), value);
                if (rt::accepted(kind, fields)) ++accepted;
                records.emplace_back(&kind, fields);
            }
        }
        EXPECT_GT(accepted, kind.fields.size() * 3) << "few records accepted";
        // Each field at the longest its record may hold (a shortcut's path,
        // a variable's name, a folder, the log's head), and one byte more,
        // which its writer refuses.
        for (size_t field = 0; field < kind.fields.size(); ++field) {
            std::vector<std::string> longest = rt::withLongestField(kind, ordinary, field, 'w');
            EXPECT_TRUE(rt::accepted(kind, longest)) << "field " << field + 1;
            EXPECT_GT(longest[field].size(), ActionLogFormat::kMaxLineBytes / 3) << "field " << field + 1;
            records.emplace_back(&kind, longest);
            longest[field] += 'w';
            EXPECT_FALSE(rt::accepted(kind, longest)) << "field " << field + 1;
        }
    }
    // All of them in one journal: each must come back, a long one as much
    // as the others (a fault names the kind).
    EXPECT_EQ(rt::roundTrip(records, through), "");
}

}  // namespace
