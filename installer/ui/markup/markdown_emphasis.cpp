/*
 * Splits the text of each node into plain, italic and bold pieces and rebuilds the node from them.
 * run counts unescaped markers first, so a text that cannot hold a pair is only unescaped;
 * otherwise splitSpans cuts it up, and run turns the spans into a changed kind or new children. It
 * then recurses into the children, which is where emphasis inside a new piece is found and its
 * backslashes are removed. Splitting must keep the backslashes, because the deeper rounds need
 * them to tell text from markers.
 */
#include "installer/ui/markup/markdown_emphasis.h"

#include <cstring>

#include "common/string_builder.h"

namespace {

constexpr int32_t kMaxDepth = MarkdownDocument::kMaxNesting * 4;

bool isDelimiter(char c) { return c == '*' || c == '_'; }

// n characters c at position i, followed by an existing character other
// than c (or, when endAllowed, by the end of the text).
bool runAt(const char* text, int64_t length, int64_t i, int n, char c, bool endAllowed) {
    if (i + n > length) return false;
    for (int k = 0; k < n; ++k) {
        if (text[i + k] != c) return false;
    }
    // Openers pass endAllowed as false, because a marker with nothing after it cannot start a
    // span; closers pass true.
    if (i + n == length) return endAllowed;
    return text[i + n] != c;
}

void addSpan(Table<MarkdownEmphasis::Span>& spans, const char* text, int64_t length, int32_t kind) {
    MarkdownEmphasis::Span span;
    span.text.assign(text, size_t(length));
    if (!span.text.c_str()) span.text.assign("");
    span.kind = kind;
    spans.append(std::move(span));
}

void flushPending(Table<MarkdownEmphasis::Span>& spans, StringBuilder& pending) {
    if (pending.length() > 0) {
        addSpan(spans, pending.c_str(), pending.length(), kMdPlain);
        pending.clear();
    }
}

}  // namespace

namespace MarkdownEmphasis {

void splitSpans(const char* text, Table<Span>& spans) {
    spans.clear();
    if (!text) return;
    const int64_t length = int64_t(std::strlen(text));
    StringBuilder pending(256, 1.6f);
    int64_t i = 0;
    while (i < length) {
        if (text[i] == '\\' && i + 1 < length) {
            pending.appendCount(text + i, 2);
            i += 2;
            continue;
        }
        const char c = text[i];
        int n = 0;
        if (isDelimiter(c)) {
            // Only a run of exactly one or two opens a span. In "***x***" the first star becomes
            // plain text, the next two open bold, and the last two close it, so the content is
            // "x*".
            if (runAt(text, length, i, 1, c, false)) n = 1;
            else if (runAt(text, length, i, 2, c, false)) n = 2;
        }
        if (n == 0) {
            pending.appendChar(c);
            ++i;
            continue;
        }
        // The content runs to the first closing run after at least one
        // content character; an escape pair belongs to the content.
        const int64_t contentStart = i + n;
        int64_t k = contentStart;
        bool closed = false;
        while (k < length) {
            if (k > contentStart && runAt(text, length, k, n, c, true)) {
                closed = true;
                break;
            }
            k += (text[k] == '\\' && k + 1 < length) ? 2 : 1;
        }
        const int32_t kind = n == 1 ? kMdItalic : kMdBold;
        if (closed) {
            flushPending(spans, pending);
            addSpan(spans, text + contentStart, k - contentStart, kind);
            i = k + n;
            continue;
        }
        // Unclosed: the rest of the text, markers included, stays text.
        if (pending.length() > 0) {
            pending.appendCount(text + i, length - i);
            flushPending(spans, pending);
        } else if (spans.count > 0) {
            spans.last().text.append(text + i);
        } else {
            // Nothing came before the marker, so this span equals the whole text; run compares the
            // two and reports the problem.
            addSpan(spans, text + i, length - i, kind);
        }
        return;
    }
    flushPending(spans, pending);
}

RefString unescape(const char* text) {
    StringBuilder out(256, 1.6f);
    for (const char* p = text; *p; ++p) {
        // The test of p[1] has to come before strchr, which also finds the terminating zero: a
        // trailing backslash would otherwise carry the loop past the end of the text.
        if (*p == '\\' && p[1] && std::strchr("\\*_#+-.", p[1])) ++p;
        out.appendChar(*p);
    }
    RefString result = out.toRefString();
    if (result.isNull()) result.assign("");
    return result;
}

bool run(MarkdownNode* node, MarkdownResult& result, uint8_t flags, int32_t depth) {
    const bool goOn = (flags & kMdContinueOnProblems) != 0;
    const auto problem = [&]() {
        result.add(kMdBadEmphasis, node->line + 1, 0);
        return goOn;
    };
    // A second round happens only after a plain node took over a span's kind, and a node that is
    // no longer plain leaves the loop. For "**a *b* c**" the first round makes the node bold with
    // the text "a *b* c", and the second gives it three children.
    for (;;) {
        if (node->text.empty()) break;
        const char* text = node->text.c_str();
        int stars = 0, underscores = 0;
        for (const char* p = text; *p; ++p) {
            if (*p == '\\' && p[1]) {
                ++p;
            } else if (*p == '*') {
                ++stars;
            } else if (*p == '_') {
                ++underscores;
            }
        }
        if (stars < 2 && underscores < 2) {
            node->text = unescape(text);
            break;
        }
        if (depth >= kMaxDepth) {
            if (!problem()) return false;
            break;
        }
        Table<Span> spans(16);
        splitSpans(text, spans);
        if (spans.count == 0) {
            if (!problem()) return false;
            break;
        }
        if (spans.count == 1) {
            Span& span = spans[0];
            // splitSpans joins an unclosed rest to the last span, so "*a*_b" comes back as the
            // single span "a_b". That string does not occur in the source text, which marks it as
            // a problem just like a text that comes back unchanged.
            if (std::strcmp(span.text.c_str(), text) == 0 || !std::strstr(text, span.text.c_str())) {
                if (!problem()) return false;
                break;
            }
            if (node->kind == kMdPlain) {
                // The line itself becomes the span; its text is looked at
                // again for emphasis inside the span.
                node->kind = span.kind;
                node->text = span.text;
                continue;
            }
            auto* child = new MarkdownNode(span.kind, node->line);
            child->text = span.text;
            node->text.release();
            if (!node->appendChild(child)) break;
            break;
        }
        // text points into the released string and must not be used from here on.
        node->text.release();
        if (node->kind == kMdPlain) node->kind = kMdCompound;
        for (int32_t s = 0; s < spans.count; ++s) {
            auto* child = new MarkdownNode(spans[s].kind, node->line);
            child->text = spans[s].text;
            if (!node->appendChild(child)) break;
        }
        break;
    }
    for (int32_t c = 0; c < node->childCount(); ++c) {
        if (!run(node->child(c), result, flags, depth + 1)) return false;
    }
    return true;
}

}  // namespace MarkdownEmphasis
