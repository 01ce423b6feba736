/*
 * Checks how PXML turns XML text into nodes and which errors it reports. Many tests hand a string
 * to ParseTags with a set of check flags; others go through a file or a stream, whose failures
 * must surface without leaving nodes behind. Errors arrive in an ErrorChain, newest record first,
 * with the cause linked behind it. Further tests edit documents after parsing, since parsed
 * attribute lists are stored differently from changed ones.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "common/streams.h"
#include "common/xml_document.h"

namespace {

// Follows the cause links to the record that started the chain, which holds the specific message;
// the records around it add context. Without an error the result is an empty string.
std::string innermostText(const ErrorChain& err) {
    const ErrorRecord* r = err.newest();
    while (r && r->cause) r = r->cause;
    return r ? r->text : "";
}

TEST(XmlParser, ReadsDeclarationCommentsAndLeafTexts) {
    const char* text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!-- before -->\r\n"
        "<root version='2'>\r\n"
        "  <!-- inside <tag> -->\r\n"
        "  <first>  a &lt; b &amp;&amp; c  </first>\r\n"
        "  <second attr=\"&quot;q&quot;\">\n\tline\n</second>\r\n"
        "</root>\r\n";
    PXML doc;
    ErrorChain err;
    ASSERT_FALSE(doc.ParseTags(err, text, -1, xmlcheck::All)) << err.toString().c_str();
    ASSERT_EQ(doc.count(), 3);
    EXPECT_STREQ(doc[0].name, "root");
    EXPECT_EQ(doc[0].parent, -1);
    EXPECT_EQ(doc[0].text, nullptr);  // an element with children keeps no text
    EXPECT_STREQ(doc.GetAttribute(0, "version"), "2");
    // Blanks at both ends are cut and the entities replaced, and textLength counts this finished
    // text: 10 bytes.
    EXPECT_STREQ(doc[1].text, "a < b && c");
    EXPECT_EQ(doc[1].textLength, 10);
    EXPECT_EQ(doc[1].parent, 0);
    EXPECT_STREQ(doc[2].text, "line");
    EXPECT_STREQ(doc.GetAttribute(2, "attr"), "\"q\"");
    // index repeats the node's own position. attributes is a list even for first, which has none,
    // so code that walks parsed nodes can use it without a null check.
    for (int i = 0; i < doc.count(); ++i) {
        EXPECT_EQ(doc[i].index, i);
        ASSERT_NE(doc[i].attributes, nullptr);
    }
}

TEST(XmlParser, LeafTextsFollowTheReadersRules) {
    struct Case {
        const char* text;
        const char* leafText;  // text of the last node
    } cases[] = {
        {"<r>a&amp;b&#65;&unknown;&</r>", "a&b&#65;&unknown;&"},
        {"<r><!-- one --->still a comment --><x/>after</r>", ""},
        {"<r><a>dropped<b>kept</b>dropped too</a></r>", "kept"},
        {"<r>before<!-- c -->after</r>", "after"},
        {"<r><?pi data?>tail</r>", "?>tail"},
        {"<r/>", ""},
        {"<r></r>", ""},
        {"<r>&apos;&gt;</r>", "'>"},
        {"<r>\xC3\xA9t\xC3\xA9</r>", "\xC3\xA9t\xC3\xA9"},
    };
    // The check looks at the last node, which need not be r: in the second case it is x, whose
    // text is empty, and the word after is dropped because r has a child. Numeric and unknown
    // entities stay as written, and of the text around a comment the part behind it is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PXML doc;
        ErrorChain err;
        ASSERT_FALSE(doc.ParseTags(err, c.text, -1, xmlcheck::All)) << err.toString().c_str();
        ASSERT_GT(doc.count(), 0);
        ASSERT_NE(doc[doc.count() - 1].text, nullptr);
        EXPECT_STREQ(doc[doc.count() - 1].text, c.leafText);
    }
    // The comment with three dashes runs on: only r and x are elements.
    PXML doc;
    ErrorChain err;
    doc.ParseTags(err, "<r><!-- a ---><fake/> --><x/></r>", -1, xmlcheck::All);
    ASSERT_FALSE(err);
    ASSERT_EQ(doc.count(), 2);
    EXPECT_STREQ(doc[1].name, "x");
}

TEST(XmlParser, StructureAndNameErrorsCarryCodesAndOffsets) {
    struct Case {
        const char* text;
        int flags;
        int code;
        const char* message;
    } cases[] = {
        {"<a/><b x='1'/>", 127, -1, "Multiple root tags: <a> and then <b x='1'/> at byte 5"},
        {"<r><a>x</a>", 127, 1, "Root tag (<r>) never closed"},
        {"<r><a>x</a", 127, 1, "Reached EOF before closing tag <a>"},
        {"<r", 127, 1, "Reached EOF before closing root tag"},
        {"<r><a>x</b></r>", 127, 1, "Closing tag (</b>) at byte 10 doesn't match last opening tag (<a>)"},
        // The name follows the '/' directly: a blank in between is part of it.
        {"<r><a>x</ a></r>", 127, 1, "Closing tag (</ a>) at byte 11 doesn't match last opening tag (<a>)"},
        {"<r><a <b>", 127, 1, "Opening tag at byte 6 before previous tag (<r>) is closed"},
        {"<a <b>", 127, 1, "Opening tag at byte 3 before root tag is closed"},
        {"<r a=b/>", 127, -2, "Missing opening quotation for attribute: a"},
        {"<r a=\"b/>", 127, -3, "Missing closing quotation for attribute: a"},
        {"<r a/>", 127, -1, "Invalid attrib name - length overrun (not possible?)"},
        {"<r a;b='1'/>", 127, -1, "Invalid attrib name - invalid characters: a;b"},
        {"<r -a='1'/>", 127, -1, "Invalid attrib name - invalid characters: -a"},
        {"<1r/>", 127, -1, "Invalid characters in tagname: 1r"},
        {"<r$/>", 127, -1, "Invalid characters in tagname: r$"},
        {"<!DOCTYPE r><r/>", 127, -1, "Invalid characters in tagname: !DOCTYPE"},
        {"<>", 0, -1, "Invalid tag name - no name or leading whitespace"},
        {"< /r>", 0, -1, "Invalid tag name - no name or leading whitespace"},
        {"</r>", 0, 1, "Closing tag (</r>) at byte 3 without an open element"},
        {"<r></r></r>", 0, 1, "Closing tag (</r>) at byte 10 without an open element"},
    };
    // Offsets count from 0. For a closing tag they point at its '>', as byte 10 in the fifth row
    // does; for a tag opened inside another, at the second '<'; for a second root, at the first
    // byte of its name. The last four rows pass flags 0 and fail all the same, so those errors do
    // not depend on the checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PXML doc;
        ErrorChain err;
        doc.ParseTags(err, c.text, -1, c.flags);
        ASSERT_TRUE(err);
        EXPECT_EQ(err.code(), c.code);
        EXPECT_STREQ(err.newest()->text, c.message);
        EXPECT_EQ(err.newest()->origin, nullptr);
    }
}

TEST(XmlParser, WithoutChecksTheReaderForgives) {
    struct Case {
        const char* text;
        int nodes;
    } cases[] = {
        {"<a/><b/>", 2},             // two top-level elements
        {"<r><a>x</b></r>", 2},      // mismatched leaf closing tag
        {"<r><a>x</a", 2},           // cut tag read as far as it goes
        {"<r>", 1},                  // never closed
        {"<1r a;b='x'/>", 1},        // names unchecked
        {"<r><a<b>t</a></r>", 2},    // '<' inside a tag is content
    };
    // The number of nodes shows how far the reader got. In the last row the second '<' starts no
    // element, so b adds no node.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PXML doc;
        ErrorChain err;
        EXPECT_FALSE(doc.ParseTags(err, c.text, -1, 0)) << err.toString().c_str();
        EXPECT_EQ(doc.count(), c.nodes);
    }
    PXML doc;
    ErrorChain err;
    doc.ParseTags(err, "<r><a>x</a", -1, 0);
    // The closing tag lacks its '>' but still ends a, and the text before it is kept.
    EXPECT_STREQ(doc[1].text, "x");
    // Closing tags of elements with children are not compared, even under
    // all checks.
    EXPECT_FALSE(doc.ParseTags(err, "<q><a>x</a></other>", -1, xmlcheck::All));
    // Names with bytes above 127, ':' and inner digits are fine.
    PXML names;
    EXPECT_FALSE(names.ParseTags(err, "<ns:\xC3\xA9l-1.x_y a:b2='1'/>", -1, xmlcheck::All));
    EXPECT_STREQ(names.GetAttribute(0, "A:B2"), "1");
}

TEST(XmlParser, SingleAndDoubleQuotedAttributesReadAlike) {
    PXML doc;
    ErrorChain err;
    ASSERT_FALSE(doc.ParseTags(err, "<r a='x \"y\"' b = \"it's\"\tc='&lt;&#10;'  a='last'/>", -1, xmlcheck::All));
    EXPECT_STREQ(doc.GetAttribute(0, "b"), "it's");
    EXPECT_STREQ(doc.GetAttribute(0, "c"), "<&#10;");
    EXPECT_STREQ(doc.GetAttribute(0, "a"), "last");
    // Both a entries stay in the list, so the count is 4 while the lookup by name sees the last
    // one. Position 0 still holds the first value, including the other kind of quote inside it.
    EXPECT_EQ(doc[0].attributes->count(), 4);
    EXPECT_STREQ((*doc[0].attributes)[0].value, "x \"y\"");
}

TEST(XmlParser, NestedTagErrorsNameTheirParent) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/xml_parser_test_XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer, and dir can be taken only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::string dir = pattern;
    std::string file = dir + "/bad.xml";
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the parser opens it.
    std::ofstream(file) << "<root>\n  <group>\n    <item name=value/>\n  </group>\n</root>\n";
    PXML doc;
    ErrorChain err;
    doc.ParseFileStrict(err, file.c_str(), xmlcheck::All);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.code(), -2);
    // The chain prints from the outside in: the file, the enclosing element with its node number,
    // then the cause. The inner code -2 is repeated in the outer records, so err.code() gives it
    // without a walk down the chain.
    EXPECT_STREQ(err.toString().c_str(),
                 ("[PXML::ParseFileStrict] -2: Failed parsing XML file: " + file +
                  " | -2: Tag parent: group (1) | -2: Missing opening quotation for attribute: name")
                     .c_str());
    PXML missing;
    missing.ParseFileStrict(err, (dir + "/none.xml").c_str(), 0);
    EXPECT_EQ(err.code(), -1);
    EXPECT_EQ(std::string(err.newest()->text), "Could not open file " + dir + "/none.xml for parsing.");
    EXPECT_EQ(ErrorChain::codeAt(err, 1), 2);
    missing.ParseFileStrict(err, "", 0);
    EXPECT_STREQ(err.newest()->text, "Empty file name");
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(XmlParser, InsertsAStreamUnderAnExistingNode) {
    PXML doc;
    ErrorChain err;
    ASSERT_FALSE(doc.ParseTags(err, "<root><slot/></root>", -1, xmlcheck::All));
    char text[] = "<a>1</a><b>2</b>";
    PBufStream stream;
    stream.SetBuffer(text, int(sizeof text - 1));
    // Two elements side by side pass under full checks here because they get a parent; at the top
    // level the second would be reported as another root.
    ASSERT_FALSE(doc.ParseAndInsertStreamStrict(err, &stream, 1, xmlcheck::All)) << err.toString().c_str();
    EXPECT_EQ(stream.OpenCount(), 0);  // opened for the read, closed after
    ASSERT_EQ(doc.count(), 4);
    EXPECT_EQ(doc[2].parent, 1);
    EXPECT_EQ(doc[3].parent, 1);
    EXPECT_STREQ(doc[3].text, "2");

    // The document has nodes 0 to 3, so 4 is the first index past the end. It is refused with the
    // same code as -2 below.
    doc.ParseAndInsertStreamStrict(err, &stream, 4, 0);
    EXPECT_EQ(err.code(), 4);
    EXPECT_STREQ(err.newest()->text, "Trying to insert XML with non-existent parent tag");
    doc.ParseAndInsertStreamStrict(err, &stream, -2, 0);
    EXPECT_EQ(err.code(), 4);

    // Elements left open under the parent are named after it.
    char open[] = "<a>";
    stream.SetBuffer(open, 3);
    doc.ParseAndInsertStreamStrict(err, &stream, 1, xmlcheck::All);
    // The message names slot, the node inserted under, and not the a that was left open.
    EXPECT_STREQ(innermostText(err).c_str(), "Root tag (<slot>) never closed");
}

// A stream whose size and reads can be made to misbehave.
class FaultyStream : public PBufStream {
public:
    FaultyStream(int64_t claimedSize, int deliver, bool fail) : PBufStream(64), claimed(claimedSize), deliver(deliver), fail(fail) {}
    int64_t Size() override { return claimed; }
    // Runs the real read with at most deliver bytes, so got reports what was copied: asked for 40
    // with deliver at 10, it says 10. The failure is added after the read, which allows an error
    // together with complete data.
    ErrorChain& Read(ErrorChain& err, void* buffer, int n, int* got) override {
        ++reads;
        PBufStream::Read(err, buffer, n < deliver ? n : deliver, got);
        if (fail) newError(err, "FaultyStream::Read", 23, "device error");
        return err;
    }
    int64_t claimed;
    int deliver;
    bool fail;
    int reads = 0;
};

TEST(XmlParser, StreamFailuresAreReportedWithoutParsingGarbage) {
    PXML doc;
    ErrorChain err;
    {
        // Believing the claimed size would mean parsing 30 bytes that were never read.
        FaultyStream shortStream(40, 10, false);
        doc.ParseStreamStrict(err, &shortStream, 0);
        EXPECT_EQ(err.code(), 3);
        EXPECT_STREQ(err.newest()->text, "Read data does not match file size (read: 10, file size: 40)");
        EXPECT_EQ(shortStream.OpenCount(), 0);
    }
    {
        // The 20 claimed bytes do arrive, so the error alone must stop the parse. Its text is
        // folded into the new message, while the original record stays behind it with code 23.
        FaultyStream failing(20, 20, true);
        doc.ParseStreamStrict(err, &failing, 0);
        EXPECT_EQ(err.code(), -1);
        EXPECT_STREQ(err.newest()->text,
                     "Error occurred while reading the input stream: [FaultyStream::Read] 23: device error");
        EXPECT_EQ(ErrorChain::codeAt(err, 1), 23);
    }
    {
        // This size, 2147483648, is one more than the largest 32-bit int, which is also why the
        // cast comes before the shift. It has to be refused before a read is tried, hence the
        // expected count of 0.
        FaultyStream huge(int64_t(1) << 31, 0, false);
        doc.ParseStreamStrict(err, &huge, 0);
        EXPECT_EQ(err.code(), -1);
        EXPECT_STREQ(err.newest()->text, "XML text too large (2147483648 bytes)");
        EXPECT_EQ(huge.reads, 0);
    }
    EXPECT_EQ(doc.count(), 0);
}

TEST(XmlParser, DeepNestingNeedsNoCallStack) {
    // Handling one level per function call would take 100000 nested calls here and could exhaust
    // the stack. A change to the parser has to keep its record of open elements off the call
    // stack.
    constexpr int kDepth = 100000;
    std::string text;
    for (int i = 0; i < kDepth; ++i) text += "<d>";
    text += "x";
    for (int i = 0; i < kDepth; ++i) text += "</d>";
    PXML doc;
    ErrorChain err;
    ASSERT_FALSE(doc.ParseTags(err, text.c_str(), -1, xmlcheck::All));
    ASSERT_EQ(doc.count(), kDepth);
    EXPECT_EQ(doc[kDepth - 1].parent, kDepth - 2);
    EXPECT_STREQ(doc[kDepth - 1].text, "x");
}

}  // namespace

namespace {

TEST(XmlParser, ParsedDocumentCanBeEditedAndCopied) {
    PXML doc;
    ErrorChain err;
    ASSERT_FALSE(doc.ParseTags(err, "<r a='1' b='2'><leaf c='3'>old</leaf></r>", -1, xmlcheck::All));
    // A matches a regardless of case and changes it in place, while z is new, which is why the
    // list ends with 3 entries.
    EXPECT_EQ(doc.SetAttribute(0, "A", "one"), 0);
    EXPECT_EQ(doc.SetAttribute(0, "z", "26"), 0);
    EXPECT_STREQ(doc.GetAttribute(0, "a"), "one");
    EXPECT_STREQ(doc.GetAttribute(0, "b"), "2");
    EXPECT_STREQ(doc.GetAttribute(0, "z"), "26");
    EXPECT_EQ(doc[0].attributes->count(), 3);
    EXPECT_EQ(doc.SetPathText(0, "leaf", "new", false), 1);
    EXPECT_STREQ(doc[1].text, "new");
    ASSERT_TRUE(doc[1].setName("renamed"));
    // The whole list of node 1 is replaced, not merged: c is gone and z from node 0 is there.
    ASSERT_TRUE(doc[1].setAttributes(doc[0].attributes));
    EXPECT_STREQ(doc.GetAttribute(1, "z"), "26");
    EXPECT_EQ(doc.GetAttribute(1, "c"), nullptr);
    // More nodes after the edits: records move, texts stay valid.
    const char* kept = doc.GetAttribute(0, "b");
    // kept is the old pointer and not a new lookup, so the check below fails if adding nodes moves
    // or frees the texts.
    for (int i = 0; i < 100; ++i) doc.SetPathText(0, "more", "x", true);
    ASSERT_FALSE(doc.ParseTags(err, "<tail t='&amp;'/>", 0, xmlcheck::All));
    EXPECT_STREQ(kept, "2");
    EXPECT_STREQ(doc.GetAttribute(doc.count() - 1, "t"), "&");
    EXPECT_EQ(doc.FindPath(-1, "r/renamed"), 1);
}

}  // namespace

namespace {

TEST(XmlParser, LongAndShortTextsKeepTheirBytes) {
    std::string big(100000, 't');
    std::string value(70000, 'v');
    std::string text = "<r><a x='" + value + "'>" + big + "</a>";
    // The text is 7 times the attribute, so mixing up the two fields shows for i above 0. With r
    // and a in front, element i is node i + 2.
    for (int i = 0; i < 2000; ++i) text += "<b n='" + std::to_string(i) + "'>" + std::to_string(i * 7) + "</b>";
    text += "</r>";
    PXML doc;
    ErrorChain err;
    ASSERT_FALSE(doc.ParseTags(err, text.c_str(), -1, xmlcheck::All));
    ASSERT_EQ(doc.count(), 2002);
    EXPECT_EQ(doc[1].text, big);
    EXPECT_EQ(doc[1].textLength, 100000);
    EXPECT_EQ(doc.GetAttribute(1, "x"), value);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(std::string(doc.GetAttribute(i + 2, "n")), std::to_string(i));
        ASSERT_EQ(std::string(doc[i + 2].text), std::to_string(i * 7));
    }
}

}  // namespace

namespace {

// Tags near the edge of the shape the reader takes in one pass (plain names,
// quoted values, '>' or "/>") read exactly as the general rules read them.
TEST(XmlParser, TagsOfEveryShapeReadByTheSameRules) {
// A macro and not a constant, because adjacent string literals can then be joined inside the
// table. It is 70 bytes long, which with the decoded entity makes the 71 expected below.
#define D70 "0123456789012345678901234567890123456789012345678901234567890123456789"
    struct Case {
        const char* text;
        int flags;
        const char* attributes;  // name=value pairs of element 0, each followed by ';'
        const char* leafText;    // text of element 0
        int textLength;
        const char* error;       // innermost message, or null
    } cases[] = {
        {"<r a=\"1\"b='2'/>", 127, "a=1;b=2;", "", 1, nullptr},
        {"<r a=\"1\"/ ></r>", 127, "a=1;", "", 0, nullptr},  // '/' not before '>': not self-closing
        {"<r a=\"1\" / b=\"2\">t</r>", 127, "a=1;b=2;", "t", 1, nullptr},
        {"<r a = \"1\"\tb\n=\n'2'></r>", 127, "a=1;b=2;", "", 0, nullptr},
        {"<r\na='&amp;&lt;12345678&gt;' b=\"0123456789abcdef&quot;\"\n/>", 127,
         "a=&<12345678>;b=0123456789abcdef\";", "", 1, nullptr},
        {"<r x='it\"s'>  12345678901234567890  </r >", 127, "x=it\"s;", "12345678901234567890", 20, nullptr},
        {"<r>0123456789&amp;abcdefgh&lt;</r>", 127, "", "0123456789&abcdefgh<", 20, nullptr},
        {"<r>" D70 "&amp;</r>", 127, "", D70 "&", 71, nullptr},  // an entity past a long run
        {"<r a=\"x<y\"/>", 0, "a=x<y;", "", 1, nullptr},
        {"<r a=\"x<y\"/>", 127, "", "", 0, "Opening tag at byte 7 before root tag is closed"},
        {"<r a=\"x>y\"/>", 127, "", "", 0, "Missing closing quotation for attribute: a"},
        {"<r a=\"12345678901234567", 127, "", "", 0, "Reached EOF before closing root tag"},
        {"<r a$='1'/>", 0, "a$=1;", "", 1, nullptr},
    };
#undef D70
    // textLength is checked apart from the text because the two need not agree: rows with a
    // self-closing tag expect 1 beside an empty string, an empty pair of tags 0. The value x<y
    // appears with both flag settings and passes just without the checks. In x>y the first '>'
    // ends the tag even inside quotes, so the closing quotation is missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PXML doc;
        ErrorChain err;
        doc.ParseTags(err, c.text, -1, c.flags);
        // A row with an expected error ends here, so its attributes, leafText and textLength are
        // not looked at.
        if (c.error) {
            ASSERT_TRUE(err);
            EXPECT_STREQ(innermostText(err).c_str(), c.error);
            continue;
        }
        ASSERT_FALSE(err) << err.toString().c_str();
        ASSERT_EQ(doc.count(), 1);
        // Rebuilds the list in stored order, so a lost entry or a wrong sequence shows in one
        // comparison.
        std::string attributes;
        for (int a = 0; a < doc[0].attributes->count(); ++a) {
            attributes += std::string((*doc[0].attributes)[a].name) + "=" + (*doc[0].attributes)[a].value + ";";
        }
        EXPECT_EQ(attributes, c.attributes);
        ASSERT_NE(doc[0].text, nullptr);
        EXPECT_STREQ(doc[0].text, c.leafText);
        EXPECT_EQ(doc[0].textLength, c.textLength);
    }
}

// A parsed attribute list lives in the document's arena and owns nothing
// until it changes; a changed one is freed exactly once, with the document,
// also when its node has since been given another list. (The sanitizer build
// reports a leak or a double free.)
TEST(XmlParser, ChangedParsedAttributeListsAreFreedOnce) {
    PXML doc;
    ErrorChain err;
    ASSERT_FALSE(doc.ParseTags(err, "<r><a/><b x='1' y='2'/><c z='3'/></r>", -1, xmlcheck::All));
    const std::string longValue(300, 'v');  // past the pool's block size
    // This change and the next two each make a parsed list own memory by a different route:
    // filling an empty list, replacing a value, and appending directly.
    EXPECT_EQ(doc.SetAttribute(1, "k", "v"), 0);  // a list that had no entries
    EXPECT_EQ(doc.SetAttribute(2, "x", longValue.c_str()), 0);
    ASSERT_TRUE(doc[3].attributes->append("w", 1, "4", 1));
    ASSERT_TRUE(doc[3].setAttributes(doc[2].attributes));  // the changed list is left to the arena
    ASSERT_TRUE(doc[0].setAttributes(nullptr));            // an unchanged one too
    for (int i = 0; i < 300; ++i) doc.AddNode(0, "more", "x");  // the node records move
    EXPECT_STREQ(doc.GetAttribute(1, "k"), "v");
    EXPECT_EQ(doc.GetAttribute(2, "x"), longValue);
    EXPECT_STREQ(doc.GetAttribute(2, "y"), "2");
    // Node 3 now answers with the entries of node 2, and its own z is gone.
    EXPECT_EQ(doc.GetAttribute(3, "z"), nullptr);
    EXPECT_EQ(doc.GetAttribute(3, "x"), longValue);
    // Passing null to setAttributes left an empty list here, not a null pointer.
    EXPECT_EQ(doc[0].attributes->count(), 0);
}

}  // namespace
