// norda-package-writer: packs a product into an installation package (the
// description and the files it installs), bare or appended to a copy of the
// installer. The tests, benchmarks and demos pack theirs with it too, and
// its --fault options write the malformed packages the reader must refuse.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tools/package-writer/package_writer.h"

namespace {

const char kUsage[] =
    "usage: norda-package-writer [options] -o OUTPUT\n"
    "Packs a product into an installation package: its description (install.xml)\n"
    "and the files it installs. With --exe OUTPUT is a copy of the installer that\n"
    "carries the package (the product's setup program); without it OUTPUT is the\n"
    "bare package, which the installer runs with -bin=OUTPUT. For a product:\n"
    "  norda-package-writer --dir1 PRODUCT --file1 uninstaller=INSTALLER --exe INSTALLER -o SETUP\n"
    "(docs/description-authors.md, \"Packing a product\").\n"
    "  --exe PATH           append the package to a copy of this installer executable,\n"
    "                       patch its package-offset field, then add the trailer\n"
    "  --trailer KIND       md5 (default), v2 or none (with --exe)\n"
    "  --override RULE      an override rule \"cond,cond=>impl,impl\" (repeatable, with --exe)\n"
    "  --override-raw FILE  raw bytes for the override block (with --exe)\n"
    "  --file1 ALIAS=PATH   a file of blob 1 (repeatable); --file2 for blob 2\n"
    "  --dir1 DIR, --dir2 DIR  every file under DIR, aliased by its relative path\n"
    "                       (links and special files are refused, never followed)\n"
    "  --dup1 ALIAS=TARGET  a duplicate record sharing TARGET's data; --dup2 for blob 2\n"
    "  --content-size ALIAS=N  state N as the file's content size\n"
    "  --solid1, --solid2   store the blob solid; --stripes N (1..256), --reverse-stripes\n"
    "  --no-blob1-flag      header flag bit 0 clear: no blob 1, blob 2 runs to the end\n"
    "  --embed ALIAS=PACKAGE  an embedded installation (a package written by this tool)\n"
    "  --level N            zlib level (default 6)\n"
    "  --threads N          threads that compress, 1 to 64 (default: one per processor\n"
    "                       online, at most 16); the package's bytes are the same\n"
    "  --leading N          N zero bytes (a hole) before a bare package (package\n"
    "                       offset N, up to 16 GiB)\n"
    "  --fault NAME         write one defect on purpose (an error when the package\n"
    "                       has nothing it applies to); --list-faults names them\n";

// Splits at the first '=', so the right side may contain more of them: "a=b=c" gives "a" and
// "b=c". The left side must not be empty, but the right side may be. On failure neither output is
// touched.
bool splitPair(const std::string& text, std::string* left, std::string* right) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    *left = text.substr(0, eq);
    *right = text.substr(eq + 1);
    return true;
}

// Empty items are dropped, so "a,,b" and "a,b," both give two items, and an empty text gives none.
// The override rules use it for both sides of the arrow.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty()) items.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// The end of a file name that the installer could not give back as it is:
// the description names each file by the text of an element, which is read
// without the white space at its ends, so a file whose name begins or ends
// with a blank, a tab or a line break would be installed under another name
// than the package's. Null for a name without such an end.
const char* whiteSpaceEnd(const std::string& name) {
    static const char kSpace[] = " \t\r\n\v\f";
    if (name.empty()) return nullptr;
    // The word returned is a verb that walkDirectory() puts into its message. The last character
    // is tested first, so a name with white space at both ends is reported as "ends".
    if (std::strchr(kSpace, name.back())) return "ends";
    if (std::strchr(kSpace, name.front())) return "begins";
    return nullptr;
}

// The files are read while the package is written, a piece at a time; one
// that cannot be opened is said before anything is written.
bool readable(const std::string& path) {
    // The "e" asks the C library to open the file close-on-exec. The handle is closed at once, as
    // this is a test and the writer opens the path again by itself.
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file) std::fclose(file);
    return file != nullptr;
}

