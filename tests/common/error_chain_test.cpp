/*
 * Checks how error records are built, linked, shared and turned into text, together with the
 * formatting helpers, exception classes and debug output around them. newError starts a chain,
 * while pushError and wrapError put a newer record in front of an older one, so reading goes from
 * the newest record to the root cause. Handles share records through a reference count, which
 * several tests read directly. toString gives the whole text, and format writes what fits into a
 * caller's buffer.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "common/error.h"

namespace {

// The std::string takes its copy before the temporary returned by toString is destroyed.
std::string text(const ErrorChain& chain) { return ErrorChain::toString(chain).c_str(); }

TEST(ErrorChainText, NullChainReadsNoError) {
    ErrorChain none;
    EXPECT_EQ(text(none), "No error");
    char buffer[64];
    ErrorChain::format(none, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "No error");
    // This fixed text is cut in the middle, unlike the pieces of a record, which are left out
    // whole: 4 bytes hold "No " and the terminator.
    ErrorChain::format(none, buffer, 4);
    EXPECT_STREQ(buffer, "No ");
}

TEST(ErrorChainText, RecordForms) {
    struct Case {
        const char* origin;
        int32_t code;
        const char* message;
        const char* expected;
    };
    // The brackets appear only with an origin, and the colon only with a message that is not
    // empty.
    const Case cases[] = {
        {nullptr, 1, "", "1"},
        {"A::b", -2, "x", "[A::b] -2: x"},
        {"A::b", 5, "", "[A::b] 5"},
        {nullptr, -7, "alias missing", "-7: alias missing"},
    };
    for (const Case& c : cases) {
        ErrorChain chain;
        newError(chain, c.origin, c.code, "%s", c.message);
        EXPECT_EQ(text(chain), c.expected);
        char buffer[128];
        ErrorChain::format(chain, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(ErrorChainText, NullFormatGivesEmptyText) {
    ErrorChain chain;
    const char* noFormat = nullptr;
    newError(chain, "X::y", 3, noFormat);
    ASSERT_TRUE(chain);
    EXPECT_STREQ(chain.newest()->text, "");
    EXPECT_EQ(text(chain), "[X::y] 3");
}

TEST(ErrorChainText, RecordsJoinNewestFirst) {
    ErrorChain inner;
    newError(inner, "PFileStream::Open", 2, "cannot open %s", "a.bin");
    ErrorChain outer;
    wrapError(outer, inner, "DecompressManager::init", -1, "reading package");
    // The reference moved into the new record as its cause, so the old handle must not hold it any
    // longer.
    EXPECT_TRUE(inner.isNull());
    EXPECT_EQ(text(outer), "[DecompressManager::init] -1: reading package | [PFileStream::Open] 2: cannot open a.bin");
    char buffer[256];
    ErrorChain::format(outer, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, text(outer).c_str());
}

TEST(ErrorChainText, MessageIsCutAt510Characters) {
    std::string longText(600, 'm');
    ErrorChain chain;
    newError(chain, nullptr, -1, "%s", longText.c_str());
    EXPECT_EQ(std::strlen(chain.newest()->text), 510u);
    EXPECT_EQ(std::string(chain.newest()->text), longText.substr(0, 510));
    // toString never cuts what the records hold.
    EXPECT_EQ(text(chain), "-1: " + longText.substr(0, 510));
}

TEST(ErrorChainFormat, CutsAtThePieceThatDoesNotFit) {
    ErrorChain chain;
    newError(chain, "Installer::init", -1, "bad");
    char buffer[32];
    std::memset(buffer, 'z', sizeof buffer);
    // The first piece, "[Installer::init] ", has 18 characters and cannot go into 10 bytes. It is
    // dropped as a whole, but the buffer is still terminated.
    ErrorChain::format(chain, buffer, 10);
    EXPECT_STREQ(buffer, "");

    std::memset(buffer, 'z', sizeof buffer);
    // With size 0 there is no room even for a terminator, so the buffer must stay as it was.
    ErrorChain::format(chain, buffer, 0);
    EXPECT_EQ(buffer[0], 'z');

    // "[Installer::init] " fits in 19 bytes with its terminator, "-1: bad" not.
    ErrorChain::format(chain, buffer, 20);
    EXPECT_STREQ(buffer, "[Installer::init] ");
}

TEST(ErrorChainFormat, SecondRecordThatDoesNotFitEndsTheText) {
    ErrorChain chain;
    newError(chain, nullptr, 7, "first");
    pushError(chain, nullptr, 8, "second");
    char buffer[64];
    // "8: second" (9) + " | " (3) + "7: first" (8) needs 21 bytes.
    ErrorChain::format(chain, buffer, 20);
    // The separator is written before the next record is tried: "8: second | " takes 12 of the 20
    // bytes, and the 8 left are one short for "7: first" and its terminator.
    EXPECT_STREQ(buffer, "8: second | ");
    ErrorChain::format(chain, buffer, 21);
    EXPECT_STREQ(buffer, "8: second | 7: first");
}

TEST(ErrorChainCodes, CodeAtCountsFromTheNewest) {
    ErrorChain chain;
    EXPECT_EQ(ErrorChain::codeAt(chain, 0), 0);
    newError(chain, nullptr, -3, nullptr);
    pushError(chain, nullptr, 2, nullptr);
    pushError(chain, nullptr, 1, nullptr);
    // Positions outside the chain, negative ones included, give 0. A result of 0 therefore does
    // not tell a missing record from one whose code is 0.
    const struct {
        int n;
        int32_t code;
    } cases[] = {{0, 1}, {1, 2}, {2, -3}, {3, 0}, {100, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(ErrorChain::codeAt(chain, c.n), c.code) << "n=" << c.n;
}

TEST(ErrorChainSharing, ReleasingOneHandleKeepsTheSharedPart) {
    ErrorChain older;
    newError(older, "Base::op", -5, "root cause");
    ErrorChain shared;
    ErrorChain::assign(shared, older);
    EXPECT_EQ(older.newest()->refCount, 2);

    ErrorChain wrapped;
    wrapError(wrapped, older, "Outer::op", -1, "context");  // takes older's reference over
    EXPECT_TRUE(older.isNull());
    EXPECT_EQ(shared.newest()->refCount, 2);  // held by `shared` and by the wrapping record

    // Freeing the wrapping record gives back its reference to the cause, so the count falls from 2
    // to 1 and the cause lives on.
    ErrorChain::release(wrapped);
    EXPECT_TRUE(wrapped.isNull());
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared.newest()->refCount, 1);
    EXPECT_EQ(text(shared), "[Base::op] -5: root cause");
    ErrorChain::release(shared);
    ErrorChain::release(shared);  // releasing a null handle does nothing
}

TEST(ErrorChainSharing, CopiesShareAndAssignToItselfIsHarmless) {
    ErrorChain a;
    newError(a, nullptr, -1, "x");
    {
        ErrorChain b = a;
        EXPECT_EQ(a.newest(), b.newest());
        EXPECT_EQ(a.newest()->refCount, 2);
    }
    EXPECT_EQ(a.newest()->refCount, 1);
    // Releasing the target before taking the source would free the only record here, so the order
    // inside assign matters.
    ErrorChain::assign(a, a);
    EXPECT_EQ(a.newest()->refCount, 1);
    EXPECT_EQ(text(a), "-1: x");

    ErrorChain empty;
    ErrorChain::assign(a, empty);
    EXPECT_TRUE(a.isNull());
}

TEST(ErrorChainBuild, WrapOfNullCauseGivesOneRecord) {
    ErrorChain cause;
    ErrorChain out;
    wrapError(out, cause, "F", -1, "only");
    ASSERT_TRUE(out);
    EXPECT_EQ(out.newest()->cause, nullptr);
    EXPECT_EQ(text(out), "[F] -1: only");
}

TEST(ErrorChainBuild, WrapIntoTheSameHandleAndNewErrorOverAChain) {
    ErrorChain chain;
    newError(chain, nullptr, 1, "a");
    // Cause and target are one handle. The cause has to be taken out before the target is
    // overwritten, or "1: a" would be lost.
    wrapError(chain, chain, nullptr, 2, "b");
    EXPECT_EQ(text(chain), "2: b | 1: a");
    // A handle that still holds a chain gets the new record without leaking
    // the old one (the leak checker would report it).
    newError(chain, nullptr, 3, "c");
    EXPECT_EQ(text(chain), "3: c");
}

TEST(ErrorChainBuild, LongChainsReleaseWithoutRecursion) {
    ErrorChain chain;
    // A release that called itself for each cause would need 100000 nested calls and could exhaust
    // the stack.
    for (int i = 0; i < 100000; ++i) pushError(chain, nullptr, i, nullptr);
    EXPECT_EQ(ErrorChain::codeAt(chain, 0), 99999);
    ErrorChain::release(chain);
    EXPECT_TRUE(chain.isNull());
}

TEST(FormatBounded, ResultAndCut) {
    struct Case {
        int size;
        const char* input;
        int result;
        const char* stored;
    };
    // The result is the length written, or -1 when the text was cut. A cut text keeps size - 1
    // characters and its terminator, so size 1 leaves an empty string.
    const Case cases[] = {
        {6, "hello", 5, "hello"},   // exactly size - 1
        {5, "hello", -1, "hell"},   // one too many
        {1, "hello", -1, ""},
        {6, "", 0, ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        EXPECT_EQ(formatBounded(buffer, c.size, "%s", c.input), c.result) << c.input << " in " << c.size;
        EXPECT_STREQ(buffer, c.stored);
    }
    char untouched[4] = {'q', 'q', 'q', 0};
    // A size of zero or less writes nothing and returns 0, the same result as for an empty text.
    EXPECT_EQ(formatBounded(untouched, 0, "%s", "x"), 0);
    EXPECT_EQ(formatBounded(untouched, -3, "%s", "x"), 0);
    EXPECT_STREQ(untouched, "qqq");
}

TEST(ErrorTexts, Win32AndErrno) {
    EXPECT_TRUE(win32ErrorText(0).isNull());
    std::string notFound = win32ErrorText(2).c_str();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(notFound.rfind("(2) ", 0), 0u) << notFound;
    EXPECT_GT(notFound.size(), 6u);
    // The number is above the signed 32-bit range. Printed as signed it would read -294967296.
    std::string unknown = win32ErrorText(4000000000u).c_str();
    EXPECT_EQ(unknown.rfind("(4000000000) ", 0), 0u) << unknown;

    EXPECT_STREQ(errnoText(0).c_str(), "(0) ");
    std::string noEntry = errnoText(ENOENT).c_str();
    EXPECT_EQ(noEntry, std::string("(2) ") + std::strerror(ENOENT));
}

TEST(Exceptions, MessagesAreFormattedCutAndCopied) {
    try {
        throw InstallerError("No %s data", "icon");
    } catch (const GenericError& e) {
        EXPECT_STREQ(e.message(), "No icon data");
        EXPECT_NE(dynamic_cast<const InstallerError*>(&e), nullptr);
    }
    std::string huge(5000, 'h');
    NonFatalError nonFatal("%s", huge.c_str());
    // The text is cut at 4095 characters, while TUtils::ExceptionMsg below stops at 1023.
    EXPECT_EQ(std::strlen(nonFatal.message()), 4095u);
    GenericError copy(nonFatal);
    EXPECT_STREQ(copy.message(), nonFatal.message());

    TUtils::ExceptionMsg small("%s", huge.c_str());
    EXPECT_EQ(std::strlen(small.message()), 1023u);
    try {
        throw TUtils::ExceptionMsg("[SequenceDetail::Block] Could not allocate memory");
    } catch (const TUtils::ExceptionMsg& e) {
        EXPECT_STREQ(e.message(), "[SequenceDetail::Block] Could not allocate memory");
    }
}

TEST(DebugOutput, SilentByDefaultAndWritesToAFileWhenAsked) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/debug_output_XXXXXX";
    // mkstemp replaces the X characters in place, so it needs the string's own writable storage.
    char* path = pattern.data();
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);

    unsetenv("NORDA_INSTALLER_DEBUG_OUTPUT");
    // The variable is unset here and set before the next call, so its value must not be remembered
    // from the first call. Reading back a single line proves that this one was dropped.
    debugPrintf("not shown %d", 1);
    setenv("NORDA_INSTALLER_DEBUG_OUTPUT", path, 1);
    debugPrintf("thread %d started", 7);
    unsetenv("NORDA_INSTALLER_DEBUG_OUTPUT");

    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "thread 7 started\n");
    std::remove(path);
}

}  // namespace
