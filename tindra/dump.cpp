// The catalogue dump: a plain-text form of what a plug-in library told the
// host, compared byte for byte by other tools. ASCII lines, TAB-separated.
#include <cstdio>

#include "tindra/host_support.h"
#include "tindra/plugin_api.h"

namespace TUtils::Dump {

namespace {

const std::uint64_t kInterfaceIds[] = {
    0x7776FFFFull,   // generic plug-in interface
    0x77770002ull,   // material
    0x77770003ull,   // geometry source
    0x77770004ull,   // render view
    0x77770020ull,   // BRDF
    0x77780002ull,   // colour texture
    0x77780003ull,   // bitmap buffer
    0x77780005ull,   // light
    0x77780010ull,   // map channels
    0x77790001ull,   // node
    0x7782F8E5ull,   // float texture
    0x7782F8E6ull,   // vector texture
    0x7782F8E7ull,   // matrix texture
    0x7782F8E9ull,   // transform texture
    0x7782F8EAull,   // int texture
    0x77836B59ull,   // render channel
    0x77DE86C8ull,   // light linker
    0x780B88A9ull,   // UVW generator
    0x177780003ull,  // bitmap buffer, second id
    0x2005072410ull, // volume
};
constexpr int kInterfaceIdCount = sizeof kInterfaceIds / sizeof kInterfaceIds[0];

std::string components(const float* v, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) {
        if (k) out += ',';
        out += formatFloat(v[k]);
    }
    return out;
}

std::string defaultOf(const AddCall& c) {
    if (!c.hasDefault) return "-";
    switch (c.op) {
        case AddOp::Int:
        case AddOp::Bool:
        case AddOp::TextureInt:
        case AddOp::List: return std::to_string(c.i);
        case AddOp::Plugin: return std::to_string(c.plugin);
        case AddOp::Double: return formatDouble(c.d);
        case AddOp::String: return quote(c.s);
        default: return components(c.v, c.componentCount);
    }
}

}  // namespace

const std::uint64_t* interfaceIds(int* count) {
    *count = kInterfaceIdCount;
    return kInterfaceIds;
}

std::string quote(const Text& text) {
    if (text.isNull) return "null";
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char ch : text.value()) {
        switch (ch) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (ch >= 0x20 && ch <= 0x7E) {
                    out += static_cast<char>(ch);
                } else {
                    out += "\\x";
                    out += hex[ch >> 4];
                    out += hex[ch & 15];
                }
        }
    }
    out += '"';
    return out;
}

std::string quote(const char* text) { return quote(Text::of(text)); }

std::string formatFloat(float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
    return buf;
}

std::string formatDouble(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return buf;
}

std::string headerLine() { return "# blankmods catalogue dump 1\n"; }

std::string endLine(long types, long records) {
    return "E\t" + std::to_string(types) + "\t" + std::to_string(records) + "\n";
}

std::string typeLines(int position, PluginDesc* desc, const TindraParameterListDesc* params, long* records) {
    const int calls = params ? params->callCount() : 0;
    const std::string pos = std::to_string(position);

    std::string ids;
    // Ascending decimal order; the table above is ordered by value except
    // for the two ids above 32 bits, which sort last in this order too.
    for (int k = 0; k < kInterfaceIdCount; ++k) {
        if (!desc->supportsInterface(kInterfaceIds[k])) continue;
        if (!ids.empty()) ids += ',';
        ids += std::to_string(kInterfaceIds[k]);
    }

    std::string out = "T\t" + pos + "\t" + quote(desc->getName()) + "\t" + std::to_string(desc->getClassID()) +
                      "\t" + ids + "\t" + std::to_string(calls) + "\n";
    for (int k = 0; k < calls; ++k) {
        const AddCall& c = params->call(k);
        out += "R\t" + pos + "\t" + std::to_string(k + 1) + "\t" + addOpName(c.op) + "\t" + quote(c.name) + "\t" +
               (c.hasFlag ? std::to_string(c.flag) : std::string("-")) + "\t" + defaultOf(c) + "\t" +
               (c.hasCount ? std::to_string(c.count) : std::string("-")) + "\t" + quote(c.description) + "\t" +
               quote(c.uiGuides) + "\n";
    }
    if (records) *records += calls;
    return out;
}

}  // namespace TUtils::Dump
