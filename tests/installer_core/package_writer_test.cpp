// The package writer is what the reader's tests trust to hold what they ask
// for: it refuses what it cannot write faithfully (an alias that does not
// fit, a fault that finds nothing to change, a link in a folder, an absurd
// size) with a message instead of writing something else.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "installer/core/package_stream.h"
#include "package_test_support.h"

namespace {

using namespace package_test;
using pkgwriter::Fault;
using pkgwriter::PackageLayout;

// Output and exit status ("exit=N", N the wait status) of a shell command.
std::string runTool(const std::string& arguments) {
    const std::string command = std::string(PACKAGE_WRITER_TOOL) + " " + arguments + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    output += "exit=" + std::to_string(pclose(pipe));
    return output;
}

bool exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

std::vector<std::string> aliasesOf(const FileRecordBlob& blob) {
    std::vector<std::string> aliases;
    for (const FileRecordEntry& entry : blob.records) aliases.emplace_back(entry.alias());
    return aliases;
}

// Aliases come from the path below the folder; a link or a special file
// in the folder is refused, so nothing outside it can enter the package.
TEST(PackageWriterTool, WalksAFolderWithoutFollowingLinks) {
    TempDir dir;
    const std::string tree = dir.file("tree");
    std::filesystem::create_directories(tree + "/sub");
    ASSERT_TRUE(pkgwriter::writeFile(tree + "/a", text("A")));
    ASSERT_TRUE(pkgwriter::writeFile(tree + "/sub/b", text("B")));
    ASSERT_TRUE(pkgwriter::writeFile(dir.file("outside"), text("secret")));

    const std::string out = dir.file("p.bin");
    ASSERT_EQ(runTool("--dir2 " + tree + "/ -o " + out), "exit=0");
    DecompressManager manager;
    ErrorChain err;
    ASSERT_FALSE(manager.init(err, out.c_str(), 0, 1)) << err.toString().c_str();
    EXPECT_EQ(aliasesOf(manager.blob2()), (std::vector<std::string>{"a", "sub/b"}));
    EXPECT_EQ(extract(manager, "sub/b", err), text("B"));

    struct Case {
        const char* name;
        const char* entry;  // below the tree
        void (*plant)(const std::string& at, const std::string& outside);
        const char* message;
    } cases[] = {
        {"link to a file outside", "/link",
         [](const std::string& at, const std::string& outside) { std::filesystem::create_symlink(outside, at); },
         "is a symbolic link"},
        {"relative link", "/sub/up",
         [](const std::string& at, const std::string&) { std::filesystem::create_symlink("../../outside", at); },
         "is a symbolic link"},
        {"link to a folder", "/sub/loop",
         [](const std::string& at, const std::string& outside) {
             std::filesystem::create_directory_symlink(std::filesystem::path(outside).parent_path(), at);
         },
         "is a symbolic link"},
        {"FIFO", "/fifo", [](const std::string& at, const std::string&) { ASSERT_EQ(0, mkfifo(at.c_str(), 0600)); },
         "is not a regular file"},
        // The description's texts lose the white space at their ends: the
        // file would be installed under another name.
        {"name ending in a blank", "/sub/tool ",
         [](const std::string& at, const std::string&) { ASSERT_TRUE(pkgwriter::writeFile(at, text("T"))); },
         "has a name that ends with white space"},
        {"name beginning with a tab", "/\ttool",
         [](const std::string& at, const std::string&) { ASSERT_TRUE(pkgwriter::writeFile(at, text("T"))); },
         "has a name that begins with white space"},
        {"folder name ending in a blank", "/dir ",
         [](const std::string& at, const std::string&) {
             std::filesystem::create_directories(at);
             ASSERT_TRUE(pkgwriter::writeFile(at + "/file", text("F")));
         },
         "has a name that ends with white space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string planted = tree + c.entry;
        c.plant(planted, dir.file("outside"));
        const std::string refused = dir.file("refused.bin");
        const std::string report = runTool("--dir2 '" + tree + "' -o " + refused);
        EXPECT_NE(report.find(planted + " " + c.message), std::string::npos) << report;
        EXPECT_NE(report.find("exit=512"), std::string::npos) << report;
        EXPECT_FALSE(exists(refused));
        std::filesystem::remove_all(planted);
    }
}

std::string repeated(char c, size_t n) { return std::string(n, c); }

// An alias is written whole or refused: cutting it to its field would let
// two long aliases collapse into one.
TEST(PackageWriter, AliasesLongerThanTheirFieldAreRefused) {
    struct Case {
        const char* name;
        std::vector<pkgwriter::PackageFile> files;
        std::vector<pkgwriter::EmbeddedPackage> installations;
        const char* error;  // null: written, and every alias reads back whole
    } cases[] = {
        // Longer aliases fit the record but no description could name them.
        {"alias of 258 bytes", {file(repeated('a', 258), text("x"))}, {}, nullptr},
        {"alias of 259 bytes", {file(repeated('a', 259), text("x"))}, {}, "is 259 bytes long; the format holds at most 258"},
        {"alias of 275 bytes", {file(repeated('a', 275), text("x"))}, {}, "the format holds at most 258"},
        {"two aliases alike in their first 258 bytes",
         {file(repeated('a', 258) + "1", text("1")), file(repeated('a', 258) + "2", text("2"))},
         {},
         "the format holds at most 258"},
        {"alias with a NUL byte", {file(std::string("ab\0cd", 5), text("x"))}, {}, "holds a NUL byte"},
        {"target of 258 bytes", {file(repeated('t', 258), text("x")), duplicate("d", repeated('t', 258))}, {}, nullptr},
        {"target of 259 bytes", {file("t", text("x")), duplicate("d", repeated('t', 259))}, {}, "the format holds at most 258"},
        {"installation alias of 259 bytes", {file("f", text("x"))}, {{repeated('i', 259), text("payload")}}, nullptr},
        {"installation alias of 260 bytes", {file("f", text("x"))}, {{repeated('i', 260), text("payload")}},
         "the format holds at most 259"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageLayout pkg;
        pkg.blob2.files = c.files;
        pkg.installations = c.installations;
        Bytes out;
        std::string error;
        const bool written = pkgwriter::buildPackage(pkg, &out, &error);
        if (c.error) {
            EXPECT_FALSE(written);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(written) << error;
        const std::string path = dir.file("p.bin");
        ASSERT_TRUE(pkgwriter::writeFile(path, out));
        DecompressManager manager;
        ErrorChain err;
        ASSERT_FALSE(manager.init(err, path.c_str(), 0, 7)) << err.toString().c_str();
        for (const auto& f : c.files) {
            EXPECT_EQ(manager.blob2().records[int32_t(&f - c.files.data())].targetAlias(), f.duplicateOf);
            if (f.duplicateOf.empty()) {
                EXPECT_TRUE(manager.hasAlias(f.alias.c_str()));
            }
        }
        for (const auto& i : c.installations) EXPECT_TRUE(manager.hasInstallation(i.alias.c_str()));
    }
}

// A layout with something for every fault: plain blob 1, solid blob 2 of three
// stripes, two embedded installations.
PackageLayout richLayout() {
    PackageLayout pkg;
    pkg.blob1.files = {file("install.xml", makeContent(500, 1, true)), file("splash", makeContent(300, 2, false))};
    pkg.blob2.files = {file("first", makeContent(2000, 3, true)), file("second", makeContent(1500, 4, false))};
    pkg.blob2.solid = true;
    pkg.blob2.stripes = 3;
    pkg.installations = {{"one", text("payload one")}, {"two", text("payload two")}};
    return pkg;
}

// Every fault changes the bytes of a package that has what it needs; one
// that finds nothing to change is an error, since a test relying on it
// would pass without its defect.
TEST(PackageWriter, FaultsThatFindNothingToChangeAreErrors) {
    const Bytes clean = build(richLayout());
    for (Fault fault : pkgwriter::allFaults()) {
        if (fault == Fault::None || pkgwriter::isTrailerFault(fault)) continue;
        SCOPED_TRACE(pkgwriter::faultName(fault));
        PackageLayout pkg = richLayout();
        pkg.fault = fault;
        Bytes out;
        std::string error;
        ASSERT_TRUE(pkgwriter::buildPackage(pkg, &out, &error)) << error;
        EXPECT_NE(out, clean);
    }

    struct Case {
        const char* name;
        Fault fault;
        PackageLayout pkg;
        const char* needs;
    };
    PackageLayout noFiles;
    PackageLayout plain;
    plain.blob2.files = {file("f", text("content"))};
    PackageLayout oneStripe = plain;
    oneStripe.blob2.solid = true;
    PackageLayout tinySolid;
    tinySolid.blob2.files = {file("x", text("x"))};
    tinySolid.blob2.solid = true;
    PackageLayout duplicateFirst;
    duplicateFirst.blob2.files = {duplicate("d", "f"), file("f", text("content"))};
    const Case cases[] = {
        {"record fault, no file", Fault::BadRecordTag, noFiles, "it needs a file record"},
        {"solid fault, plain blobs", Fault::SolidVersion99, plain, "it needs a solid blob"},
        {"overlap, one stripe", Fault::StripeOverlap, oneStripe, "it needs a solid blob of 2 stripes or more"},
        {"gap, plain blobs", Fault::StripeGap, plain, "it needs a solid blob of 2 stripes or more"},
        {"corrupt payload of one byte", Fault::CorruptPayload, tinySolid, "payload has 3 bytes or more"},
        {"stored size zero on a duplicate", Fault::StoredSizeZero, duplicateFirst, "a file record with a payload"},
        {"installation fault, none embedded", Fault::InstallationsCountTooLarge, plain, "an embedded installation"},
        {"installation alias, none embedded", Fault::InstallationAliasUnterminated, plain, "an embedded installation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageLayout pkg = c.pkg;
        pkg.fault = c.fault;
        Bytes out;
        std::string error;
        EXPECT_FALSE(pkgwriter::buildPackage(pkg, &out, &error));
        EXPECT_NE(error.find(std::string("the fault ") + pkgwriter::faultName(c.fault) + " cannot be applied"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find(c.needs), std::string::npos) << error;
    }

    // Trailer faults need a trailer.
    pkgwriter::ImageOptions options;
    options.trailer = pkgwriter::Trailer::None;
    options.fault = Fault::TrailerBadDigest;
    Bytes standin, image;
    std::string error;
    ASSERT_TRUE(pkgwriter::readFile(PACKAGE_STANDIN, &standin));
    EXPECT_FALSE(pkgwriter::buildInstaller(standin, build(plain), options, &image, &error));
    EXPECT_NE(error.find("cannot be applied"), std::string::npos) << error;
    TempDir dir;
    ASSERT_TRUE(pkgwriter::writeFile(dir.file("f"), text("content")));
    const std::string report = runTool("--file2 f=" + dir.file("f") + " --fault trailer-bad-digest -o " + dir.file("p"));
    EXPECT_NE(report.find("cannot be applied: it needs an installer image with a trailer"), std::string::npos) << report;
    EXPECT_FALSE(exists(dir.file("p")));
}

// Numbers out of range end the tool with a message, never with an abort or
// an allocation of what they ask for.
TEST(PackageWriterTool, RefusesAbsurdSizesWithAMessage) {
    TempDir dir;
    ASSERT_TRUE(pkgwriter::writeFile(dir.file("f"), text("content")));
    const std::string files = "--file2 f=" + dir.file("f") + " ";
    struct Case {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"--leading 1000000000000000", "--leading needs a number from 0 to 17179869184"},
        {"--leading -5", "--leading needs a number"},
        {"--leading 99999999999999999999", "--leading needs a number"},
        {"--solid2 --stripes 0", "--stripes needs a number from 1 to 256"},
        {"--solid2 --stripes 257", "--stripes needs a number"},
        {"--solid2 --stripes 3x", "--stripes needs a number"},
        {"--level 42", "--level needs a zlib level from -1 to 9"},
        {"--content-size f=12abc", "--content-size needs ALIAS=N"},
        {"--content-size f=99999999999999999999", "--content-size needs ALIAS=N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string report = runTool(files + c.arguments + " -o " + dir.file("p"));
        EXPECT_NE(report.find(c.message), std::string::npos) << report;
        EXPECT_NE(report.find("exit=512"), std::string::npos) << report;
        EXPECT_FALSE(exists(dir.file("p")));
    }

    // A package placed beyond 2 GiB is written as a hole and the package,
    // and the reader refuses it there.
    const int64_t leading = int64_t(1) << 31;
    const std::string far = dir.file("far.bin");
    ASSERT_EQ(runTool(files + "--leading " + std::to_string(leading) + " -o " + far), "exit=0");
    struct stat st {};
    ASSERT_EQ(0, stat(far.c_str(), &st));
    const Bytes package = build([&] {
        PackageLayout pkg;
        pkg.blob2.files = {file("f", text("content"))};
        return pkg;
    }());
    EXPECT_EQ(int64_t(st.st_size), leading + int64_t(package.size()));
    EXPECT_LT(int64_t(st.st_blocks) * 512, int64_t(1) << 20) << "the leading zeros take no room";
    DecompressManager manager;
    ErrorChain err;
    EXPECT_EQ(head(manager.init(err, far.c_str(), leading, 1)), "[DecompressManager::init] -4");
}

// Counts what the reader hands over and whether any of it is not zero.
class CountZeros : public ByteSink {
public:
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        for (size_t i = 0; i < size; ++i) nonZero += data[i] != 0;
        total += size;
        return err;
    }
    uint64_t total = 0;
    uint64_t nonZero = 0;
};

// The writer streams: a file of 128 MiB (a hole, read as zeros) goes into
// a plain and a solid blob while the tool's peak memory stays far below
// the file's size, and the reader takes the file back whole, its digest
// checked. Each file used to be held whole, and its compressed form too.
TEST(PackageWriterTool, PacksAFileLargerThanWhatItHolds) {
    TempDir dir;
    const std::string big = dir.file("big");
    constexpr int64_t kSize = int64_t(128) << 20;
    std::ofstream(big).close();
    std::filesystem::resize_file(big, uintmax_t(kSize));
    ASSERT_EQ(int64_t(std::filesystem::file_size(big)), kSize);
    for (const char* blob : {"--file2", "--solid2"}) {
        SCOPED_TRACE(blob);
        const std::string out = dir.file("p.bin");
        // Through the measuring tool: the writer's own peak, not this
        // program's memory at the fork (which grows with each test).
        std::vector<std::string> arguments = {PEAK_MEMORY_TOOL, PACKAGE_WRITER_TOOL, "--file2", "big=" + big, "-o", out};
        if (std::string(blob) == "--solid2") arguments.push_back("--solid2");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string peakFile = dir.file("peak.txt");
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            const int peak = ::open(peakFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (peak >= 0) ::dup2(peak, 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        long peakKiB = -1;
        std::ifstream(peakFile) >> peakKiB;
        ASSERT_GT(peakKiB, 0) << "no peak measured";
        // In KiB; the sanitizers' own share included.
        EXPECT_LT(peakKiB, 64 * 1024) << "the writer's peak memory for a file of 128 MiB";
        DecompressManager manager;
        ErrorChain err;
        ASSERT_FALSE(manager.init(err, out.c_str(), 0, DecompressManager::LoadBlob2)) << err.toString().c_str();
        CountZeros content;
        ASSERT_FALSE(manager.streamFile(err, "big", content, nullptr)) << err.toString().c_str();
        EXPECT_EQ(int64_t(content.total), kSize);
        EXPECT_EQ(content.nonZero, 0u);
    }
}

// Helpers compress a plain blob's files apart and a large file's reads run
// ahead of its compression; the package must stay byte for byte what one
// thread writes, whatever the shape: an empty file, many small files (more
// than the helpers hold ahead at once, from files and from memory, with
// duplicates between them), a file larger than a piece (5 MiB: larger than
// what is compressed whole, so read ahead on another thread), a solid blob.
TEST(PackageWriter, SameBytesWithOneThreadAndWithSeveral) {
    TempDir dir;
    const auto onDisk = [&](const std::string& name, const Bytes& content) {
        pkgwriter::PackageFile made;
        made.alias = name;
        made.path = dir.file(name);
        EXPECT_TRUE(pkgwriter::writeFile(made.path, content));
        return made;
    };
    struct Shape {
        const char* name;
        std::function<void(PackageLayout&)> fill;
    };
    const Shape shapes[] = {
        {"empty file", [&](PackageLayout& pkg) { pkg.blob2.files.push_back(onDisk("empty", {})); }},
        {"many small files",
         [&](PackageLayout& pkg) {
             for (uint32_t i = 0; i < 300; ++i) {
                 const std::string name = std::string("s").append(std::to_string(i));
                 const Bytes content = makeContent((i * 977) % 6000, i, i % 3 != 0);
                 pkg.blob2.files.push_back(i % 2 ? onDisk(name, content) : file(name, content));
                 if (i % 50 == 7) pkg.blob2.files.push_back(duplicate(std::string("d").append(std::to_string(i)), name));
             }
             pkg.blob1.files.push_back(file("first", makeContent(100, 1, true)));
         }},
        {"file larger than a piece",
         [&](PackageLayout& pkg) {
             pkg.blob2.files.push_back(onDisk("before", makeContent(3000, 2, true)));
             pkg.blob2.files.push_back(onDisk("large", makeContent(size_t(5) << 20, 3, true)));
             pkg.blob2.files.push_back(file("after", makeContent(3000, 4, false)));
         }},
        {"solid blob",
         [&](PackageLayout& pkg) {
             pkg.blob2.solid = true;
             pkg.blob2.stripes = 3;
             for (uint32_t i = 0; i < 40; ++i) pkg.blob2.files.push_back(onDisk(std::string("t").append(std::to_string(i)), makeContent(900 * i, i, true)));
         }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        PackageLayout pkg;
        shape.fill(pkg);
        std::string error;
        Bytes one, several;
        ASSERT_TRUE(pkgwriter::buildPackage(pkg, &one, &error)) << error;
        pkg.threads = 4;
        ASSERT_TRUE(pkgwriter::buildPackage(pkg, &several, &error)) << error;
        EXPECT_TRUE(one == several) << "in memory: " << one.size() << " and " << several.size() << " bytes";
        // Into a file, as the tool writes.
        const std::string out = dir.file("several.bin");
        ASSERT_TRUE(pkgwriter::writePackage(pkg, out, 0, &error)) << error;
        Bytes written;
        ASSERT_TRUE(pkgwriter::readFile(out, &written));
        EXPECT_TRUE(one == written) << "in a file: " << one.size() << " and " << written.size() << " bytes";
        // And the reader takes it.
        DecompressManager manager;
        ErrorChain err;
        ASSERT_FALSE(manager.init(err, out.c_str(), 0, DecompressManager::LoadBlob2)) << err.toString().c_str();
        for (const pkgwriter::PackageFile& f : pkg.blob2.files) {
            if (!f.duplicateOf.empty()) continue;
            Bytes expected = f.content;
            if (!f.path.empty()) {
                ASSERT_TRUE(pkgwriter::readFile(f.path, &expected));
            }
            EXPECT_TRUE(extract(manager, f.alias.c_str(), err) == expected) << f.alias << ": " << head(err);
        }
    }
}

// A large file's stream gets a restart point after every 4 MiB of content
// and nowhere else: from each, raw inflating with no history gives the
// rest of the file (what the reader's threads rely on), and the stream is
// still one zlib stream any inflater reads whole. Written by one thread
// and by several, from a file and from memory.
TEST(PackageWriter, ALargeFilesStreamRestartsEveryFourMiBAndStaysOneZlibStream) {
    TempDir dir;
    const size_t spacing = size_t(4) << 20;
    const Bytes content = makeContent(2 * spacing + 777, 51, true);
    pkgwriter::PackageFile onDisk;
    onDisk.alias = "large";
    onDisk.path = dir.file("large");
    ASSERT_TRUE(pkgwriter::writeFile(onDisk.path, content));
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        PackageLayout pkg;
        pkg.threads = threads;
        pkg.blob2.files.push_back(onDisk);
        const std::string path = dir.file("p.bin");
        std::string error;
        ASSERT_TRUE(pkgwriter::writePackage(pkg, path, 0, &error)) << error;
        DecompressManager manager;
        ErrorChain err;
        ASSERT_FALSE(manager.init(err, path.c_str(), 0, DecompressManager::LoadBlob2)) << err.toString().c_str();
        const FileRecordBlob& blob = manager.blob2();
        ASSERT_EQ(blob.records.count, 1);
        Bytes package;
        ASSERT_TRUE(pkgwriter::readFile(path, &package));
        const int64_t at = blob.filePosition + blob.records[0].recordPosition + int64_t(sizeof(FileRecord));
        const Bytes stream(package.begin() + at, package.begin() + at + blob.records[0].storedSize);
        // Whole, by zlib.
        Bytes whole(content.size() + 1);
        uLongf wholeSize = uLongf(whole.size());
        ASSERT_EQ(uncompress(whole.data(), &wholeSize, stream.data(), uLong(stream.size())), Z_OK);
        EXPECT_EQ(wholeSize, content.size());
        EXPECT_TRUE(std::equal(content.begin(), content.end(), whole.begin()));
        // From every restart mark that is one: where the rest begins.
        std::vector<size_t> restarts;
        const uint8_t mark[4] = {0x00, 0x00, 0xFF, 0xFF};
        for (auto found = stream.begin();
             (found = std::search(found, stream.end(), mark, mark + 4)) != stream.end(); ++found) {
            const size_t from = size_t(found - stream.begin()) + 4;
            z_stream zs{};
            ASSERT_EQ(inflateInit2(&zs, -MAX_WBITS), Z_OK);
            Bytes rest(content.size());
            zs.next_in = const_cast<uint8_t*>(stream.data() + from);
            zs.avail_in = uInt(stream.size() - from);
            zs.next_out = rest.data();
            zs.avail_out = uInt(rest.size());
            const int result = inflate(&zs, Z_FINISH);
            const size_t made = zs.total_out;
            inflateEnd(&zs);
            if (result == Z_STREAM_END && made < content.size() &&
                std::equal(rest.begin(), rest.begin() + long(made), content.end() - long(made))) {
                restarts.push_back(content.size() - made);
            }
        }
        EXPECT_EQ(restarts, (std::vector<size_t>{spacing, 2 * spacing}));
    }
}

}  // namespace
