// Error codes of the platform layer. They keep the numbers of the Windows
// system error codes, because callers pass them on as the codes of their
// error records and branch on them; a Windows backend returns the system's
// own codes unchanged.
//
// ErrorCode is a number a bool does not turn into, and that turns into
// nothing on its own: `return true;` or `return ok;` from a function that
// returns one does not compile (a plain integer would read as error 1, or
// turn a failure into success), and neither does `bool ok = deleteFile(p);`
// or `if (!deleteFile(p))`, which would read the result the wrong way
// round. A caller compares it (`code == err::FileNotFound`), asks
// `failed()`, or takes its number with `value()` (an error record's code,
// a switch, "%u").
//
// It is [[nodiscard]]: a write, sync, rename or store commit whose result
// nobody looks at is how a failure turns into success, so the build makes
// an ignored one an error. A place that has nothing to do with a failure
// says why beside a cast to void.
#pragma once

#include <cstdint>
#include <type_traits>

namespace platform {

class [[nodiscard]] ErrorCode {
public:
    constexpr ErrorCode() noexcept = default;
    // Any integer (the numbers below, errno-derived codes, codes read
    // back from files); never a bool.
    template <typename Integer,
              std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>, int> = 0>
    constexpr ErrorCode(Integer code) noexcept : code_(static_cast<std::uint32_t>(code)) {}
    ErrorCode(bool) = delete;

    // True for every code but success.
    constexpr bool failed() const noexcept { return code_ != 0; }
    constexpr std::uint32_t value() const noexcept { return code_; }
    // Only on request (`unsigned(code)`, `int(code)`), and never as a bool.
    template <typename Integer,
              std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>, int> = 0>
    explicit constexpr operator Integer() const noexcept {
        return static_cast<Integer>(code_);
    }

    friend constexpr bool operator==(ErrorCode, ErrorCode) noexcept = default;

private:
    std::uint32_t code_ = 0;
};

namespace err {
inline constexpr ErrorCode Success = 0;
inline constexpr ErrorCode FileNotFound = 2;
inline constexpr ErrorCode PathNotFound = 3;
inline constexpr ErrorCode TooManyOpenFiles = 4;
inline constexpr ErrorCode AccessDenied = 5;
inline constexpr ErrorCode InvalidHandle = 6;
inline constexpr ErrorCode NotEnoughMemory = 8;
inline constexpr ErrorCode InvalidData = 13;
inline constexpr ErrorCode NotSameDevice = 17;
inline constexpr ErrorCode NoMoreFiles = 18;
inline constexpr ErrorCode WriteProtect = 19;
inline constexpr ErrorCode SharingViolation = 32;
inline constexpr ErrorCode LockViolation = 33;
inline constexpr ErrorCode HandleEof = 38;
inline constexpr ErrorCode NotSupported = 50;
inline constexpr ErrorCode FileExists = 80;
inline constexpr ErrorCode InvalidParameter = 87;
inline constexpr ErrorCode BrokenPipe = 109;
inline constexpr ErrorCode DiskFull = 112;
inline constexpr ErrorCode InsufficientBuffer = 122;
inline constexpr ErrorCode InvalidName = 123;
inline constexpr ErrorCode DirNotEmpty = 145;
inline constexpr ErrorCode BadPathname = 161;
inline constexpr ErrorCode Busy = 170;
inline constexpr ErrorCode AlreadyExists = 183;
inline constexpr ErrorCode FilenameTooLong = 206;
inline constexpr ErrorCode BadFileType = 222;
inline constexpr ErrorCode FileTooLarge = 223;
inline constexpr ErrorCode MoreData = 234;
inline constexpr ErrorCode WaitTimeout = 258;
inline constexpr ErrorCode NoMoreItems = 259;
inline constexpr ErrorCode Directory = 267;
inline constexpr ErrorCode StoppedOnLink = 681;
inline constexpr ErrorCode IoPending = 997;
inline constexpr ErrorCode FolderReplaced = 1006;
inline constexpr ErrorCode KeyDeleted = 1018;
inline constexpr ErrorCode IoDevice = 1117;
inline constexpr ErrorCode BadExeFormat = 193;
inline constexpr ErrorCode Cancelled = 1223;
inline constexpr ErrorCode NotFound = 1168;
inline constexpr ErrorCode InvalidOwner = 1307;
inline constexpr ErrorCode Timeout = 1460;
}  // namespace err

// What kind of object an operation failed on: EEXIST means "file exists"
// (80) for files and "already exists" (183) for folders, as on Windows.
enum class ObjectKind { File, Directory };

// Maps an errno value to the Windows code with the same meaning. ENOENT is
// "path not found" (3) when the parent folder is missing, else "file not
// found" (2); the caller says which, since only it knows the path.
ErrorCode fromErrno(int errnoValue, ObjectKind kind = ObjectKind::File, bool parentMissing = false);

// fromErrno(errno) for the path the failed call named: looks at whether the
// parent folder of `path` exists to tell 2 from 3.
ErrorCode fromErrnoForPath(int errnoValue, const char* path, ObjectKind kind = ObjectKind::File);

}  // namespace platform
