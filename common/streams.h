// Byte streams: the abstract PStream, a file stream and a memory stream.
//
// Every operation that can fail takes the ErrorChain out-parameter first,
// leaves it null on success and returns it. The base class builds the exact
// reads and the length-prefixed strings from the concrete streams' Read and
// Write. A short transfer is no error at the level of Read and Write; the
// exact operations built on them turn one into an error and never hand back
// bytes that were not read.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "platform/files.h"

class PStream {
public:
    PStream() noexcept = default;
    PStream(const PStream&) = delete;
    PStream& operator=(const PStream&) = delete;
    virtual ~PStream();

    virtual ErrorChain& Open(ErrorChain& err) = 0;
    virtual ErrorChain& Close(ErrorChain& err) = 0;
    virtual ErrorChain& Flush(ErrorChain& err) = 0;
    // Writes n bytes; *written is the count actually written.
    virtual ErrorChain& Write(ErrorChain& err, const void* data, int n, int* written) = 0;
    // Writes a NUL-terminated text without its terminator; a short write is
    // an error.
    virtual ErrorChain& WriteBuffer(ErrorChain& err, const char* text) = 0;
    // A 16-bit little-endian length, then `length` bytes of text. *written
    // counts both.
    virtual ErrorChain& WritePascalStr(ErrorChain& err, const char* text, uint16_t length, int* written);
    // Reads up to n bytes; *got is the count read (0 at the end).
    virtual ErrorChain& Read(ErrorChain& err, void* buffer, int n, int* got) = 0;
    // Reads exactly n bytes, else an error.
    virtual ErrorChain& ReadBuffer(ErrorChain& err, void* buffer, int n);
    // Reads a length-prefixed string without adding a terminator. On entry
    // *length is the buffer's capacity in bytes; a longer stored string is
    // an error and nothing of it is read. On return *length is the number of
    // text bytes placed in the buffer and *got the bytes consumed.
    virtual ErrorChain& ReadPascalStr(ErrorChain& err, char* buffer, uint16_t* length, int* got);
    // The same into a buffer of *capacity bytes, NUL-terminated: the stored
    // length must be below the capacity. On return *capacity is the length.
    virtual ErrorChain& ReadPascalStr1(ErrorChain& err, char* buffer, uint16_t* capacity, int* got);
    virtual ErrorChain& Seek(ErrorChain& err, int64_t position) = 0;
    virtual ErrorChain& SeekOff(ErrorChain& err, int64_t delta) = 0;
    virtual ErrorChain& SeekEnd(ErrorChain& err, int64_t delta) = 0;
    // -1 on failure.
    virtual int64_t Size() = 0;
    // Cuts the stream at the current position; the base cannot.
    virtual ErrorChain& Truncate(ErrorChain& err);
    // -1 on failure.
    virtual int64_t Tell() = 0;
    virtual bool IsEOF() = 0;
    virtual int OpenCount() = 0;

    // Exactly two bytes (a little-endian 16-bit value).
    ErrorChain& ReadWord(ErrorChain& err, uint16_t* value, int* got);
    ErrorChain& WriteWord(ErrorChain& err, uint16_t value, int* written);

protected:
    // Reads until n bytes or the end; *got is what arrived.
    ErrorChain& readExact(ErrorChain& err, void* buffer, int n, int* got);

    int openCount = 0;
};

// A stream over a file. Names are UTF-8. Flags: the low two bits choose the
// disposition (see Open and Create), 0x10 asks for a new file, 4 hints
// sequential reading, 8 writes through to the disk.
class PFileStream : public PStream {
public:
    enum Flags : int {
        AppendOrOpenExisting = 1,
        OpenAlwaysOrCreate = 2,
        CreateAlways = 3,
        SequentialScan = 4,
        WriteThrough = 8,
        CreateNew = 0x10,
        // A link in the last component is not followed (the open fails).
        NoFollow = 0x20,
        // Every write goes to the end of the file (append mode).
        Append = 0x40,
    };

    PFileStream() noexcept = default;
    ~PFileStream() override;

    // Opens the stored name with the stored access, share and flags:
    // low bits 0 and 1 open an existing file, 2 opens or creates, 3 creates
    // or empties; 0x10 creates a new file and fails when it exists.
    ErrorChain& Open(ErrorChain& err) override;
    ErrorChain& Close(ErrorChain& err) override;
    ErrorChain& Flush(ErrorChain& err) override;
    ErrorChain& Write(ErrorChain& err, const void* data, int n, int* written) override;
    ErrorChain& WriteBuffer(ErrorChain& err, const char* text) override;
    ErrorChain& Read(ErrorChain& err, void* buffer, int n, int* got) override;
    ErrorChain& Seek(ErrorChain& err, int64_t position) override;
    ErrorChain& SeekOff(ErrorChain& err, int64_t delta) override;
    // Signed distance from the end.
    ErrorChain& SeekEnd(ErrorChain& err, int64_t delta) override;
    int64_t Size() override;
    ErrorChain& Truncate(ErrorChain& err) override;
    int64_t Tell() override;
    bool IsEOF() override;
    int OpenCount() override;

