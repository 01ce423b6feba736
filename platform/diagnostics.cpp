#include "platform/diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/error_codes.h"
#include "platform/state_dir.h"
#include "platform/status_calls.h"

namespace platform {

namespace {

struct MessageEntry {
    ErrorCode code;
    const char* text;
};

// Our own texts for the codes that the platform layer and the installer
// produce. Each ends in CR LF, as the system's texts do, because callers log
// them as they come.
constexpr MessageEntry kMessages[] = {
    {err::Success, "The operation succeeded.\r\n"},
    {1, "The function is not valid here.\r\n"},
    {err::FileNotFound, "The file could not be found.\r\n"},
    {err::PathNotFound, "The path could not be found.\r\n"},
    {err::TooManyOpenFiles, "Too many files are open.\r\n"},
    {err::AccessDenied, "Access was denied.\r\n"},
    {err::InvalidHandle, "The handle is not valid.\r\n"},
    {err::NotEnoughMemory, "There is not enough memory to complete the operation.\r\n"},
    {err::InvalidData, "The data is not valid.\r\n"},
    {err::NotSameDevice, "The file cannot be moved to a different drive.\r\n"},
    {err::NoMoreFiles, "There are no more files.\r\n"},
    {err::WriteProtect, "The medium is write-protected.\r\n"},
    {err::SharingViolation, "The file is in use by another process.\r\n"},
    {err::LockViolation, "A part of the file is locked by another process.\r\n"},
    {err::HandleEof, "The end of the file has been reached.\r\n"},
    {err::NotSupported, "The request is not supported.\r\n"},
    {err::FileExists, "The file already exists.\r\n"},
    {err::InvalidParameter, "A parameter is not valid.\r\n"},
    {err::BrokenPipe, "The pipe has been closed.\r\n"},
    {err::DiskFull, "There is not enough space on the disk.\r\n"},
    {err::InsufficientBuffer, "The buffer is too small for the data.\r\n"},
    {err::InvalidName, "The file name, folder name or volume label is not valid.\r\n"},
    {err::DirNotEmpty, "The folder is not empty.\r\n"},
    {err::BadPathname, "The path is not valid.\r\n"},
    {err::Busy, "The resource is in use.\r\n"},
    {err::AlreadyExists, "The file or folder already exists.\r\n"},
    {err::BadExeFormat, "The file is not a valid program.\r\n"},
    {err::FilenameTooLong, "The file name or extension is too long.\r\n"},
    {err::BadFileType, "The entry is not a regular file and was left alone.\r\n"},
    {err::FileTooLarge, "The file size exceeds the limit allowed.\r\n"},
    {err::StoppedOnLink, "The operation stopped at a symbolic link that is not trusted.\r\n"},
    {err::MoreData, "More data is available.\r\n"},
    {err::WaitTimeout, "The wait timed out.\r\n"},
    {err::NoMoreItems, "There are no more items.\r\n"},
    {err::Directory, "The folder name is not valid.\r\n"},
    {err::IoPending, "The input or output operation is in progress.\r\n"},
    {err::FolderReplaced, "The folder at this name is not the one the run made, and was left alone.\r\n"},
    {err::KeyDeleted, "The registry key has been marked for deletion.\r\n"},
    {err::IoDevice, "The request could not be performed because of an I/O device error.\r\n"},
    {err::NotFound, "The element could not be found.\r\n"},
    {err::Cancelled, "The operation was cancelled by the user.\r\n"},
    {err::Timeout, "The operation ended because its time ran out.\r\n"},
    {err::InvalidOwner, "The entry is another user's, in a folder that user can change, and was left alone.\r\n"},
};

std::mutex& sinkLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

std::string win32ErrorMessage(std::uint32_t code) {
    for (const auto& entry : kMessages) {
        if (entry.code == code) return entry.text;
    }
    char text[32];
    std::snprintf(text, sizeof text, "Error %u\r\n", code);
    return text;
}

namespace {

// Whether the state directory exists already. Debug output must not be what
// creates it (a program that only traces would otherwise leave a state
// directory on the machine).
bool stateDirectoryExists() {
    struct stat st{};
    std::string dir = stateDirectoryPath();
    return detail::statPath(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string debugOutputTarget() {
    // The variable overrides the setting, so one run can be traced without
    // touching the machine's settings.
    if (std::string variable = environment::getOrEmpty("NORDA_INSTALLER_DEBUG_OUTPUT"); !variable.empty())
        return variable;
    if (!stateDirectoryExists()) return std::string();
    return setting("debug.output").value_or(std::string());
}

void debugOutput(std::string_view text) {
    const std::string chosen = debugOutputTarget();
    if (chosen.empty()) return;
    const char* target = chosen.c_str();
    bool addBreak = text.empty() || text.back() != '\n';
    std::lock_guard<std::mutex> guard(sinkLock());
    if (std::strcmp(target, "stderr") == 0) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        if (addBreak) std::fputc('\n', stderr);
        std::fflush(stderr);
        return;
    }
    // A path: appended to, opened for each message so that nothing stays
    // open and several processes may share the file.
    if (FILE* file = std::fopen(target, "abe")) {
        std::fwrite(text.data(), 1, text.size(), file);
        if (addBreak) std::fputc('\n', file);
        std::fclose(file);
    }
}

}  // namespace platform
