// One large file's zlib stream inflated in parts on several threads.
//
// Inflating is the slowest step of a large file's install: one deflate
// stream is one chain of blocks, each of which may refer back into the
// output before it, so one thread has to inflate all of it. The package
// writer puts a restart point into a large file's stream every 4 MiB of
// content (package_sink.h): a full flush, after which nothing refers back.
// Such a point ends in the bytes 00 00 FF FF (an empty stored block) on a
// byte boundary; the reader looks for those bytes in the compressed data,
// cuts the stream there into parts and inflates each part on a worker
// thread of its own, from an empty history into memory of its own.
//
// The bytes 00 00 FF FF prove nothing: they can stand in a stored block's
// data, or end a flush after which blocks still refer back. A part's output
// is handed on only once it is proven to be what inflating the stream
// whole gives there:
// - its start is a block boundary of the stream: the stream's first block,
//   or the very end of the part before it, whose own inflating (from a
//   proven start) stopped between two blocks, the last block not begun,
//   with no bit of its input left over;
// - it inflated without error from an empty history: the parts' inflaters
//   (ISA-L's and zlib's) refuse a reference to output before the part, so
//   a part that needed what came before fails rather than guessing;
// - the last part's last block ends where the stream's trailer begins.
// The output is then the same, byte for byte: the blocks are read the same
// way from the same boundary, and none of them looked outside the part.
// A part that fails any of these, or a stream with no such point in its
// first 4 MiB (a package written before the points, or by another writer),
// is inflated the way a stream always was, by one thread: from the last
// proven boundary with the history and check value of the output before
// it, or from the stream's start. So no stream is accepted or refused
// otherwise than when read whole, and one without points costs what it did.
//
// The check value (Adler-32) of the whole output is put together from the
// parts' (each worker sums its own) and compared with the stream's trailer;
// a trailer that disagrees is refused after the output was handed over, as
// when the stream is read whole.
//
// The workers cut the parts too (one at a time, in order) into free slots;
// the calling thread (the install run) only takes the parts in order and
// hands each part's output to the sink from where it was made, so that on
// a busy machine the thread that writes does not also keep the workers
// fed. What one thread inflates goes through the hand-over of
// stream_ahead.h, overlapping the writes as a large file always did.
// Memory is bounded: the workers' count and three more parts of at most
// 4 MiB of output and their compressed bytes, whatever the file's size.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "installer/core/package_stream.h"

// Streams whose output may reach this size go through inflateInParts.
inline constexpr int64_t kInflateInPartsFrom = int64_t(8) << 20;

// What an inflateInParts call did, for tests and benchmarks.
struct InflateInPartsReport {
    int workers = 0;          // threads that inflated parts
    int partsHandedOver = 0;  // parts whose output was proven and handed on
    // Where one thread took over (a byte offset into the stream; -1: it
    // did not).
    int64_t serialFrom = -1;
};

// Inflates the zlib stream of `compressedSize` bytes at `position` of the
// file, which may yield at most `limit` bytes, into the sink: the same
// bytes and the same result as `serial.inflateAll` after `serial.begin`
// with those arguments (which the caller has called). `serial` inflates
// what one thread has to. `workers`: at most that many threads (0: as the
// machine's processors allow).
int inflateInParts(ErrorChain& err, PackageFileReader& file, BoundedInflater& serial, int64_t position,
                   int64_t compressedSize, int64_t limit, ByteSink& sink, int workers = 0,
                   InflateInPartsReport* report = nullptr);