    // SetFile, then Open.
    virtual ErrorChain& OpenFile(ErrorChain& err, const char* name, uint32_t access, uint32_t share, int flags);
    // Size of a named file (not this stream's); -1 when it is not found.
    virtual int64_t GetFileSize(const char* name);
    // Stores a copy of the name and the three values. Always succeeds.
    virtual ErrorChain& SetFile(ErrorChain& err, const char* name, uint32_t access, uint32_t share, int flags);
    // Creates or opens for reading and writing: low bits 1 open or create and
    // append, any other value empties or creates; 0x10 needs a new file. A
    // non-null name replaces the stored one; the stored access, share and
    // flags stay as they were.
    virtual ErrorChain& Create(ErrorChain& err, const char* name, int flags);
    // The same, giving a file it creates the permission bits `mode` (less
    // the umask); the plain form uses 0644. With CreateNew | NoFollow this
    // is the exclusive creation that files in shared folders need.
    ErrorChain& Create(ErrorChain& err, const char* name, int flags, unsigned mode);

    // Takes over a handle the caller opened for reading (for a file that
    // was checked on that very handle); the stream closes it. `fileName`
    // is only kept for messages. The stream must be closed.
    ErrorChain& Adopt(ErrorChain& err, platform::FileHandle opened, const char* fileName);

    const char* FileName() const noexcept { return name; }
    // The open file's handle (kInvalidFile when closed), for asking the
    // platform about the file that is open rather than about its name.
    platform::FileHandle Handle() const noexcept { return handle; }

private:
    ErrorChain& openWith(ErrorChain& err, const char* origin, uint32_t access, uint32_t share, int disposition,
                         int openFlags, unsigned mode = 0644);
    ErrorChain& seekFrom(ErrorChain& err, const char* origin, int64_t distance, platform::SeekOrigin from);

    char* name = nullptr;
    uint32_t access = platform::file::GenericRead | platform::file::GenericWrite;
    uint32_t share = platform::file::ShareRead;
    int flags = 2;
    platform::FileHandle handle = platform::kInvalidFile;
};

// A stream over a memory buffer of fixed size: reads and writes stop at the
// end of the buffer, it never grows.
class PBufStream : public PStream {
public:
    PBufStream() noexcept = default;
    // An owned, zero-filled buffer of `size` bytes (empty when it cannot be
    // allocated).
    explicit PBufStream(int64_t size) noexcept;
    ~PBufStream() override;

    // Rewinds and counts an open.
    ErrorChain& Open(ErrorChain& err) override;
    ErrorChain& Close(ErrorChain& err) override;
    ErrorChain& Flush(ErrorChain& err) override;
    ErrorChain& Write(ErrorChain& err, const void* data, int n, int* written) override;
    ErrorChain& WriteBuffer(ErrorChain& err, const char* text) override;
    ErrorChain& Read(ErrorChain& err, void* buffer, int n, int* got) override;
    // Requires 0 <= position <= size.
    ErrorChain& Seek(ErrorChain& err, int64_t position) override;
    ErrorChain& SeekOff(ErrorChain& err, int64_t delta) override;
    // delta (0..size) counted back from the end: the position becomes
    // size - delta.
    ErrorChain& SeekEnd(ErrorChain& err, int64_t delta) override;
    int64_t Size() override { return size; }
    int64_t Tell() override { return position; }
    bool IsEOF() override { return position >= size; }
    int OpenCount() override { return openCount; }

    // Attaches the caller's bytes (which stay the caller's); a buffer the
    // stream owned is freed. The position is left as it was.
    void SetBuffer(void* data, int dataSize) noexcept;
    const char* Buffer() const noexcept { return buffer; }

private:
    int64_t position = 0;
    char* buffer = nullptr;
    int64_t size = 0;
    bool ownsBuffer = true;
};

// Moves up to `count` bytes from `source` to `destination` in chunks of
// `chunk` bytes (32768 when not positive, at most 32 MiB). Stops at the end
// of the source. A destination that takes fewer bytes than offered is an
// error. The totals (may be null) say what was read and written.
ErrorChain& copyStreamData(ErrorChain& err, PStream* destination, PStream* source, int64_t count,
                           int64_t* totalRead, int64_t* totalWritten, int chunk);
