// The line layer of the NordaMarkdown parser: splitting a text into line
// records, classifying each line by its first characters and its
// indentation, and finding where the block that starts at a line ends.
//
// These are the rules that decide what a writer of NordaMarkdown sees, so
// they are kept apart from the tree building and tested on their own.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/strings.h"

struct MarkdownLine {
    RefString line;     // the raw text of the line
    RefString content;  // the text after the line's marker; null for blank lines
    int32_t kind = 0;   // kMdBlank, kMdPlain, a list kind, a heading or kMdQuote
    int32_t level = 0;  // indentation level
};

namespace MarkdownLines {

// Classifies one raw line (no newline in it). `flags` are MarkdownOptions
// flags (only kMdLetteredLists matters here).
MarkdownLine classify(const char* raw, int32_t length, uint8_t flags, int32_t indentWidth);

// Splits a text (carriage returns already removed) at newlines into
// classified records; when the last line is not empty an empty line is
// added, so every text ends with a blank record. False when memory ran out.
bool split(const char* text, uint8_t flags, int32_t indentWidth, Table<MarkdownLine>& lines);

// The last record that belongs to the block starting at record `start`,
// but at most `limit` (the end of the range being built): the records
// after it are not read, so nested ranges are scanned only once.
int32_t blockEnd(const Table<MarkdownLine>& lines, int32_t start, uint8_t flags, int32_t limit);

}  // namespace MarkdownLines
