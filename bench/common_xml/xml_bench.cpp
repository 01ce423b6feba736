// Parse speed of our XML reader against pugixml on the same generated text
// (about 10 MB shaped like an installation description: many short elements
// with attributes, leaf texts with entities, comments). Prints the best of
// several interleaved runs for each: medians, best times and their ratios.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "common/error.h"
#include "common/xml_document.h"

namespace {

// Appends printf-formatted text.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Text beyond the local buffer is cut, so one call appends at most 511 characters.
void appendf(std::string& out, const char* format, ...) {
    char piece[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what it stored: for 600 the
    // min gives 511. A negative result means an error and appends nothing.
    if (n > 0) out.append(piece, size_t(std::min(n, int(sizeof piece) - 1)));
}

// The size is tested only before each set, so the text ends somewhat above targetBytes; the extra
// 4096 bytes reserved take up that overshoot.
std::string makeDocument(size_t targetBytes) {
    std::string text;
    text.reserve(targetBytes + 4096);
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- generated -->\n<Installation version=\"3\">\n";
    unsigned seed = 12345;
    // Unsigned arithmetic wraps by definition, and the seed is fixed, so every run parses the same
    // document.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int set = 0; text.size() < targetBytes; ++set) {
        appendf(text, "  <FileSet id=\"set%d\" size=\"%u\" optional=\"%s\">\n", set, next() % 100000,
                set % 3 ? "true" : "false");
        appendf(text, "    <Description>Files &amp; folders of set %d</Description>\n", set);
        int files = 5 + int(next() % 10);
        for (int f = 0; f < files; ++f) {
            // The numbers are drawn in separate statements because the order in which function
            // arguments are evaluated is unspecified; several next() calls in one argument list
            // could give different documents on different compilers.
            unsigned size = next() % 1000000;
            unsigned crc = next();
            unsigned flags = next() % 16;
            appendf(text,
                    "    <File name=\"bin/module_%d_%d.dat\" size=\"%u\" crc=\"%u\"><Target>[INSTALLDIR]/lib/"
                    "module_%d.dat</Target><Flags>%u</Flags></File>\n",
                    set, f, size, crc, f, flags);
        }
        text += "    <!-- end of set -->\n  </FileSet>\n";
    }
    text += "</Installation>\n";
    return text;
}

// The document objects are local to the lambdas passed in, so the time covers building, parsing
// and destroying them.
template <class F>
double seconds(F&& parse) {
    auto start = std::chrono::steady_clock::now();
    parse();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

}  // namespace

int main(int argc, char** argv) {
    // At least one run is forced, since the medians and best times below index into the vectors.
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string text = makeDocument(10u * 1024 * 1024);
    int ourNodes = 0;
    size_t pugiNodes = 0;

    auto parseOurs = [&] {
        PXML doc;
        ErrorChain err;
        // A nonzero result means failure. The program ends then, as the time of an aborted parse
        // would say nothing.
        if (doc.ParseText(err, text.data(), text.size(), -1, xmlcheck::All)) {
            std::fprintf(stderr, "our parse failed: %s\n", err.toString().c_str());
            std::exit(1);
        }
        ourNodes = doc.count();
    };
    auto parsePugi = [&] {
        pugi::xml_document doc;
        // load_buffer leaves text untouched and parses a private copy, so text can serve every run
        // and the copying counts in pugixml's time.
        pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
        if (!result) {
            std::fprintf(stderr, "pugixml failed: %s\n", result.description());
            std::exit(1);
        }
    };
    // Interleaved, so that both see the same load on the machine.
    std::vector<double> ourTimes, pugiTimes;
    for (int i = 0; i < runs; ++i) {
        ourTimes.push_back(seconds(parseOurs));
        pugiTimes.push_back(seconds(parsePugi));
    }
    std::sort(ourTimes.begin(), ourTimes.end());
    std::sort(pugiTimes.begin(), pugiTimes.end());
    // With 7 runs this is index 3, the fourth smallest; with an even number it is the upper of the
    // two middle times.
    const double ours = ourTimes[ourTimes.size() / 2];
    const double theirs = pugiTimes[pugiTimes.size() / 2];
    {
        // This extra parse is not timed. It counts elements only, leaving out text and comment
        // nodes, and the result is printed beside our count for comparison.
        pugi::xml_document doc;
        doc.load_buffer(text.data(), text.size());
        struct Counter : pugi::xml_tree_walker {
            size_t count = 0;
            bool for_each(pugi::xml_node& node) override {
                if (node.type() == pugi::node_element) ++count;
                // Returning false would end the traversal early.
                return true;
            }
        } counter;
        doc.traverse(counter);
        pugiNodes = counter.count;
    }
    std::printf("document: %zu bytes, %d elements (pugixml: %zu)\n", text.size(), ourNodes, pugiNodes);
    std::printf("%d runs each; median (best)\n", runs);
    // MB here means 1e6 bytes, and the rate uses the median: 10,500,000 bytes in 0.05 s give 210
    // MB/s.
    std::printf("ours:    %8.2f ms (%.2f ms), %.0f MB/s\n", ours * 1e3, ourTimes[0] * 1e3, text.size() / ours / 1e6);
    std::printf("pugixml: %8.2f ms (%.2f ms), %.0f MB/s\n", theirs * 1e3, pugiTimes[0] * 1e3,
                text.size() / theirs / 1e6);
    std::printf("ratio ours/pugixml: %.2f median, %.2f best (goal: at most 1.5)\n", ours / theirs,
                ourTimes[0] / pugiTimes[0]);
    return 0;
}
