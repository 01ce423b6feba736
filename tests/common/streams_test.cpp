/*
 * Checks streams over files and over memory, the length-prefixed strings and exact reads and
 * writes that both kinds share, and the copying from one stream to another. Calls that can fail
 * take an ErrorChain by reference and return it, so a call can stand directly inside ASSERT_FALSE;
 * a later success clears the chain, which is why tests go on using it after an expected error.
 * Plain reads and writes may move fewer bytes than asked without an error, while the exact
 * variants turn a shortfall into one. The origin in the chain tells which layer refused.
 */
#include <gtest/gtest.h>

#include "temp_dir_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/streams.h"

namespace {

class StreamsTempDir : public TempDirTest {};

std::string textOf(const ErrorChain& err) {
    return err ? err.newest()->text : "";
}
std::string originOf(const ErrorChain& err) {
    return err && err.newest()->origin ? err.newest()->origin : "";
}

using namespace platform::file;

TEST_F(StreamsTempDir, OpenWithoutNameFailsBeforeAnySystemCall) {
    // The cast gives both list elements one type; a bare nullptr next to "" could not be deduced.
    // For null, SetFile is skipped, so the stream has never had a name.
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        PFileStream stream;
        ErrorChain err;
        if (name) stream.SetFile(err, name, GenericRead, ShareRead, 0);
        stream.Open(err);
        EXPECT_EQ(err.code(), -1);
        EXPECT_EQ(textOf(err), "Empty file name");
        EXPECT_EQ(originOf(err), "PFileStream::Open");
        EXPECT_EQ(stream.OpenCount(), 0);
    }
    PFileStream stream;
    ErrorChain err;
    stream.Create(err, nullptr, 0);
    EXPECT_EQ(textOf(err), "Empty file name");
    EXPECT_EQ(originOf(err), "PFileStream::Create");
}

