/*
 * Checks how a PXML document behaves when it is queried, edited and saved. Nodes are numbered from
 * 0 in the order they are added and name their parent by index, with -1 for the top level, so the
 * tests build a tree and then compare plain numbers. The save tests compare the written bytes
 * exactly, and two of them parse the file again to find the same nodes. The last tests compare
 * GetChildren with a plain scan of the parent fields, and PXMLChildIndex with GetChildren.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "temp_dir_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/streams.h"
#include "common/xml_document.h"

namespace {

// R (0) with children A (1), B (2), A (3).
void buildRab(PXML& doc) {
    // The last argument makes a call add a node even where the path already exists. That is why
    // the second A becomes node 3 instead of overwriting the text of node 1.
    ASSERT_EQ(doc.SetPathText(-1, "R", nullptr, true), 0);
    ASSERT_EQ(doc.SetPathText(0, "A", "first", true), 1);
    ASSERT_EQ(doc.SetPathText(0, "B", nullptr, true), 2);
    ASSERT_EQ(doc.SetPathText(0, "A", "second", true), 3);
}

std::vector<int> tableOf(const Table<int>& t) {
    return std::vector<int>(t.begin(), t.end());
}

TEST(XmlDocument, ChildAndNodeLookupsAreExactAndOrdered) {
    PXML doc;
    buildRab(doc);
    struct Case {
        int parent;
        const char* name;
        int after;
        int expected;
    } cases[] = {
        {0, "A", -1, 1}, {0, "A", 1, 3}, {0, "A", 3, -1}, {0, "a", -1, -1}, {-1, "R", -1, 0}, {-1, "A", -1, -1},
    };
    // The search begins behind the index in after, so passing the last hit walks through equal
    // names: A after -1 gives 1, after 1 gives 3, after 3 gives -1. Parent -1 reaches R but not A,
    // since the search stays on one level.
    for (const Case& c : cases) {
        EXPECT_EQ(doc.FindChild(c.parent, c.name, c.after), c.expected) << c.name << " after " << c.after;
    }
    EXPECT_EQ(doc.FindNode("A", -1), 1);
    EXPECT_EQ(doc.FindNode("A", 1), 3);
    EXPECT_EQ(doc.FindNode("B", 2), -1);
    Table<int> children(5);
    // The 99 put in first must survive: GetChildren appends, so a caller that reuses a table has
    // to empty it between calls.
    children.append(99);
    doc.GetChildren(0, children);
    EXPECT_EQ(tableOf(children), (std::vector<int>{99, 1, 2, 3}));
    Table<int> top;
    doc.GetChildren(-1, top);
    EXPECT_EQ(tableOf(top), (std::vector<int>{0}));
}

TEST(XmlDocument, PathLookupsFollowTheirOwnRules) {
    PXML doc;
    buildRab(doc);
    struct Case {
        const char* path;
        int findPath;      // from -1
        int start;         // for FindPathFrom
        int findPathFrom;
    } cases[] = {
        {"/R/B", 2, -1, 2},
        {"R/B/", 2, -1, -1},   // the empty last component finds nothing
        {"R/X/B", -1, -1, 2},  // FindPathFrom passes over the missing X
        {"R/A", 1, 1, 3},      // continuing a list
        {"R/A", 1, 3, -1},
        {"R", 0, -1, 0},
    };
    // FindPath needs each component to exist, while FindPathFrom skips a missing one, so R/X/B
    // gives -1 from the first and 2 from the second. The start index lets FindPathFrom resume: R/A
    // from 1 moves on to node 3, and from 3 nothing is left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(doc.FindPath(-1, c.path), c.findPath);
        EXPECT_EQ(doc.FindPathFrom(c.path, c.start, nullptr), c.findPathFrom);
    }
    Table<int> matches(7);
    EXPECT_EQ(doc.FindPathFrom("R/X/A", -1, &matches), 1);
    EXPECT_EQ(tableOf(matches), (std::vector<int>{0, 1}));
    EXPECT_EQ(matches.step, -1);
    EXPECT_EQ(doc.FindPath(0, "B"), 2);
}

TEST(XmlDocument, AttributesMatchNamesIgnoringCaseAndTheLastWins) {
    PXML doc;
    buildRab(doc);
    // Appending to the list directly adds an entry without looking for an equal name, which is how
    // one node gets both Id and id. The numbers are the lengths of name and value.
    ASSERT_TRUE(doc[1].attributes->append("Id", 2, "one", 3));
    ASSERT_TRUE(doc[1].attributes->append("id", 2, "two", 3));
    EXPECT_STREQ(doc.GetAttribute(1, "ID"), "two");
    EXPECT_EQ(doc.SetAttribute(1, "iD", "three"), 0);
    ASSERT_EQ(doc[1].attributes->count(), 2);
    EXPECT_STREQ((*doc[1].attributes)[1].name, "id");  // the name stays as it was
    EXPECT_STREQ(doc.GetAttribute(1, "id"), "three");
    EXPECT_STREQ(doc.GetAttribute(1, "Id"), "three");
    // A null value still makes an entry. GetAttribute returns null for it just as for an absent
    // name, and here the count of 3 is what tells the two cases apart.
    EXPECT_EQ(doc.SetAttribute(1, "new", nullptr), 0);
    EXPECT_EQ(doc.GetAttribute(1, "new"), nullptr);
    EXPECT_EQ(doc[1].attributes->count(), 3);
    EXPECT_EQ(doc.GetAttribute(1, "missing"), nullptr);
    EXPECT_EQ(doc.GetAttribute(4, "id"), nullptr);
    EXPECT_EQ(doc.GetAttribute(-1, "id"), nullptr);
    EXPECT_EQ(doc.SetAttribute(4, "id", "x"), -1);
    EXPECT_EQ(doc.SetAttribute(-1, "id", "x"), -1);
    // Many attributes, long and short, all kept.
    std::string longValue(1000, 'v');
    for (int i = 0; i < 100; ++i) {
        std::string key = "k";
        key += std::to_string(i);
        doc.SetAttribute(2, key.c_str(), i == 50 ? longValue.c_str() : "s");
    }
    EXPECT_EQ(doc[2].attributes->count(), 100);
    EXPECT_EQ(doc.GetAttribute(2, "K50"), longValue);
    EXPECT_STREQ(doc.GetAttribute(2, "k99"), "s");
}

TEST(XmlDocument, SetPathTextCreatesUpdatesOrAppends) {
    PXML doc;
    ASSERT_EQ(doc.SetPathText(-1, "R", nullptr, false), 0);
    // R exists and is reused, while S and T are created on the way. An element made as a mere step
    // of the path gets an empty string as its text, not null.
    int t = doc.SetPathText(-1, "R/S/T", "v", false);
    ASSERT_EQ(t, 2);
    EXPECT_EQ(doc.count(), 3);
    EXPECT_STREQ(doc[1].name, "S");
    EXPECT_STREQ(doc[1].text, "");
    EXPECT_EQ(doc[1].parent, 0);
    EXPECT_STREQ(doc[2].text, "v");
    EXPECT_EQ(doc[2].parent, 1);
    EXPECT_EQ(doc.SetPathText(-1, "/R/S/T", "w", false), t);
    EXPECT_STREQ(doc[t].text, "w");
    EXPECT_EQ(doc[t].textLength, 1);
    EXPECT_EQ(doc.count(), 3);
    // With true as the last argument, just the final component is duplicated: the existing S is
    // reused and gets a second T.
    EXPECT_EQ(doc.SetPathText(-1, "R/S/T", nullptr, true), 3);
    EXPECT_EQ(doc[3].parent, 1);
    EXPECT_EQ(doc[3].text, nullptr);
    EXPECT_EQ(doc.SetPathText(-1, "R/S/T", nullptr, false), t);
    EXPECT_EQ(doc[t].text, nullptr);
    EXPECT_EQ(doc.SetPathText(-1, "", "x", false), -1);
    EXPECT_EQ(doc.count(), 4);
}

TEST(XmlDocument, StringPoolCarvesSmallTextsAndGivesLargeOnesTheirOwnBlock) {
    StringPool pool;
    char* a = pool.allocate(10);
    ASSERT_EQ(pool.blocks.count, 1);
    // A request too large for a shared block gets a block of its own, placed in front of the
    // current one. The last position in blocks thus stays with the block being filled, the one
    // usedInLastBlock describes.
    char* big = pool.allocate(300);
    ASSERT_EQ(pool.blocks.count, 2);
    EXPECT_EQ(pool.blocks[0], big);  // before the current block
    char* b = pool.allocate(20);
    EXPECT_EQ(b, a + 10);  // the current block keeps filling
    EXPECT_EQ(pool.usedInLastBlock, 30u);
    // 30 bytes are in use, so this request would end at 256, and the pool opens a new block for
    // it. The fill count restarts at 226.
    pool.allocate(226);  // no longer fits below the block's end
    EXPECT_EQ(pool.blocks.count, 3);
    EXPECT_EQ(pool.usedInLastBlock, 226u);
    EXPECT_STREQ(pool.copy("text", 2), "te");
    EXPECT_EQ(pool.copy(nullptr), nullptr);
}

class XmlSaveTest : public TempDirTest {};

TEST_F(XmlSaveTest, SavedDocumentEscapesTextsAndIndentsChildren) {
    PXML doc;
    doc.SetPathText(-1, "R", nullptr, false);
    int a = doc.SetPathText(0, "A", "a<b", false);
    doc.SetAttribute(a, "k", "x&y");
    int e = doc.SetPathText(0, "E", nullptr, false);
    doc.SetAttribute(e, "q", "'\"<>&");
    doc.SetAttribute(e, "n", nullptr);
    int d = doc.SetPathText(0, "D/F", "", false);
    ASSERT_GE(d, 0);
    std::string file = path("out.xml");
    ASSERT_EQ(doc.SaveFile(file.c_str()), 0);
    // A leaf stays on one line, so no line break gets into its text, whereas an element with
    // children puts its closing tag on a line of its own. E has a null text and F an empty one,
    // yet both are written as a pair of tags.
    EXPECT_EQ(readFile(file),
              "<R>\n"
              " <A k=\"x&amp;y\">a&lt;b</A>\n"
              " <E q=\"&apos;&quot;&lt;&gt;&amp;\" n=\"\"></E>\n"
              " <D>\n"
              "  <F></F>\n"
              " </D>\n"
              "</R>\n");

    // What was saved reads back the same.
    PXML back;
    ErrorChain err;
    ASSERT_FALSE(back.ParseFileStrict(err, file.c_str(), xmlcheck::All)) << err.toString().c_str();
    ASSERT_EQ(back.count(), doc.count());
    EXPECT_STREQ(back[1].text, "a<b");
    EXPECT_STREQ(back.GetAttribute(1, "k"), "x&y");
    EXPECT_STREQ(back.GetAttribute(2, "q"), "'\"<>&");
    EXPECT_STREQ(back[4].name, "F");
    EXPECT_EQ(back[4].parent, 3);
}

TEST_F(XmlSaveTest, SaveWritesEveryTopLevelElementAndReportsFailures) {
    PXML doc;
    doc.SetPathText(-1, "One", "1", true);
    doc.SetPathText(-1, "Two", "2", true);
    std::string file = path("two.xml");
    ASSERT_EQ(doc.SaveFile(file.c_str()), 0);
    EXPECT_EQ(readFile(file), "<One>1</One>\n<Two>2</Two>\n");

    std::string missing = path("no/such/dir/x.xml");
    EXPECT_EQ(doc.SaveFile(missing.c_str()), -1);
    EXPECT_NE(access(path("no").c_str(), F_OK), 0);

    // A destination that fills up.
    PBufStream small(5);
    // The element takes 13 bytes with its line break, more than this stream accepts, and WriteNode
    // has to pass the failure on. It reports 1 where SaveFile reports -1.
    EXPECT_EQ(doc.WriteNode(0, &small, 0), 1);
    PBufStream roomy(64);
    EXPECT_EQ(doc.WriteNode(1, &roomy, 2), 0);
    EXPECT_EQ(std::string(roomy.Buffer(), size_t(roomy.Tell())), "  <Two>2</Two>\n");
    EXPECT_EQ(doc.WriteNode(5, &roomy, 0), 1);
}

// Indentation stops growing at 32 blanks: a deeply nested document saves in
// size linear in its node count instead of the square of its depth, and
// reads back the same.
TEST_F(XmlSaveTest, DeepDocumentSavesInLinearSize) {
    constexpr int kDepth = 5000;
    PXML doc;
    int parent = -1;
    for (int i = 0; i < kDepth; ++i) {
        parent = doc.AddNode(parent, "d", i == kDepth - 1 ? "leaf" : nullptr);
        ASSERT_EQ(parent, i);
    }
    std::string file = path("deep.xml");
    ASSERT_EQ(doc.SaveFile(file.c_str()), 0);
    const std::string saved = readFile(file);

    // An element with a child writes its indent twice, once per tag line, plus 9 bytes; the leaf
    // writes it once plus 12. At depth 40 that is 2 * 32 + 9 = 73 bytes, and the whole file comes
    // to 363915.
    size_t expected = 0;
    for (int depth = 0; depth < kDepth; ++depth) {
        const size_t indent = size_t(std::min(depth, 32));
        expected += depth == kDepth - 1 ? indent + std::string("<d>leaf</d>\n").size()
                                        : 2 * indent + std::string("<d>\n</d>\n").size();
    }
    ASSERT_EQ(saved.size(), expected) << "uncapped indentation would take about 25 MB";

    std::vector<std::string> lines;
    std::istringstream in(saved);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), size_t(2 * kDepth - 1));
    // The single chain makes the file symmetric around the leaf: the element at depth d opens on
    // line d and closes on line d counted from the end.
    for (int depth : {0, 1, 31, 32, 33, 40, kDepth - 2}) {
        SCOPED_TRACE(depth);
        const std::string indent(size_t(std::min(depth, 32)), ' ');
        EXPECT_EQ(lines[size_t(depth)], indent + "<d>");
        EXPECT_EQ(lines[lines.size() - 1 - size_t(depth)], indent + "</d>");
    }
    EXPECT_EQ(lines[kDepth - 1], std::string(32, ' ') + "<d>leaf</d>");

    PXML back;
    ErrorChain err;
    ASSERT_FALSE(back.ParseFileStrict(err, file.c_str(), xmlcheck::All)) << err.toString().c_str();
    ASSERT_EQ(back.count(), kDepth);
    EXPECT_EQ(back[kDepth - 1].parent, kDepth - 2);
    EXPECT_STREQ(back[kDepth - 1].text, "leaf");

    // A subtree written on its own starts at the depth asked for, capped too.
    PBufStream out(4096);
    // The node and its leaf would start at depths 100 and 101, and both are held at 32.
    ASSERT_EQ(doc.WriteNode(kDepth - 2, &out, 100), 0);
    EXPECT_EQ(std::string(out.Buffer(), size_t(out.Tell())),
              std::string(32, ' ') + "<d>\n" + std::string(32, ' ') + "<d>leaf</d>\n" + std::string(32, ' ') +
                  "</d>\n");
}

// Many top-level elements, each with children added after all of them: every
// element carries its own children, in document order.
TEST_F(XmlSaveTest, ManyTopLevelElementsKeepTheirChildren) {
    constexpr int kCount = 20000;
    PXML doc;
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(doc.AddNode(-1, "T", nullptr), i);
    // The child of element i gets number kCount + i, 20000 records behind its parent. Writing
    // nodes in number order would put the children after the last T, so SaveFile has to gather
    // them by parent.
    for (int i = 0; i < kCount; ++i) ASSERT_GE(doc.AddNode(i, "c", std::to_string(i).c_str()), 0);
    std::string file = path("many.xml");
    ASSERT_EQ(doc.SaveFile(file.c_str()), 0);
    std::string expected;
    for (int i = 0; i < kCount; ++i) expected += "<T>\n <c>" + std::to_string(i) + "</c>\n</T>\n";
    EXPECT_EQ(readFile(file), expected);
}

}  // namespace

// The child index answers as GetChildren does for every node: parsed
// nesting, nodes added later under earlier parents, a node whose parent
// comes after it, and a parent outside the document.
// A large document answers GetChildren from an index: the answers stay
// those of a scan however the document changes between calls, and calls
// from several threads at once agree.
TEST(XmlDocument, GetChildrenOfALargeDocumentFollowsEveryChange) {
    PXML doc;
    ErrorChain err;
    std::string text = "<R>";
    for (int i = 0; i < 300; ++i) text += "<S><A/><B>" + std::to_string(i) + "</B></S>";
    text += "</R>";
    // The reference answer is read straight from the parent fields. The range runs past both ends,
    // so it takes in -1 for the top level and numbers that belong to no node.
    const auto expectAsScan = [&](const char* when) {
        for (int node = -2; node <= doc.count() + 1; ++node) {
            std::vector<int> want;
            for (int i = 0; i < doc.count(); ++i)
                if (doc[i].parent == node) want.push_back(i);
            Table<int> got;
            doc.GetChildren(node, got);
            ASSERT_EQ(tableOf(got), want) << when << ", node " << node;
        }
    };
    doc.ParseTags(err, text.c_str(), -1, xmlcheck::All);
    ASSERT_FALSE(err);
    ASSERT_GT(doc.count(), 256);
    expectAsScan("parsed");
    // The new nodes get the highest numbers but belong to early parents, so an answer kept from
    // the first round would now lack them.
    ASSERT_GE(doc.AddNode(1, "Late", "t"), 0);
    ASSERT_GE(doc.SetPathText(0, "S/New", "n", true), 0);
    expectAsScan("after nodes were added");
    doc.ParseTags(err, "<T><U/></T>", 2, xmlcheck::All);
    ASSERT_FALSE(err);
    expectAsScan("after a parse under a node");
    // The document shrinks from over 900 nodes to 2 here, so child numbers remembered from before
    // would point past its end.
    doc.nodes.clear();
    doc.ParseTags(err, "<Q><P/></Q>", -1, xmlcheck::All);
    ASSERT_FALSE(err);
    expectAsScan("after the nodes were cleared and parsed again");

    doc.nodes.clear();
    // No GetChildren call is made between this parse and the start of the threads, so the first
    // calls on the new content come from the threads themselves.
    doc.ParseTags(err, text.c_str(), -1, xmlcheck::All);
    ASSERT_FALSE(err);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int node = 0; node < doc.count(); ++node) {
                Table<int> got;
                doc.GetChildren(node, got);
                int expected = 0;
                // Children of a parsed node have higher numbers than the node itself, so the count
                // can start behind it.
                for (int i = node + 1; i < doc.count(); ++i) expected += doc[i].parent == node;
                if (got.count != expected) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(XmlDocument, ChildIndexAnswersAsGetChildren) {
    PXML doc;
    ErrorChain err;
    doc.ParseTags(err, "<R><A><A1/><A2><X/></A2></A><B/><A><A3/></A></R>", -1, xmlcheck::All);
    ASSERT_FALSE(err);
    ASSERT_GE(doc.AddNode(1, "Late", "t"), 0);
    ASSERT_GE(doc.AddNode(-1, "Top", "t"), 0);
    // Ten nodes exist at this point, so Forward becomes node 10 and names 11, a number not yet in
    // use, as its parent.
    const int forward = doc.AddNode(doc.count() + 1, "Forward", "t");
    ASSERT_GE(forward, 0);
    ASSERT_GE(doc.AddNode(forward + 1, "Child", "t"), 0);  // its parent is the node after it
    ASSERT_GE(doc.AddNode(1000, "Stray", "t"), 0);
    PXMLChildIndex index;
    ASSERT_TRUE(index.build(doc));
    for (int node = -2; node <= doc.count() + 1; ++node) {
        Table<int> expected, got(5);
        doc.GetChildren(node, expected);
        got.append(99);  // kept: both append
        index.children(node, got);
        std::vector<int> want{99};
        for (int i : expected) want.push_back(i);
        EXPECT_EQ(tableOf(got), want) << "node " << node;
    }
    Table<int> stray;
    index.children(1000, stray);
    EXPECT_EQ(tableOf(stray), (std::vector<int>{doc.count() - 1}));
}
