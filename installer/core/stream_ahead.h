// Inflating a large file on a second thread while the install run writes
// it.
//
// A file too large for the read-ahead (package_read_ahead.h) was read by
// the run itself: a piece inflated, then written, then the next, so that
// the processor and the disk took turns. `streamAhead` runs the read on a
// thread of its own that hands its output to the run in chunks, at most
// `most` bytes ahead of the writes: the inflating and the writing overlap,
// and memory stays bounded whatever the file's size.
//
// The reading thread's sink offers the chunk being filled as its `room`
// (package_stream.h): an inflater makes its output there, and a large
// file's bytes are copied once, by the write, not also into the chunk.
//
// The sink sees the same pieces' bytes, in order, and the same outcome as
// when the read fed it directly: a failed read ends the stream after the
// bytes it gave, with its error; a sink that refuses a chunk ends the read
// (the thread stops at its next piece) and its error is the one returned.
// The sink is called on the caller's thread only.
#pragma once

#include <cstddef>
#include <functional>

#include "common/error.h"
#include "installer/core/package_stream.h"

// Reads (into the sink it is given) what the caller's sink is to receive.
using StreamProducer = std::function<ErrorChain&(ErrorChain& err, ByteSink& sink)>;

// What the package reader hands over: chunks of 1 MiB, at most 8 MiB ahead.
inline constexpr size_t kStreamAheadChunk = size_t(1) << 20;
inline constexpr size_t kStreamAheadMost = size_t(8) << 20;

// `chunk`: the size of the pieces handed over; `most`: the bytes held at
// most, handed over and not yet written (at least one chunk). Without a
// thread to run it on, the read feeds the sink directly.
ErrorChain& streamAhead(ErrorChain& err, const StreamProducer& produce, ByteSink& sink, size_t chunk, size_t most);
