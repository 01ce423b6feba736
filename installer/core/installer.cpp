// The installer object itself: construction, destruction, the small
// accessors, the installer directory and the file copy.
#include "installer/core/installer.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "platform/files.h"
#include "platform/filesystem.h"

namespace {

// Grows a table's capacity to exactly n records without adding any.
template <class T>
void reserveExactly(Table<T>& table, int32_t n) {
    if (table.capacity >= n) return;
    const int32_t keep = table.count;
    if (table.resize(n, true)) table.count = keep;
}

}  // namespace

Installer::Installer() {
    reserveExactly(fileSets, 64);
    reserveExactly(files, 256);
    for (Colour& colour : themeColours) colour = kColourUnset;
    // Last, as the list is what every later failure is reported into.
    errorList = new ErrorList;
}

Installer::~Installer() {
    if (ownsErrorList) delete errorList;
    errorList = nullptr;
    for (Installer*& child : embeddedInstallers) deleteOwned(child);
    embeddedInstallers.count = 0;
    // Normally closed at the end of the run; a run that ended early must
    // not leak the handle.
    if (actionLogFile) {
        std::fclose(actionLogFile);
        actionLogFile = nullptr;
    }
    // The remaining members go in reverse order of declaration.
}

void Installer::setErrorList(ErrorList* list) {
    if (!list || list == errorList) return;
    if (ownsErrorList) delete errorList;
    errorList = list;
    ownsErrorList = 0;
}

char* Installer::getControlVariableName(int role) {
    if (role < 0 || role >= kControlRoleCount) return nullptr;
    return controlVariableNames[role];
}

void Installer::clearFileSets() {
    decompressManager.clear();
    fileSets.clear();
    files.clear();
    fileTexts.clear();
}

ErrorChain& Installer::decompressFile(ErrorChain& err, const char* alias, AliasData& data, uint8_t* digest) {
    ErrorChain::release(err);
    int64_t size = 0;
    uint8_t* buffer = nullptr;
    decompressManager.decompressFileWithDigest(err, alias, size, buffer, digest);
    if (err) {
        delete[] buffer;
        return err;
    }
    data.size = size;
    data.data = reinterpret_cast<char*>(buffer);
    return err;
}

int Installer::setInstallerDirectory(const char* path) {
    if (!path) return 1;
    copyBounded(installerDirectory, path, kPathSize);
    return 0;
}

int Installer::getInstallerDirectory(char* buffer, int size) {
    if (!buffer || size <= 0) return 1;
    if (installerDirectory[0]) {
        copyBounded(buffer, installerDirectory, size);
    } else {
        moduleDirectory(buffer, size);
    }
    return 0;
}

bool Installer::copyFile(const char* source, const char* destination, platform::ErrorCode* why, bool durable) {
    // The first failure is the reason; what fails after it follows from it.
    platform::ErrorCode first = platform::err::Success;
    auto noted = [&](platform::ErrorCode code) {
        if (code.failed() && !first.failed()) first = code;
        return code.failed();
    };
    auto give = [&](bool ok) {
        if (why) *why = ok ? platform::err::Success : first;
        return ok;
    };
    if (!source || !destination) {
        // Only to keep the code for `why`: the failure is returned next.
        (void)noted(platform::err::InvalidParameter);
        return give(false);
    }
    platform::FileHandle in = platform::kInvalidFile;
    if (noted(platform::openFile(source, platform::file::GenericRead, platform::file::ShareRead,
                                 platform::file::OpenExisting, platform::file::FlagSequentialScan, &in))) {
        return give(false);
    }
    // Only a destination this copy created is removed again on failure: an
    // existing path may be anything (a device, another program's file).
    const bool destinationExisted = platform::pathExists(destination);
    platform::FileHandle out = platform::kInvalidFile;
    if (noted(platform::openFile(destination, platform::file::GenericWrite, 0, platform::file::CreateAlways, 0,
                                 &out))) {
        // Only read through here: a failed close loses nothing.
        (void)platform::closeFile(in);
        return give(false);
    }
    // The block size is ours to choose; larger blocks only save calls.
    constexpr size_t kBlock = 64 * 1024;
    static_assert(kBlock >= 1024);
    char* block = static_cast<char*>(memAlloc(kBlock));
    bool ok = !(block == nullptr && noted(platform::err::NotEnoughMemory));
    // Every copy here is synced at its end: a large one (the saved copy of
    // the installed program, 5 MB and more) asks for its write-back every
    // few MB, so that sync has only the last part left. A request that
    // fails leaves its bytes to the sync, which writes and reports them.
    constexpr std::int64_t kWriteBackBytes = std::int64_t(2) << 20;
    std::int64_t copied = 0, writeBackFrom = 0;
    while (ok) {
        size_t got = 0;
        if (noted(platform::readFile(in, block, kBlock, &got))) {
            ok = false;
            break;
        }
        if (got == 0) break;
        size_t put = 0;
        // A regular file takes fewer bytes than given only when its disk is full.
        if (noted(platform::writeFile(out, block, got, &put)) || (put != got && noted(platform::err::DiskFull)))
            ok = false;
        copied += std::int64_t(put);
        if (ok && copied - writeBackFrom >= kWriteBackBytes) {
            (void)platform::startWriteBack(out, writeBackFrom, copied - writeBackFrom);
            writeBackFrom = copied;
        }
    }
    memFree(block);
    // Only read through here: a failed close loses nothing.
    (void)platform::closeFile(in);
    // The copies made here are action logs and backups: one that did not
    // reach the disk must not be reported as made (one left unsynced is
    // its caller's batch's to sync, and to report).
    if (durable && noted(platform::flushFile(out))) ok = false;
    if (noted(platform::closeFile(out))) ok = false;
    // A destination this copy made and could not fill holds nothing of use.
    // A copy this call made and could not fill: one left is reported as not made.
    if (!ok && !destinationExisted) (void)platform::deleteFile(destination);
    return give(ok);
}

void Installer::afterFileWritten(const char*, const FileDescriptor&) {}

void Installer::log(const char* format, ...) {
    if (!logConsole) return;
    char line[4096];
    va_list args;
    va_start(args, format);
    formatBoundedV(line, sizeof line, format, args);
    va_end(args);
    logConsole->WriteLine(line);
}

const char* Installer::documentText(const char* path) const {
    const int node = document.FindPathFrom(path, -1, nullptr);
    if (node < 0) return nullptr;
    return document[node].text;
}

DialogDescriptor* Installer::dialogRecord(int dialog, int subDialog) {
    if (dialog < 0 || dialog >= dialogs.count) return nullptr;
    DialogDescriptor& record = dialogs[dialog];
    if (subDialog < 0) return &record;
    if (subDialog >= record.subDialogs.count) return nullptr;
    return &record.subDialogs[subDialog];
}
