// Checking a solid blob's stripes on helper threads while its records are
// walked.
//
// Loading a solid blob walks its records front to back, which inflates
// every stripe once on the loading thread before the first dialog. The
// stripes are independent zlib streams, so the ones after the first (in
// plain order) are inflated on helper threads meanwhile, each whole: that
// checks it as the walk would and keeps its points for the reads that
// follow (solid_decompressor.h). A helper also notes every record head
// that its stripe holds whole (a record tag at some offset and the record
// that follows from there); when the walk comes to a record there, the
// head is handed over and the stripe is not inflated a second time.
//
// What the helpers did not see the walk reads from the stream as before: a
// record that begins in one stripe and ends in the next, a stripe a helper
// could not read or found broken, more heads than records fit (content
// made of tags). So the walk gets the same bytes, and meets the same
// faults, either way; the helpers change only which thread inflates.
// They read the open package by position and write nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "installer/core/package_format.h"
#include "installer/core/package_stream.h"
#include "installer/core/solid_decompressor.h"

class SolidPrewalk {
public:
    // Starts the helpers for the stream's stripes after the first (none
    // for a blob of one stripe). `file` is the reader the stream reads.
    SolidPrewalk(SolidStream& stream, const PackageFileReader& file);
    // Waits for the helpers.
    ~SolidPrewalk();
    SolidPrewalk(const SolidPrewalk&) = delete;
    SolidPrewalk& operator=(const SolidPrewalk&) = delete;

    // The record at plain offset `at` when a helper saw it whole (after
    // waiting for that helper); false: read it from the stream.
    bool record(int64_t at, FileRecord* out);
    // Waits for the helpers and hands what they found to the stream.
    void finish();

    // For tests: records handed over so far.
    int64_t handedOver() const { return handedOver_; }

private:
    struct Head {
        int64_t at = 0;  // relative to the stripe
        int64_t contentSize = 0;
        int64_t storedSize = 0;
        uint32_t tag = 0;
        uint32_t flags = 0;
        uint8_t digest[16] = {};
        uint32_t alias = 0;  // into Scan::texts
        int32_t aliasLength = -1;  // -1: no NUL in the field
        uint32_t target = 0;
        int32_t targetLength = -1;
    };
    struct Scan {
        bool done = false;
        bool adopted = false;
        int8_t checked = 0;  // 1 right, -1 broken, 0 not known (not read)
        int failure = 0;
        bool headsComplete = false;
        int64_t roomTaken = 0;  // of headRoom_
        std::vector<Head> heads;  // by offset
        std::string texts;
        // The stripe's first and last bytes, a record's length of each (all
        // of a shorter stripe): a record across stripes comes from there.
        std::vector<uint8_t> first, last;
        std::vector<std::unique_ptr<BoundedInflater::Mark>> marks;
    };

    void help(PackageFileReader& file);
    void scan(int32_t stripe, PackageFileReader& file, BoundedInflater& inflater, Scan& out);
    void noteHeads(const uint8_t* data, size_t size, int64_t at, int64_t limit, Scan& out);
    void dropHeads(Scan& scan);
    void adopt(int32_t stripe);
    // The n-th stripe in plain order (not the first) once its helper is
    // done, adopted; null when its helper could not tell.
    Scan* scanned(int32_t n);
    // A record across stripes from their first and last bytes.
    bool across(int64_t at, int32_t n, FileRecord* out);

    SolidStream& stream_;
    const PackageFileReader& file_;
    std::vector<Scan> scans_;       // by table index
    std::vector<int32_t> queue_;    // stripes for the helpers, in plain order
    size_t nextInQueue_ = 0;        // under mutex_
    int64_t marksLeft_ = 0;         // points the helpers may still keep, under mutex_
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> headRoom_{0};
    int32_t walkedBelow_ = 1;  // stripes (plain order) whose heads were dropped
    // The helpers' readers of the open package, one each.
    std::vector<std::unique_ptr<PackageFileReader>> readers_;
    std::mutex mutex_;
    std::condition_variable scanned_;
    std::vector<std::thread> helpers_;
    int64_t handedOver_ = 0;
};