TEST_F(StreamsTempDir, CreateFlagsDecideBetweenEmptyingAppendingAndRefusing) {
    struct Case {
        // With 0, 2 and 3 the old content is dropped, and with 1 the new text follows it. The bit
        // 0x10 refuses a file that exists, also together with 1, and must leave its content
        // untouched.
        int flags;
        const char* expected;  // null: fails with "file exists"
    } cases[] = {{0, "new"}, {2, "new"}, {3, "new"}, {1, "oldnew"}, {0x11, nullptr}, {0x10, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::string p = path("create.bin");
        writeFile(p, "old");
        PFileStream stream;
        ErrorChain err;
        stream.Create(err, p.c_str(), c.flags);
        if (!c.expected) {
            EXPECT_EQ(err.code(), 80);
            EXPECT_EQ(originOf(err), "PFileStream::Create");
            EXPECT_EQ(stream.OpenCount(), 0);
            EXPECT_EQ(readFile(p), "old");
            continue;
        }
        ASSERT_FALSE(err) << err.toString().c_str();
        EXPECT_EQ(stream.OpenCount(), 1);
        stream.WriteBuffer(err, "new");
        ASSERT_FALSE(err);
        stream.Close(err);
        ASSERT_FALSE(err);
        EXPECT_EQ(stream.OpenCount(), 0);
        EXPECT_EQ(readFile(p), c.expected);
    }
    // A new file under 0x10.
    PFileStream stream;
    ErrorChain err;
    stream.Create(err, path("fresh.bin").c_str(), 0x10);
    EXPECT_FALSE(err);
}

TEST_F(StreamsTempDir, OpenFlagsDecideWhetherAMissingFileIsCreated) {
    struct Case {
        int flags;
        // Flags 0 and 1 need an existing file, while 2, 3 and 0x10 make a missing one. Success and
        // the presence of the file have to agree, so one column serves both checks.
        bool created;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {0x10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::string p = path("missing.bin");
        // The result is ignored because the first round has no file to remove; later rounds need
        // the one just created gone.
        unlink(p.c_str());
        PFileStream stream;
        ErrorChain err;
        stream.OpenFile(err, p.c_str(), GenericRead | GenericWrite, ShareRead, c.flags);
        EXPECT_EQ(!err, c.created);
        EXPECT_EQ(access(p.c_str(), F_OK) == 0, c.created);
        if (!c.created) {
            EXPECT_EQ(err.code(), 2);
            EXPECT_EQ(originOf(err), "PFileStream::Open");
            EXPECT_NE(textOf(err).find("(2) "), std::string::npos);
        }
    }
    // Flags 3 empties an existing file, 2 keeps it.
    std::string p = path("kept.bin");
    writeFile(p, "abc");
    {
        PFileStream stream;
        ErrorChain err;
        stream.OpenFile(err, p.c_str(), GenericRead | GenericWrite, ShareRead, 2);
        EXPECT_EQ(stream.Size(), 3);
    }
    {
        PFileStream stream;
        ErrorChain err;
        stream.OpenFile(err, p.c_str(), GenericRead | GenericWrite, ShareRead, 3);
        EXPECT_EQ(stream.Size(), 0);
    }
    // A folder is no file.
    PFileStream stream;
    ErrorChain err;
    stream.OpenFile(err, dir_.c_str(), GenericRead, ShareRead, 0);
    EXPECT_EQ(err.code(), 5);
}

TEST_F(StreamsTempDir, FileStreamSeeksReadsTruncatesAndReportsSize) {
    std::string p = path("data.bin");
    writeFile(p, "0123456789");
    PFileStream stream;
    ErrorChain err;
    ASSERT_FALSE(stream.OpenFile(err, p.c_str(), GenericRead | GenericWrite, ShareRead, 0));
    EXPECT_EQ(stream.Size(), 10);
    EXPECT_EQ(stream.GetFileSize(p.c_str()), 10);
    char buffer[8] = {};
    // A file stream adds the offset to the end, so moving back takes a negative number: 10 - 3 =
    // 7.
    ASSERT_FALSE(stream.SeekEnd(err, -3));
    EXPECT_EQ(stream.Tell(), 7);
    int got = 0;
    ASSERT_FALSE(stream.Read(err, buffer, 8, &got));
    EXPECT_EQ(got, 3);  // short, no error at this level
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_TRUE(stream.IsEOF());
    ASSERT_FALSE(stream.Seek(err, 2));
    ASSERT_FALSE(stream.SeekOff(err, 2));
    EXPECT_EQ(stream.Tell(), 4);
    EXPECT_FALSE(stream.IsEOF());
    // The cut is made at the current position, 4, so the size becomes 4.
    ASSERT_FALSE(stream.Truncate(err));
    EXPECT_EQ(stream.Size(), 4);
    // Exact read 2 bytes before the end.
    ASSERT_FALSE(stream.Seek(err, 2));
    stream.ReadBuffer(err, buffer, 4);
    EXPECT_EQ(err.code(), -1);
    EXPECT_EQ(textOf(err), "Expected 4 bytes, got 2");
    EXPECT_EQ(originOf(err), "PStream::ReadBuffer");
    // Seeking before the start fails.
    stream.Seek(err, -1);
    EXPECT_TRUE(err);
    EXPECT_EQ(originOf(err), "PFileStream::Seek");
    ASSERT_FALSE(stream.Close(err));
    EXPECT_EQ(stream.Size(), -1);
    EXPECT_EQ(stream.Tell(), -1);
}

TEST_F(StreamsTempDir, GetFileSizeFindsNamedFilesAndReadsBackslashesAsSeparators) {
    mkdir(path("sub").c_str(), 0755);
    writeFile(path("sub/f.txt"), "12345");
    PFileStream stream;
    EXPECT_EQ(stream.GetFileSize(path("sub/f.txt").c_str()), 5);
    // On POSIX systems a backslash is an ordinary character in a name. Without conversion the
    // system would look for one file called "...\sub\f.txt" and the result would be -1.
    EXPECT_EQ(stream.GetFileSize((dir_ + "\\sub\\f.txt").c_str()), 5);
    EXPECT_EQ(stream.GetFileSize(path("sub/none.txt").c_str()), -1);
    ErrorChain err;
    EXPECT_FALSE(stream.OpenFile(err, (dir_ + "\\sub\\f.txt").c_str(), GenericRead, ShareRead, 0));
}

TEST(Streams, PascalStringsRoundTripWithTheirLengthPrefix) {
    PBufStream out(64);
    ErrorChain err;
    int written = 0;
    ASSERT_FALSE(out.WritePascalStr(err, "", 0, &written));
    EXPECT_EQ(written, 2);
    ASSERT_FALSE(out.WritePascalStr(err, "hello", 5, &written));
    EXPECT_EQ(written, 7);
    EXPECT_EQ(out.Tell(), 9);
    // The prefix is two bytes with the low byte first and does not count itself. An empty text
    // therefore takes 2 bytes and "hello" 2 + 5 = 7, which puts the position at 9.
    const unsigned char expected[] = {0, 0, 5, 0, 'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(std::memcmp(out.Buffer(), expected, sizeof expected), 0);

    ASSERT_FALSE(out.Seek(err, 0));
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // Goes in as the capacity of the buffer and comes back as the length of the text, so it has to
    // be set again before each read.
    uint16_t length = sizeof buffer;
    int got = 0;
    ASSERT_FALSE(out.ReadPascalStr(err, buffer, &length, &got));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(got, 2);
    length = sizeof buffer;
    ASSERT_FALSE(out.ReadPascalStr(err, buffer, &length, &got));
    EXPECT_EQ(length, 5);
    EXPECT_EQ(got, 7);
    EXPECT_EQ(std::string(buffer, 6), "hellox");  // no terminator added
}

TEST(Streams, PascalStringReadsNeverPassTheCallersCapacity) {
    // A stored length of 10 against a 4-byte buffer.
    unsigned char data[] = {10, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    PBufStream in;
    in.SetBuffer(data, sizeof data);
    char buffer[6] = {'#', '#', '#', '#', '#', '#'};
    // The stated capacity is smaller than the real array, so the last two '#' would reveal a write
    // beyond it.
    uint16_t length = 4;
    int got = 0;
    ErrorChain err;
    in.ReadPascalStr(err, buffer, &length, &got);
    EXPECT_EQ(err.code(), -1);
    EXPECT_EQ(textOf(err), "Buffer length = 4 too short for 10 characters");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(std::string(buffer, 6), "######");
    EXPECT_EQ(in.Tell(), 2);  // nothing of the text consumed
}

TEST(Streams, PascalStringWithTerminatorFitsOnlyBelowTheCapacity) {
    struct Case {
        // This variant adds a terminator, which needs a byte of its own: 4 characters fill the
        // capacity of 5 exactly, 5 characters would need 6 and are refused before anything is
        // written.
        uint16_t stored;
        bool fits;
    } cases[] = {{4, true}, {5, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::vector<unsigned char> data = {uint8_t(c.stored), 0};
        for (int i = 0; i < c.stored; ++i) data.push_back(uint8_t('a' + i));
        PBufStream in;
        in.SetBuffer(data.data(), int(data.size()));
        char buffer[5];
        std::memset(buffer, '#', sizeof buffer);
        uint16_t capacity = 5;
        int got = 0;
        ErrorChain err;
        in.ReadPascalStr1(err, buffer, &capacity, &got);
        if (c.fits) {
            ASSERT_FALSE(err);
            EXPECT_EQ(capacity, c.stored);
            // Takes the first stored characters of "abcd"; the rows that fit hold at most 4, so
            // the literal is long enough.
            EXPECT_EQ(std::string(buffer), std::string("abcd", c.stored));
        } else {
            EXPECT_EQ(textOf(err), "Buffer length = 5 too short for 5 characters");
            EXPECT_EQ(originOf(err), "PStream::ReadPascalStr1");
            EXPECT_EQ(std::string(buffer, 5), "#####");
        }
    }
}

TEST(Streams, ShortPascalStringReadNeverShowsStaleBytes) {
    // Stored length 6, but only 3 bytes follow.
    unsigned char data[] = {6, 0, 'a', 'b', 'c'};
    char buffer[16];
    std::memset(buffer, 'Z', sizeof buffer);
    PBufStream in;
    in.SetBuffer(data, sizeof data);
    uint16_t capacity = sizeof buffer;
    int got = 0;
    ErrorChain err;
    in.ReadPascalStr1(err, buffer, &capacity, &got);
    EXPECT_EQ(err.code(), -1);
    EXPECT_EQ(textOf(err), "Expected 6 bytes, got 3");
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(capacity, 3);
    // Counts the prefix too: 2 + 3 = 5. The capacity reports just the 3 characters that arrived,
    // and the terminator goes right behind them, so none of the 'Z' filling shows.
    EXPECT_EQ(got, 5);

    // A stream that ends inside the length prefix.
    unsigned char half[] = {6};
    PBufStream truncated;
    truncated.SetBuffer(half, sizeof half);
    uint16_t length = sizeof buffer;
    truncated.ReadPascalStr(err, buffer, &length, &got);
    EXPECT_EQ(textOf(err), "expected 2 bytes, got 1");
    EXPECT_EQ(originOf(err), "PStream::ReadPascalStr");
}

TEST(Streams, MemoryStreamStaysWithinItsBuffer) {
    char data[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    PBufStream stream;
    // The stream works on the caller's array and makes no copy; the check on data further down
    // relies on that, and the array has to outlive the stream's use.
    stream.SetBuffer(data, sizeof data);
    ErrorChain err;
    ASSERT_FALSE(stream.Open(err));
    EXPECT_EQ(stream.OpenCount(), 1);
    ASSERT_FALSE(stream.Seek(err, 8));
    char out[5];
    int got = -1;
    ASSERT_FALSE(stream.Read(err, out, 5, &got));
    EXPECT_EQ(got, 2);
    EXPECT_EQ(std::string(out, 2), "89");
    ASSERT_FALSE(stream.Read(err, out, 5, &got));
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(stream.IsEOF());
    // The position just behind the last byte is valid, as it is where reading ends; 11 and -1 are
    // the nearest ones that are not.
    EXPECT_FALSE(stream.Seek(err, 10));
    for (int64_t bad : {int64_t(11), int64_t(-1)}) {
        stream.Seek(err, bad);
        EXPECT_EQ(err.code(), -1);
        EXPECT_EQ(textOf(err), "Seek position=" + std::to_string(bad) + ", buffer size=10");
        EXPECT_EQ(originOf(err), "PBufStream::Seek");
    }
    // Writes are cut at the end; the terminator of a text is not written.
    ASSERT_FALSE(stream.SeekEnd(err, 3));
    // Here the argument is a distance back from the end and positive, 10 - 3 = 7, whereas the file
    // stream above is given a negative offset for the same move.
    EXPECT_EQ(stream.Tell(), 7);
    int written = 0;
    ASSERT_FALSE(stream.Write(err, "abcdef", 6, &written));
    EXPECT_EQ(written, 3);
    EXPECT_EQ(std::string(data, 10), "0123456abc");
    // The position is already at the end, so nothing fits, and the exact write reports as an error
    // what Write would return as a count of 0.
    stream.WriteBuffer(err, "xy");
    EXPECT_EQ(textOf(err), "0 of 2 bytes written");
    EXPECT_EQ(originOf(err), "PStream::WriteBuffer");
    stream.SeekEnd(err, 11);
    EXPECT_EQ(originOf(err), "PBufStream::SeekEnd");
    // A relative move far past either end fails and leaves the position.
    ASSERT_FALSE(stream.Seek(err, 7));
    // From 7, INT64_MAX would overflow the sum, so the range has to be checked without trusting a
    // wrapped result. The small moves miss by one: 7 + 4 = 11 is past the size of 10, and 7 - 8 =
    // -1 is before the start. The origin is Seek because the relative move reports through it.
    for (int64_t delta : {INT64_MAX, INT64_MIN, int64_t(4), int64_t(-8)}) {
        stream.SeekOff(err, delta);
        EXPECT_EQ(originOf(err), "PBufStream::Seek") << delta;
        EXPECT_EQ(stream.Tell(), 7) << delta;
    }
    ASSERT_FALSE(stream.SeekOff(err, -7));
    EXPECT_EQ(stream.Tell(), 0);
    // A memory stream cannot be shortened; the answer comes from the base class, as the origin
    // shows.
    stream.Truncate(err);
    EXPECT_EQ(textOf(err), "Not implemented");
    EXPECT_EQ(originOf(err), "PStream::Truncate");
    ASSERT_FALSE(stream.Close(err));
    EXPECT_EQ(stream.OpenCount(), 0);
}

// A source that serves a fixed number of bytes and records every request.
class CountingSource : public PBufStream {
public:
    explicit CountingSource(int64_t size) : PBufStream(size) {
        // Filled directly through the buffer, not with Write, so the position stays at 0 for the
        // copy. As 7 and 256 share no factor, any 256 neighbouring bytes all differ, which makes
        // shifted data visible.
        for (int64_t i = 0; i < size; ++i) const_cast<char*>(Buffer())[i] = char(i * 7);
    }
    ErrorChain& Read(ErrorChain& err, void* buffer, int n, int* got) override {
        // Records the size asked for, before the read, not the size delivered.
        requests.push_back(n);
        return PBufStream::Read(err, buffer, n, got);
    }
    std::vector<int> requests;
};

TEST(Streams, CopyStreamDataMovesChunksAndStopsAtTheSourcesEnd) {
    struct Case {
        int64_t sourceSize;
        int64_t count;
        // 0 selects the default of 32768: three full chunks make 98304, and the last request is
        // cut to the remaining 1696. With a source of 50000 the second read brings 17232 bytes,
        // and that short read ends the copy without a third request. A count of 0 asks for
        // nothing.
        int chunk;
        std::vector<int> requests;
        int64_t moved;
    } cases[] = {
        {100000, 100000, 0, {32768, 32768, 32768, 1696}, 100000},
        {50000, 100000, 0, {32768, 32768}, 50000},
        {200, 150, 64, {64, 64, 22}, 150},  // never reads past the count
        {10, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceSize);
        CountingSource source(c.sourceSize);
        PBufStream destination(200000);
        ErrorChain err;
        // Starting at -1 shows that both totals are set even when nothing is moved.
        int64_t read = -1, written = -1;
        ASSERT_FALSE(copyStreamData(err, &destination, &source, c.count, &read, &written, c.chunk));
        EXPECT_EQ(source.requests, c.requests);
        EXPECT_EQ(read, c.moved);
        EXPECT_EQ(written, c.moved);
        EXPECT_EQ(source.Tell(), c.moved);
        EXPECT_EQ(std::memcmp(destination.Buffer(), source.Buffer(), size_t(c.moved)), 0);
    }
}

TEST(Streams, CopyStreamDataReportsADestinationThatTakesLess) {
    CountingSource source(5000);
    PBufStream destination(3000);
    ErrorChain err;
    int64_t read = 0, written = 0;
    // Two chunks of 1024 leave 952 bytes of room in 3000, so the third write falls short. By then
    // 3 x 1024 = 3072 bytes have been read: the source stands 72 bytes ahead of what was written,
    // and a caller that wants to resume has to allow for that.
    copyStreamData(err, &destination, &source, 5000, &read, &written, 1024);
    EXPECT_EQ(err.code(), -1);
    EXPECT_EQ(textOf(err), "952 of 1024 bytes written");
    EXPECT_EQ(read, 3072);
    EXPECT_EQ(written, 3000);
}

}  // namespace