// Returns 2 for every failure, so callers can write `return fail(...)` and the status goes through
// run() to main().
int fail(const std::string& message) {
    std::fprintf(stderr, "norda-package-writer: %s\n", message.c_str());
    return 2;
}

// Every regular file under `folder`, aliased by its path below the folder
// named on the command line. Links are not followed (a link could lead the
// alias and the content outside the folder) and, like other special files,
// are refused: a package holds regular files only.
bool walkDirectory(const std::filesystem::path& folder, const std::string& prefix, pkgwriter::BlobLayout* blob,
                   std::string* error) {
    std::error_code ec;
    std::vector<std::filesystem::path> entries;
    // The error_code overloads keep the iterator from throwing. Both opening and stepping report
    // through `ec`, and it is checked again after the loop, because a failed step ends the loop
    // just as reaching the end does.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    if (ec) {
        *error = "cannot list " + folder.string() + ": " + ec.message();
        return false;
    }
    // The order in which a directory is listed depends on the file system. Sorting gives the files
    // of a blob the same order on every machine, and with it the same package for the same input.
    std::sort(entries.begin(), entries.end());
    for (const auto& path : entries) {
        const std::string alias = prefix + path.filename().string();
        // symlink_status() describes the entry itself, whereas status() would describe a link's
        // target and the test below could not see the link.
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
        if (ec) {
            *error = "cannot examine " + path.string() + ": " + ec.message();
            return false;
        }
        if (std::filesystem::is_symlink(status)) {
            *error = path.string() + " is a symbolic link; links are not followed";
            return false;
        }
        if (const char* end = whiteSpaceEnd(path.filename().string())) {
            *error = path.string() + " has a name that " + end +
                     " with white space, which an installation description cannot name (its texts are read "
                     "without the white space at their ends); rename it";
            return false;
        }
        if (std::filesystem::is_directory(status)) {
            // The alias grows by one name and a slash per level, so DIR/a/b.txt gets the alias
            // "a/b.txt". A directory adds no record of its own, so an empty one leaves no trace in
            // the blob.
            if (!walkDirectory(path, alias + "/", blob, error)) return false;
            continue;
        }
        if (!std::filesystem::is_regular_file(status)) {
            *error = path.string() + " is not a regular file";
            return false;
        }
        pkgwriter::PackageFile file;
        file.alias = alias;
        file.path = path.string();
        // Tested while the tree is walked, so an unreadable file is named here, before the output
        // is begun. Files found before a failure remain in `blob`; the caller gives up in that
        // case and does not use them.
        if (!readable(file.path)) {
            *error = "cannot read " + path.string();
            return false;
        }
        blob->files.push_back(std::move(file));
    }
    return true;
}

// Starts with an empty prefix, which keeps the name of `dir` itself out of the aliases.
bool addDirectory(const std::string& dir, pkgwriter::BlobLayout* blob, std::string* error) {
    return walkDirectory(dir, "", blob, error);
}

