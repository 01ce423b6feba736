// The file blobs of a package as the package writer writes them: each
// file's record and payload (compressed, or copied into a solid blob's
// plain form, which is cut into stripes compressed as it is written), and
// the deliberate defects of records and stripes. Test support, as the
// writer is.
#pragma once

#include <cstddef>
#include <string>

#include "tools/package-writer/package_sink.h"
#include "tools/package-writer/package_writer.h"

namespace pkgwriter {

template <class T>
[[nodiscard]] bool put(Sink& out, const T& value) {
    return out.write(&value, sizeof value);
}

// A text into a fixed field, NUL-filled; checkAlias first says whether it fits.
void copyText(char* field, size_t capacity, const std::string& text);
[[nodiscard]] bool checkAlias(const std::string& alias, size_t capacity, const char* what, std::string* error);

bool isRecordFault(Fault f);
bool isSolidFault(Fault f);

// A blob of files written into `out`, with its share of the package's
// fault (a record or stripe fault, else none); `applied` is set when the
// fault found what it changes. `threads` above 1 compress on that many
// helper threads; the bytes are the same.
[[nodiscard]] bool fileBlob(const BlobLayout& blob, int level, int threads, Fault fault, Sink& out, bool* applied,
                            std::string* error);

}  // namespace pkgwriter
