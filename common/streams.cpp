/*
 * Implements byte streams over a file and over a block of memory, with helpers that work on either
 * through its Read and Write. Methods report through the ErrorChain passed in and return the same
 * reference, so a call can stand directly in an if; byte counts go to out parameters. A short read
 * or write is not an error in Read and Write themselves; ReadBuffer, WriteBuffer and the Pascal
 * string readers turn it into one. A file stream needs its name set before Open, while a buffer
 * stream works within a fixed size. copyStreamData joins two streams through a temporary buffer.
 */
#include "common/streams.h"

#include <cstdlib>
#include <cstring>

#include "common/memory.h"

namespace {

// The message is passed as an argument of "%s", so a percent sign in the system's text is not
// taken for a format.
ErrorChain& systemError(ErrorChain& err, const char* origin, platform::ErrorCode code) {
    RefString text = win32ErrorText(code);
    return newError(err, origin, int32_t(code), "%s", text.c_str());
}

char* copyName(const char* name) {
    size_t n = std::strlen(name) + 1;
    char* copy = static_cast<char*>(memAlloc(n));
    if (copy) std::memcpy(copy, name, n);
    return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// PStream

PStream::~PStream() = default;

ErrorChain& PStream::Truncate(ErrorChain& err) {
    return newError(err, "PStream::Truncate", -1, "Not implemented");
}

// The low byte comes first: 34 12 gives 0x1234. The bytes start as zero, so a short read still
// yields a defined value (34 alone gives 0x0034), and *got tells that it was incomplete.
ErrorChain& PStream::ReadWord(ErrorChain& err, uint16_t* value, int* got) {
    unsigned char bytes[2] = {0, 0};
    Read(err, bytes, 2, got);
    *value = uint16_t(bytes[0] | (bytes[1] << 8));
    return err;
}

ErrorChain& PStream::WriteWord(ErrorChain& err, uint16_t value, int* written) {
    unsigned char bytes[2] = {uint8_t(value & 0xFF), uint8_t(value >> 8)};
    return Write(err, bytes, 2, written);
}

// Collects n bytes over as many reads as it takes. Reaching the end of the stream is not an error
// here: *got stays below n and the callers decide. A zero or negative n reads nothing.
ErrorChain& PStream::readExact(ErrorChain& err, void* buffer, int n, int* got) {
    ErrorChain::release(err);
    *got = 0;
    char* p = static_cast<char*>(buffer);
    // A stream may hand out fewer bytes than asked before its end; keep
    // asking until a read brings nothing.
    while (*got < n) {
        int part = 0;
        Read(err, p + *got, n - *got, &part);
        // Counted before the error check, so bytes delivered along with an error are included in
        // *got.
        if (part > 0) *got += part;
        if (err || part <= 0) break;
    }
    return err;
}

ErrorChain& PStream::ReadBuffer(ErrorChain& err, void* buffer, int n) {
    int got = 0;
    if (readExact(err, buffer, n, &got)) return err;
    if (got != n) newError(err, "PStream::ReadBuffer", -1, "Expected %i bytes, got %i", n, got);
    return err;
}

// Stores a 16-bit length and then the characters without a terminator: "abc" becomes 03 00 61 62
// 63 and *written is 5. When Write takes only part of the characters without an error, this shows
// only as *written below length + 2.
ErrorChain& PStream::WritePascalStr(ErrorChain& err, const char* text, uint16_t length, int* written) {
    *written = 0;
    if (WriteWord(err, length, written)) return err;
    if (*written < 2) return newError(err, "PStream::WritePascalStr", -1, "%i of %i bytes written", *written, 2);
    if (length == 0) return err;
    // Write sets *written anew, so the two length bytes are added back afterwards.
    Write(err, text, length, written);
    *written += 2;
    return err;
}

// *length carries the buffer's capacity in and the number of characters out; no terminator is
// added. When the text is too long, its length word has already been consumed, so the stream
// stands at the first character, *got is 2 and *length is 0.
ErrorChain& PStream::ReadPascalStr(ErrorChain& err, char* buffer, uint16_t* length, int* got) {
    const uint16_t capacity = *length;
    *length = 0;
    *got = 0;
    uint16_t stored = 0;
    if (ReadWord(err, &stored, got)) return err;
    if (*got != 2) return newError(err, "PStream::ReadPascalStr", -1, "expected %i bytes, got %i", 2, *got);
    if (stored == 0) return err;
    if (stored > capacity) {
        return newError(err, "PStream::ReadPascalStr", -1, "Buffer length = %i too short for %i characters",
                        int(capacity), int(stored));
    }
    int textGot = 0;
    readExact(err, buffer, stored, &textGot);
    if (!err && textGot != stored) {
        newError(err, "PStream::ReadBuffer", -1, "Expected %i bytes, got %i", int(stored), textGot);
    }
    *got = 2 + textGot;
    *length = uint16_t(textGot);
    return err;
}

// Works like ReadPascalStr but leaves a terminated string, so a capacity of 10 takes at most 9
// characters. When the length cannot be read or the text does not fit, *capacity keeps its input
// value and the buffer is not touched.
ErrorChain& PStream::ReadPascalStr1(ErrorChain& err, char* buffer, uint16_t* capacity, int* got) {
    const int room = *capacity;
    *got = 0;
    uint16_t stored = 0;
    if (ReadWord(err, &stored, got)) return err;
    if (*got != 2) return newError(err, "PStream::ReadPascalStr1", -1, "expected %i bytes, got %i", 2, *got);
    if (stored == 0) {
        *capacity = 0;
        if (room > 0) buffer[0] = '\0';
        return err;
    }
    // Computed as int, so a capacity of 0 gives -1 and rejects the text instead of wrapping
    // around. The bound also keeps the terminator written below inside the buffer.
    if (int(stored) > room - 1) {
        return newError(err, "PStream::ReadPascalStr1", -1, "Buffer length = %i too short for %i characters", room,
                        int(stored));
    }
    int textGot = 0;
    readExact(err, buffer, stored, &textGot);
    if (!err && textGot != stored) {
        newError(err, "PStream::ReadBuffer", -1, "Expected %i bytes, got %i", int(stored), textGot);
    }
    // Terminated after what actually arrived, so a short read never shows
    // stale bytes as text.
    buffer[textGot] = '\0';
    *got = 2 + textGot;
    *capacity = uint16_t(textGot);
    return err;
}

// ---------------------------------------------------------------------------
// PFileStream

PFileStream::~PFileStream() {
    // The handle was never written through: a failed close loses nothing.
    if (handle != platform::kInvalidFile) (void)platform::closeFile(handle);
    freeOwned(name);
}

ErrorChain& PFileStream::openWith(ErrorChain& err, const char* origin, uint32_t desired, uint32_t shareMode,
                                  int disposition, int openFlags, unsigned mode) {
    uint32_t extra = 0;
    if (openFlags & NoFollow) extra |= platform::file::FlagNoFollow;
    if (openFlags & Append) extra |= platform::file::FlagAppend;
    if (openFlags & SequentialScan) extra |= platform::file::FlagSequentialScan;
    if (openFlags & WriteThrough) extra |= platform::file::FlagWriteThrough;
    platform::FileHandle opened = platform::kInvalidFile;
    platform::ErrorCode code = platform::openFile(name, desired, shareMode, disposition, extra, mode, &opened);
    if (code != platform::err::Success) {
        handle = platform::kInvalidFile;
        return systemError(err, origin, code);
    }
    handle = opened;
    ++openCount;
    return err;
}

ErrorChain& PFileStream::Open(ErrorChain& err) {
    ErrorChain::release(err);
    if (!name || !*name) return newError(err, "PFileStream::Open", -1, "Empty file name");
    int disposition;
    // CreateNew outranks the two low bits. Without it, 2 opens the file or creates it, 3 starts it
    // empty, and 0 or 1 demands an existing file.
    if (flags & CreateNew) {
        disposition = platform::file::CreateNew;
    } else {
        switch (flags & 3) {
        case 2: disposition = platform::file::OpenAlways; break;
        case 3: disposition = platform::file::CreateAlways; break;
        default: disposition = platform::file::OpenExisting; break;
        }
    }
    return openWith(err, "PFileStream::Open", access, share, disposition, flags);
}

ErrorChain& PFileStream::Create(ErrorChain& err, const char* newName, int createFlags) {
    return Create(err, newName, createFlags, 0644);
}

// A null newName reuses the current name. The fields access, share and flags are left alone, so a
// later Open goes by them and not by createFlags.
ErrorChain& PFileStream::Create(ErrorChain& err, const char* newName, int createFlags, unsigned mode) {
    ErrorChain::release(err);
    if (newName) {
        // Copied before the old name is freed, so a failed allocation keeps the old name, and
        // newName may even point to it.
        char* copy = copyName(newName);
        if (!copy) return newError(err, "PFileStream::Create", -1, "Out of memory");
        freeOwned(name);
        name = copy;
    }
    if (!name || !*name) return newError(err, "PFileStream::Create", -1, "Empty file name");
    bool append = false;
    int disposition = platform::file::CreateAlways;
    if (createFlags & CreateNew) {
        // Low bits equal to 1 keep the content of an existing file and continue at its end; any
        // other value of them starts with an empty file.
        disposition = platform::file::CreateNew;
    } else if ((createFlags & 3) == 1) {
        disposition = platform::file::OpenAlways;
        append = true;
    }
    if (openWith(err, "PFileStream::Create", platform::file::GenericRead | platform::file::GenericWrite,
                 platform::file::ShareRead, disposition, createFlags, mode)) {
        return err;
    }
    // A stream that could not seek to its end appends at the offset its first write reports.
    if (append) (void)platform::seekFile(handle, 0, platform::SeekOrigin::End, nullptr);
    return err;
}

// Takes over a handle that is already open. Ownership passes only on success: each error returns
// before handle is set, so the caller must then still close its own.
ErrorChain& PFileStream::Adopt(ErrorChain& err, platform::FileHandle opened, const char* fileName) {
    ErrorChain::release(err);
    if (handle != platform::kInvalidFile) return newError(err, "PFileStream::Adopt", -1, "The stream is open");
    if (opened == platform::kInvalidFile) return newError(err, "PFileStream::Adopt", -1, "No handle");
    if (SetFile(err, fileName, platform::file::GenericRead, platform::file::ShareRead, 0)) return err;
    handle = opened;
    ++openCount;
    return err;
}

ErrorChain& PFileStream::Close(ErrorChain& err) {
    ErrorChain::release(err);
    platform::ErrorCode code = platform::closeFile(handle);
    // Dropped whatever closeFile reported, so the destructor does not close the same handle again.
    handle = platform::kInvalidFile;
    if (code != platform::err::Success) return systemError(err, "PFileStream::Close", code);
    --openCount;
    return err;
}

ErrorChain& PFileStream::Flush(ErrorChain& err) {
    ErrorChain::release(err);
    platform::ErrorCode code = platform::flushFile(handle);
    if (code != platform::err::Success) systemError(err, "PFileStream::Flush", code);
    return err;
}

ErrorChain& PFileStream::Write(ErrorChain& err, const void* data, int n, int* written) {
    ErrorChain::release(err);
    *written = 0;
    // A negative count would turn into a huge size_t in the call below.
    if (n < 0) return newError(err, "PFileStream::Write", -1, "Invalid byte count %i", n);
    size_t put = 0;
    // The count goes to *written before the code is checked, so a failed write still passes on
    // what writeFile reported.
    platform::ErrorCode code = platform::writeFile(handle, data, size_t(n), &put);
    *written = int(put);
    if (code != platform::err::Success) systemError(err, "PFileStream::Write", code);
    return err;
}

ErrorChain& PFileStream::WriteBuffer(ErrorChain& err, const char* text) {
    int n = int(std::strlen(text));
    int written = 0;
    if (Write(err, text, n, &written)) return err;
    if (written != n) newError(err, "PStream::WriteBuffer", -1, "%i of %i bytes written", written, n);
    return err;
}

ErrorChain& PFileStream::Read(ErrorChain& err, void* buffer, int n, int* got) {
    ErrorChain::release(err);
    *got = 0;
    if (n < 0) return newError(err, "PFileStream::Read", -1, "Invalid byte count %i", n);
    size_t count = 0;
    platform::ErrorCode code = platform::readFile(handle, buffer, size_t(n), &count);
    *got = int(count);
    if (code != platform::err::Success) systemError(err, "PFileStream::Read", code);
    return err;
}

ErrorChain& PFileStream::seekFrom(ErrorChain& err, const char* origin, int64_t distance, platform::SeekOrigin from) {
    ErrorChain::release(err);
    platform::ErrorCode code = platform::seekFile(handle, distance, from, nullptr);
    if (code != platform::err::Success) systemError(err, origin, code);
    return err;
}

ErrorChain& PFileStream::Seek(ErrorChain& err, int64_t position) {
    return seekFrom(err, "PFileStream::Seek", position, platform::SeekOrigin::Begin);
}

ErrorChain& PFileStream::SeekOff(ErrorChain& err, int64_t delta) {
    return seekFrom(err, "PFileStream::SeekOff", delta, platform::SeekOrigin::Current);
}

ErrorChain& PFileStream::SeekEnd(ErrorChain& err, int64_t delta) {
    return seekFrom(err, "PFileStream::SeekEnd", delta, platform::SeekOrigin::End);
}

int64_t PFileStream::Size() {
    int64_t size = -1;
    if (platform::fileSize(handle, &size) != platform::err::Success) return -1;
    return size;
}

ErrorChain& PFileStream::Truncate(ErrorChain& err) {
    ErrorChain::release(err);
    platform::ErrorCode code = platform::truncateFile(handle);
    if (code != platform::err::Success) systemError(err, "PFileStream::Truncate", code);
    return err;
}

int64_t PFileStream::Tell() {
    int64_t position = -1;
    // A move by 0 from the current position changes nothing and only serves to have the position
    // reported.
    if (platform::seekFile(handle, 0, platform::SeekOrigin::Current, &position) != platform::err::Success) return -1;
    return position;
}

// When the size cannot be determined, Size gives -1 and the comparison holds for any position, so
// a loop that runs until the end stops.
bool PFileStream::IsEOF() {
    int64_t here = Tell();
    int64_t size = Size();
    return here >= size;
}

int PFileStream::OpenCount() {
    return openCount;
}

ErrorChain& PFileStream::OpenFile(ErrorChain& err, const char* newName, uint32_t desired, uint32_t shareMode,
                                  int openFlags) {
    if (SetFile(err, newName, desired, shareMode, openFlags)) return err;
    return Open(err);
}

int64_t PFileStream::GetFileSize(const char* path) {
    int64_t size = -1;
    if (platform::pathFileSize(path, &size) != platform::err::Success) return -1;
    return size;
}

// Only records what the next Open will use; a handle already open is not touched. A null newName
// clears the name, after which Open fails with "Empty file name". The copy is made first, so
// running out of memory changes no field.
ErrorChain& PFileStream::SetFile(ErrorChain& err, const char* newName, uint32_t desired, uint32_t shareMode,
                                 int openFlags) {
    ErrorChain::release(err);
    char* copy = nullptr;
    if (newName) {
        copy = copyName(newName);
        if (!copy) return newError(err, "PFileStream::SetFile", -1, "Out of memory");
    }
    freeOwned(name);
    name = copy;
    access = desired;
    share = shareMode;
    flags = openFlags;
    return err;
}

// ---------------------------------------------------------------------------
// PBufStream

PBufStream::PBufStream(int64_t bufferSize) noexcept {
    if (bufferSize > 0) {
        buffer = static_cast<char*>(memAlloc(size_t(bufferSize)));
        if (buffer) {
            std::memset(buffer, 0, size_t(bufferSize));
            // Set only once the memory exists, so size does not promise bytes that are not there.
            size = bufferSize;
        }
    }
}

PBufStream::~PBufStream() {
    if (ownsBuffer) freeOwned(buffer);
}

// Borrows the memory: it is neither copied nor freed here, so it must outlive its use by the
// stream. The position stays as it was; Open puts it at 0.
void PBufStream::SetBuffer(void* data, int dataSize) noexcept {
    if (ownsBuffer) freeOwned(buffer);
    buffer = static_cast<char*>(data);
    size = data && dataSize > 0 ? dataSize : 0;
    ownsBuffer = false;
}

// Rewinds without clearing the content, so data written before can be read back after another
// Open.
ErrorChain& PBufStream::Open(ErrorChain& err) {
    ErrorChain::release(err);
    position = 0;
    ++openCount;
    return err;
}

ErrorChain& PBufStream::Close(ErrorChain& err) {
    ErrorChain::release(err);
    if (openCount > 0) --openCount;
    return err;
}

ErrorChain& PBufStream::Flush(ErrorChain& err) {
    return ErrorChain::release(err), err;
}

ErrorChain& PBufStream::Write(ErrorChain& err, const void* data, int n, int* written) {
    ErrorChain::release(err);
    *written = 0;
    // The buffer does not grow. With size 100 and position 90, writing 25 bytes stores 10, sets
    // *written to 10 and leaves err clear; WriteBuffer turns such a shortfall into an error. A
    // negative n stores nothing.
    int64_t room = size - position;
    int64_t count = n < room ? n : room;
    if (count > 0) {
        std::memcpy(buffer + position, data, size_t(count));
        position += count;
        *written = int(count);
    }
    return err;
}

ErrorChain& PBufStream::WriteBuffer(ErrorChain& err, const char* text) {
    int n = int(std::strlen(text));
    int written = 0;
    if (Write(err, text, n, &written)) return err;
    if (written != n) newError(err, "PStream::WriteBuffer", -1, "%i of %i bytes written", written, n);
    return err;
}

ErrorChain& PBufStream::Read(ErrorChain& err, void* out, int n, int* got) {
    ErrorChain::release(err);
    *got = 0;
    if (IsEOF()) return err;
    int64_t left = size - position;
    int64_t count = n < left ? n : left;
    if (count > 0) {
        std::memcpy(out, buffer + position, size_t(count));
        position += count;
        *got = int(count);
    }
    return err;
}

ErrorChain& PBufStream::Seek(ErrorChain& err, int64_t target) {
    ErrorChain::release(err);
    // A target equal to size is allowed: it is the end, where a read brings nothing. A rejected
    // target leaves the position unchanged.
    if (target < 0 || target > size) {
        return newError(err, "PBufStream::Seek", -1, "Seek position=%lli, buffer size=%lli", (long long)target,
                        (long long)size);
    }
    position = target;
    return err;
}

ErrorChain& PBufStream::SeekOff(ErrorChain& err, int64_t delta) {
    // A distance that overflows the sum lies outside the buffer anyway.
    int64_t target = 0;
    if (__builtin_add_overflow(position, delta, &target)) target = delta > 0 ? INT64_MAX : INT64_MIN;
    return Seek(err, target);
}

// Here delta counts backwards from the end and must not be negative: size 100 and delta 10 give
// position 90. PFileStream::SeekEnd hands its delta to seekFile unchanged, so do not assume that
// one value suits both classes.
ErrorChain& PBufStream::SeekEnd(ErrorChain& err, int64_t delta) {
    ErrorChain::release(err);
    if (delta < 0 || delta > size) {
        return newError(err, "PBufStream::SeekEnd", -1, "Seek position=%lli, buffer size=%lli", (long long)delta,
                        (long long)size);
    }
    position = size - delta;
    return err;
}

// ---------------------------------------------------------------------------

ErrorChain& copyStreamData(ErrorChain& err, PStream* destination, PStream* source, int64_t count,
                           int64_t* totalRead, int64_t* totalWritten, int chunk) {
    ErrorChain::release(err);
    int64_t readSum = 0;
    int64_t writtenSum = 0;
    // Set before the first possible return, so callers see no stale totals. Both pointers may be
    // null.
    if (totalRead) *totalRead = 0;
    if (totalWritten) *totalWritten = 0;
    if (count <= 0) return err;
    constexpr int kDefaultChunk = 32768;
    constexpr int kMaxChunk = 32 * 1024 * 1024;
    int chunkSize = chunk > 0 ? chunk : kDefaultChunk;
    if (chunkSize > kMaxChunk) chunkSize = kMaxChunk;
    char* buffer = static_cast<char*>(memAlloc(size_t(chunkSize)));
    if (!buffer) return newError(err, "copyStreamData", 8, "Could not allocate a buffer of %i bytes", chunkSize);
    int64_t remaining = count;
    while (remaining > 0) {
        // With a count of 70000 and the default chunk, the requests are 32768, 32768 and 4464
        // bytes. remaining is narrowed to int only when it is below chunkSize, so it fits.
        int request = remaining < chunkSize ? int(remaining) : chunkSize;
        int got = 0;
        if (source->Read(err, buffer, request, &got)) break;
        readSum += got;
        int put = 0;
        if (got > 0) {
            if (destination->Write(err, buffer, got, &put)) {
                writtenSum += put;
                break;
            }
        }
        writtenSum += put;
        remaining -= put;
        if (put != got) {
            newError(err, "copyStreamData", -1, "%i of %i bytes written", put, got);
            break;
        }
        // A read shorter than requested is taken as the end of the source and sets no error. A
        // caller that needs all of count must compare the totals with it.
        if (got != request) break;
    }
    memFree(buffer);
    if (totalRead) *totalRead = readSum;
    if (totalWritten) *totalWritten = writtenSum;
    return err;
}
