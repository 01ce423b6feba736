// The program's options: one named option (Param) and the ordered list of
// options given on the command line (ParamList).
//
// The list keeps every option in command-line order, repeats included, so
// that later steps can ask for "the first -debug" or "the last -gui", and
// other parts of the installer can look up options by name (VARIABLE_
// options, the description's own checks). Names compare without case.
// Values are texts; typed reading happens where an option is used.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/strings.h"

struct Param {
    // The name without its leading "-" or "--"; null only while being built.
    char* name = nullptr;
    // The value: null when the option was given without "=" and without a
    // value of its own ("-name"; also in the override block), the empty
    // text for "-name=". Readers that do not tell the two apart use
    // valueText(); a VARIABLE_ option does ("1" for none, "" for empty).
    char* value = nullptr;

    Param() noexcept = default;
    Param(const Param& other);
    Param& operator=(const Param& other);
    ~Param();

    // The value, "" for a missing one.
    const char* valueText() const noexcept { return value ? value : ""; }
    // The names are equal ignoring case.
    bool isNamed(const char* other) const noexcept;
    // When named `other` (ignoring case): copies at most size - 1 characters
    // of the value and a terminator (nothing for size <= 0) and returns
    // true; otherwise false, the buffer untouched.
    bool copyValueIfNamed(const char* other, char* buffer, int size) const noexcept;
    // The whole value as a decimal 32-bit number (optional sign, nothing
    // else); false leaves `out` unchanged.
    bool getInt(int32_t& out) const noexcept;
    // Replace the text with a copy of exactly `length` characters; false
    // when out of memory (the old text stays).
    bool setName(const char* text, int64_t length);
    bool setValue(const char* text, int64_t length);
};

class ParamList {
public:
    ParamList() noexcept = default;
    ParamList(const ParamList&) = delete;
    ParamList& operator=(const ParamList&) = delete;
    ~ParamList() { clear(); }

    // Deletes every option; the list is empty afterwards.
    void clear() noexcept;

    int32_t count() const noexcept { return items_.count; }
    // The option at `index`; null outside 0..count-1.
    const Param* at(int32_t index) const noexcept;

    // The first option after index `after` (-1 searches from the start)
    // named `name` (ignoring case); -1 when none, or when after < -1.
    int32_t find(const char* name, int32_t after = -1) const noexcept;
    // The index of the last option named `name`; -1 when none.
    int32_t findLast(const char* name) const noexcept;

    // Builds the options from the program's arguments (without the program
    // itself): "-name=value", "--name=value", "-name value" and "-name"
    // followed by another option are accepted. -1 for a bare word that no
    // option takes as its value (the options before it stay).
    int fromArguments(const Table<RefString>& arguments);
    // The same over plain texts (argv without argv[0]).
    int fromArguments(int count, const char* const* arguments);

    // Reads options from one line of text, `escape` protecting a double
    // quote inside a quoted value (and being removed everywhere). 0, or -1
    // for an option that does not begin with "-" after a quote, -2 for a
    // quoted value without its closing quote; options read before a
    // failure stay.
    int parse(const char* text, char escape);
    // Skips the program's name at the beginning of a command line, then
    // parse.
    int parseSkippingProgram(const char* commandLine, char escape);

    // Appends an option (copied); false when out of memory.
    bool append(const char* name, const char* value);

private:
    bool appendOwned(Param* param);
    Table<Param*> items_{100};
};