// A whole decimal number within [low, high].
bool parseNumber(const std::string& text, int64_t low, int64_t high, int64_t* value) {
    // An empty text has to be refused here: strtoll() would return 0 for it with `end` on the
    // terminator, which looks like a valid zero.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll() sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // The test of `*end` refuses text left after the digits, such as "12x". The range is inclusive
    // at both ends, and `*value` is written only on success, so a caller's default survives a
    // failure.
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// Leading zeros are written as a hole, so an offset of several GiB costs
// nothing; beyond this it is a typing error, not a test.
constexpr int64_t kMaxLeading = int64_t(1) << 34;

// Works in three stages: the options are collected into `pkg` and `image`, then the checks that
// need several options together are made, and the output is written last. Checks on combinations
// belong after the loop, because options may come in any order.
int run(int argc, char** argv) {
    pkgwriter::PackageLayout pkg;
    // An author waits for the writer on every build: it compresses on
    // every processor unless told otherwise.
    pkg.threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    pkgwriter::ImageOptions image;
    std::string output, exe, overrideRaw;
    std::vector<pkgwriter::OverrideRule> rules;
    std::map<std::string, int64_t> contentSizes;
    int64_t leading = 0;
    std::string error;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves `i`, which is captured by reference, so the loop does
        // not see the value as an option. It exits directly when there is none, so branches need
        // no check, but each must call it just once per value.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "norda-package-writer: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        std::string left, right;
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--list-faults") {
            for (pkgwriter::Fault f : pkgwriter::allFaults()) std::printf("%s\n", pkgwriter::faultName(f));
            return 0;
        } else if (arg == "-o") {
            output = value();
        } else if (arg == "--exe") {
            exe = value();
        } else if (arg == "--trailer") {
            const std::string kind = value();
            if (kind == "md5") image.trailer = pkgwriter::Trailer::Md5Sum;
            else if (kind == "v2") image.trailer = pkgwriter::Trailer::V2Sum;
            else if (kind == "none") image.trailer = pkgwriter::Trailer::None;
            else return fail("unknown trailer " + kind);
        } else if (arg == "--override") {
            const std::string rule = value();
            // Cuts at the first "=>" and skips its two characters: "a,b=>c" gives the conditions a
            // and b and the implied c.
            const size_t arrow = rule.find("=>");
            if (arrow == std::string::npos) return fail("a rule needs \"=>\": " + rule);
            rules.push_back({splitList(rule.substr(0, arrow)), splitList(rule.substr(arrow + 2))});
        } else if (arg == "--override-raw") {
            overrideRaw = value();
        } else if (arg == "--file1" || arg == "--file2" || arg == "--dup1" || arg == "--dup2") {
            // The four options share this branch. The last character of the option selects the
            // blob, and the prefix "--dup" decides whether the right side is the alias of another
            // record or a path, which must then be readable.
            if (!splitPair(value(), &left, &right)) return fail(arg + " needs ALIAS=VALUE");
            pkgwriter::PackageFile file;
            file.alias = left;
            if (arg.rfind("--dup", 0) == 0) {
                file.duplicateOf = right;
            } else if (readable(right)) {
                file.path = right;
            } else {
                return fail("cannot read " + right);
            }
            (arg.back() == '1' ? pkg.blob1 : pkg.blob2).files.push_back(std::move(file));
        } else if (arg == "--dir1" || arg == "--dir2") {
            if (!addDirectory(value(), arg.back() == '1' ? &pkg.blob1 : &pkg.blob2, &error)) return fail(error);
        } else if (arg == "--content-size") {
            int64_t stated = 0;
            if (!splitPair(value(), &left, &right) || !parseNumber(right, INT64_MIN, INT64_MAX, &stated)) {
                return fail("--content-size needs ALIAS=N with a 64-bit number N");
            }
            // Kept aside by alias and applied after the loop, so the option may stand before the
            // file it refers to. If an alias is given twice, the last number wins.
            contentSizes[left] = stated;
        } else if (arg == "--solid1") {
            pkg.blob1.solid = true;
        } else if (arg == "--solid2") {
            pkg.blob2.solid = true;
        } else if (arg == "--stripes") {
            int64_t stripes = 0;
            if (!parseNumber(value(), 1, 256, &stripes)) return fail("--stripes needs a number from 1 to 256");
            // One option sets both blobs, as does --reverse-stripes, while --solid1 and --solid2
            // act on one each.
            pkg.blob1.stripes = pkg.blob2.stripes = int(stripes);
        } else if (arg == "--reverse-stripes") {
            pkg.blob1.reverseStripeTable = pkg.blob2.reverseStripeTable = true;
        } else if (arg == "--no-blob1-flag") {
            pkg.blob1Flag = false;
        } else if (arg == "--embed") {
            if (!splitPair(value(), &left, &right)) return fail("--embed needs ALIAS=PACKAGE");
            pkgwriter::EmbeddedPackage installation{left, {}, right};
            if (!readable(right)) return fail("cannot read " + right);
            pkg.installations.push_back(std::move(installation));
        } else if (arg == "--level") {
            int64_t level = 0;
            // Here -1 is allowed besides 0 to 9, since zlib takes it as a request for its default
            // level.
            if (!parseNumber(value(), -1, 9, &level)) return fail("--level needs a zlib level from -1 to 9");
            pkg.compressionLevel = int(level);
        } else if (arg == "--threads") {
            int64_t threads = 0;
            if (!parseNumber(value(), 1, 64, &threads)) return fail("--threads needs a number from 1 to 64");
            pkg.threads = int(threads);
        } else if (arg == "--leading") {
            if (!parseNumber(value(), 0, kMaxLeading, &leading)) {
                return fail("--leading needs a number from 0 to " + std::to_string(kMaxLeading));
            }
        } else if (arg == "--fault") {
            const std::string name = value();
            // The fault is stored in the package layout and copied to the image options, because
            // the package and the installer around it are described by separate structures. A
            // second --fault replaces the first in both.
            if (!pkgwriter::faultFromName(name, &pkg.fault)) return fail("unknown fault " + name);
            image.fault = pkg.fault;
        } else {
            std::fputs(kUsage, stderr);
            return fail("unknown option " + arg);
        }
    }
    if (output.empty()) {
        std::fputs(kUsage, stderr);
        return fail("no output named (-o)");
    }
    // Runs over both blobs, so an alias that occurs in each of them gets the stated size in both.
    for (auto* blob : {&pkg.blob1, &pkg.blob2}) {
        for (auto& file : blob->files) {
            auto it = contentSizes.find(file.alias);
            if (it != contentSizes.end()) file.contentSize = it->second;
        }
    }

    // A fault in the trailer needs a trailer to damage, so the combination is refused rather than
    // giving a sound file that a test would take for a malformed one. This has to wait until --exe
    // and --trailer are both known.
    if (pkgwriter::isTrailerFault(pkg.fault) && (exe.empty() || image.trailer == pkgwriter::Trailer::None)) {
        return fail(std::string("the fault ") + pkgwriter::faultName(pkg.fault) +
                    " cannot be applied: it needs an installer image with a trailer (--exe)");
    }
    // The leading bytes are handed to writePackage() alone; in an installer image the package
    // follows the executable, so the option would have no effect there.
    if (leading != 0 && !exe.empty()) return fail("--leading is for a bare package (no --exe)");

    if (exe.empty()) {
        if (!pkgwriter::writePackage(pkg, output, leading, &error)) return fail(error);
    } else {
        // The inputs for the image are read and the rules encoded before writeInstaller() is
        // called, so an error in any of them is reported with the output not yet begun.
        pkgwriter::Bytes executable;
        if (!pkgwriter::readFile(exe, &executable)) return fail("cannot read " + exe);
        if (!overrideRaw.empty() && !pkgwriter::readFile(overrideRaw, &image.overrideBlock)) {
            return fail("cannot read " + overrideRaw);
        }
        // Raw bytes and encoded rules both go to `image.overrideBlock`, the one field that the
        // image writer takes the block from.
        if (!rules.empty() && !pkgwriter::encodeOverrideRules(rules, &image.overrideBlock, &error)) return fail(error);
        if (!pkgwriter::writeInstaller(executable, pkg, image, output, &error)) return fail(error);
    }
    if (!exe.empty()) {
        std::error_code ec;
        // A newly written file does not normally have the execute bit, and a setup program must be
        // able to run. perm_options::add keeps the bits already there and adds the owner's; a bare
        // package is left as it is.
        std::filesystem::permissions(output, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add,
                                     ec);
        if (ec) return fail("cannot make " + output + " executable: " + ec.message());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever a size asks for, the tool ends with a message, not an abort.
    try {
        // Covers the parsing as well as the writing, since both allocate memory by sizes that the
        // command line and the files decide.
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // This handler must come before the one for std::exception, from which bad_alloc derives;
        // after it, it would not be reached.
        return fail("out of memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
