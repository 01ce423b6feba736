// Fuzzes the round trip of the action log's records: every record the
// input describes that its writer accepts is written to a log text, read
// back by the uninstallation's line reader, split as its undo splits it,
// and must give back every field as written. A record that reads back
// otherwise is a record the uninstallation would act on wrongly.
//
// The input: records separated by two NUL bytes; each record's first byte
// chooses its kind (modulo the kinds), the rest are its fields separated by
// one NUL byte (missing fields are empty, extra ones dropped). A field
// that begins with the byte 0xFF stands for the longest value its record
// may hold, the byte after it repeated (rt::withLongestField).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/installer_core/record_round_trip.h"

namespace rt = record_round_trip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<rt::Kind> kinds = rt::kinds();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::pair<const rt::Kind*, std::vector<std::string>>> records;
    for (size_t start = 0; start < input.size() && records.size() < 64;) {
        size_t end = input.find(std::string_view("\0\0", 2), start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view record = input.substr(start, end - start);
        start = end + 2;
        if (record.empty()) continue;
        const rt::Kind& kind = kinds[static_cast<unsigned char>(record[0]) % kinds.size()];
        std::vector<std::string> fields;
        for (size_t at = 1; at <= record.size() && fields.size() < kind.fields.size();) {
            size_t stop = record.find('\0', at);
            if (stop == std::string_view::npos) stop = record.size();
            fields.emplace_back(record.substr(at, stop - at));
            at = stop + 1;
        }
        fields.resize(kind.fields.size());
        for (size_t i = 0; i < fields.size(); ++i)
            if (!fields[i].empty() && static_cast<unsigned char>(fields[i][0]) == 0xFF)
                fields = rt::withLongestField(kind, fields, i, fields[i].size() > 1 ? fields[i][1] : 'x');
        records.emplace_back(&kind, std::move(fields));
    }
    const std::string fault = rt::roundTrip(records, [](const std::string& text) { return text; });
    if (!fault.empty()) {
        std::fprintf(stderr, "record round trip: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
