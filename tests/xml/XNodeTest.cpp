/*
 * Feeds texts to TXNode::setXML and compares the resulting tree, as pictured by dump, and the text
 * from XML() with fixed expectations. The dialect is lenient: broken or incomplete input gives
 * some tree instead of a failure, and the tables pin down which one. The remaining tests cover
 * what callers rely on between calls, such as which nodes may be rebuilt, which pointers stay
 * valid and how far lookups ignore case.
 */
#include "xml/xnode.h"

#include "platform/rtl/Exception.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// A compact picture of a tree: tag(attributes)[body]{children}.
QString dump(const TXNode& node) {
    QString out = node.Tag();
    if (node.Properties()->Count() > 0)
        out += u'(' + node.Properties()->lines().join(u',') + u')';
    // An empty part is left out, so a picture cannot tell a null body from an empty one.
    if (!node.Body().isEmpty())
        out += u'[' + node.Body() + u']';
    if (node.ChildNodeCount() > 0) {
        QStringList children;
        for (int i = 0; i < node.ChildNodeCount(); ++i)
            children.append(dump(*node.ChildNode(i)));
        out += u'{' + children.join(u',') + u'}';
    }
    return out;
}

// One text, the dump of the tree it gives, and what XML() then writes. The written text often
// differs from the input, because the reader drops or moves parts that do not fit.
struct ReadCase {
    const char* text;
    const char* tree;
    const char* written;
};

// Text belongs to the next tag that follows it: in <a>x<b>y</b>z</a> the x is still pending when b
// opens, so b gets xy and a gets z. A self-closed first element becomes a child of a root without
// a tag. An attribute value ends at a blank even inside quotes, so "hello world" leaves hello.
// Values are written by looking up the name, so a repeated x is written twice with its first
// value.
const ReadCase workedExamples[] = {
    {R"(<a x="1" y="2">hello</a>)", "a(x=1,y=2)[hello]", "<a x=\"1\" y=\"2\">hello</a>\r\n"},
    {"<a><b>1</b><c/><d /></a>", "a{b[1],c,d}", "<a><b>1</b>\r\n<c />\r\n<d />\r\n</a>\r\n"},
    {R"(<?xml version="1.0"?><r><s>t</s></r>)", "r{s[t]}", "<r><s>t</s>\r\n</r>\r\n"},
    {"<a>  spaced  </a>", "a[spaced]", "<a>spaced</a>\r\n"},
    {R"(<p name="hello world" q=3>v</p>)", "p(name=hello,q=3)[v]",
     "<p name=\"hello\" q=\"3\">v</p>\r\n"},
    {"<a>x<b>y</b>z</a>", "a[z]{b[xy]}", "<a>z<b>xy</b>\r\n</a>\r\n"},
    {"<a>text<b />more</a>", "a[more]{b}", "<a>more<b />\r\n</a>\r\n"},
    {"junk<a>x</a><b>y</b>", "a[junkx]{b[y]}", "<a>junkx<b>y</b>\r\n</a>\r\n"},
    {"<a>x</b>", "a[x]", "<a>x</a>\r\n"},
    {R"(<a x="1"/>)", "{a(x=1)}", "<><a x=\"1\" />\r\n</>\r\n"},
    {R"(<x a="">)", "x(a=)", "<x a=\"\" />\r\n"},
    // The edge cases of the dialect.
    {"<!-- c --><a>1</a>", "!--{a[1]}", "<!--><a>1</a>\r\n</!-->\r\n"},
    {R"(<a href="x/y"/>)", "a(href=x/y\"/)", "<a href=\"x/y\"/\" />\r\n"},
    {"<a\tx=\"1\">v</a>", "a\tx=\"1\"[v]", "<a\tx=\"1\">v</a\tx=\"1\">\r\n"},
    {"<a x=\"1\ty\" z=\">", "a(x=1\ty,z=)", "<a x=\"1\ty\" z=\"\" />\r\n"},
    {"<a v='q'>", "a(v='q')", "<a v=\"'q'\" />\r\n"},
    {"<a x=\"1\" x=\"2\">", "a(x=1,x=2)", "<a x=\"1\" x=\"1\" />\r\n"},
    {"<ns:item ns:a=\"1\"/>", "{ns:item(ns:a=1)}", "<><ns:item ns:a=\"1\" />\r\n</>\r\n"},
    {"<a>&amp;</a>", "a[&amp;]", "<a>&amp;</a>\r\n"},
    {"<a><b>", "a{b}", "<a><b />\r\n</a>\r\n"},
    {"<a>1</a><b/><c>2</c>", "a[1]{b,c[2]}", "<a>1<b />\r\n<c>2</c>\r\n</a>\r\n"},
    {"<a>x>y</a>", "a{x[y]}", "<a><x>y</x>\r\n</a>\r\n"},
    {"<a><", "a", "<a />\r\n"},
    {"<a>oops", "a", "<a />\r\n"},
    {"</>", "{}", "<></>\r\n"},
    {"</", "{}", "<></>\r\n"},
    {"< / >", "", ""},
    {"", "", ""},
};

} // namespace

TEST(XNode, ReadsAndWritesTheWorkedExamples) {
    for (const ReadCase& c : workedExamples) {
        SCOPED_TRACE(c.text);
        TXNode node;
        node.setXML(QString::fromUtf8(c.text));
        const QString written = node.XML(); // before anyone has asked for Properties
        EXPECT_EQ(dump(node), QString::fromUtf8(c.tree));
        EXPECT_EQ(written, QString::fromUtf8(c.written));
        // By now dump has asked for Properties, which must not change the written text.
        EXPECT_EQ(node.XML(), written);
    }
}

TEST(XNode, WrittenTextReadsBackIntoTheSameTree) {
    TXNode root;
    root.setTag(QStringLiteral("order"));
    // Attributes are kept as name=value lines.
    root.Properties()->Add(QStringLiteral("id=7"));
    TXNode* line = root.AddChildNode();
    line->setTag(QStringLiteral("line"));
    line->setBody(QStringLiteral("two apples"));
    line->Properties()->Add(QStringLiteral("qty=2"));
    root.AddChildNode()->setTag(QStringLiteral("empty"));
    TXNode* nested = root.AddChildNode();
    nested->setTag(QStringLiteral("note"));
    nested->AddChildNode()->setTag(QStringLiteral("x"));

    TXNode copy;
    copy.setXML(root.XML());
    EXPECT_EQ(dump(copy), dump(root));
    EXPECT_EQ(copy.XML(), root.XML());
    // The reader links each node to its parent, which AddChildNode alone does not do.
    EXPECT_EQ(copy.ChildNode(2)->ChildNode(0)->Parent(), copy.ChildNode(2));
    EXPECT_EQ(copy.ChildNode(0)->Parent(), &copy);
}

TEST(XNode, ShortTagsDecideHowAnEmptyNodeIsWritten) {
    TXNode node;
    EXPECT_EQ(node.XML(), "");
    // A tag of nothing but white space counts as no tag, and with short tags on, such a node
    // writes nothing.
    node.setTag(QStringLiteral(" \t"));
    EXPECT_EQ(node.XML(), "");
    node.setShortTags(false);
    node.setTag(QString());
    EXPECT_EQ(node.XML(), "<></>\r\n");
    node.setTag(QStringLiteral("e"));
    node.Properties()->Add(QStringLiteral("k=v"));
    // A line without an equals sign has neither name nor value, so only ="" is written for it.
    node.Properties()->Add(QStringLiteral("novalue"));
    EXPECT_EQ(node.XML(), "<e k=\"v\" =\"\"></e>\r\n");
    // A new child takes over the setting of its parent.
    EXPECT_FALSE(node.AddChildNode()->ShortTags());
}

TEST(XNode, NodesBuiltByTheReaderAreNotRebuilt) {
    TXNode node;
    EXPECT_EQ(node.NameSpace(), "");
    EXPECT_EQ(node.Data(), nullptr);
    QObject data;
    node.setData(&data);
    node.setNameSpace(QStringLiteral("ns"));
    node.setXML(QStringLiteral("<a><b>1</b></a>"));
    EXPECT_EQ(node.Data(), &data);
    TXNode* b = node.ChildNode(0);
    // Nodes made by the reader have BuildChildren off, so the setXML below is ignored and b keeps
    // its contents.
    EXPECT_FALSE(b->BuildChildren());
    b->setXML(QStringLiteral("<z/>"));
    EXPECT_EQ(dump(*b), "b[1]");

    // Replaces all children, so b must not be used after this line. Data and NameSpace belong to
    // the node itself and stay.
    node.setXML(QStringLiteral("<c k=\"1\"/>"));
    EXPECT_EQ(dump(node), "{c(k=1)}");
    EXPECT_EQ(node.NameSpace(), "ns");
    EXPECT_TRUE(node.BuildChildren());

    // A reader-built node opened for rebuilding stays within its own subtree.
    TXNode outer;
    outer.setXML(QStringLiteral("<o><i/></o>"));
    TXNode* inner = outer.ChildNode(0);
    inner->setBuildChildren(true);
    // The first element fills the inner node itself and j becomes its child; nothing is attached
    // to outer.
    inner->setXML(QStringLiteral("<i>1</i><j/>"));
    EXPECT_EQ(dump(outer), "o{i[1]{j}}");
}

TEST(XNode, ChildAccessByIndexAndName) {
    TXNode node;
    node.setXML(QStringLiteral("<r><item/><ITEM>2</ITEM><\u00e9/></r>"));
    EXPECT_EQ(node.IndexByName(QStringLiteral("item")), 0);
    EXPECT_EQ(node.IndexByName(QStringLiteral("Item")), 0);
    // Case is ignored for ASCII letters only, so the capital accented letter does not match the
    // small one.
    EXPECT_EQ(node.IndexByName(QStringLiteral("\u00c9")), -1);
    EXPECT_EQ(node.IndexByName(QStringLiteral("\u00e9")), 2);
    EXPECT_EQ(node.IndexByName(QStringLiteral("none")), -1);

    // The node has three children, so these are the nearest invalid indexes on either side. A
    // refused deletion must leave all three in place.
    for (int bad : {-1, 3}) {
        try {
            node.ChildNode(bad);
            ADD_FAILURE() << bad;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(bad));
        }
        EXPECT_THROW(node.DeleteChildNode(bad), EListError);
    }
    EXPECT_EQ(node.ChildNodeCount(), 3);
    node.DeleteChildNode(0);
    EXPECT_EQ(dump(node), "r{ITEM[2],\u00e9}");

    TXNode* added = node.AddChildNode();
    EXPECT_EQ(added->Parent(), nullptr);
    EXPECT_TRUE(added->BuildChildren());
    EXPECT_EQ(node.ChildNode(2), added);
}

// The text passed in may belong to a child or to the node itself. setXML has to hold on to it
// before clearing the tree, or it would read text that is already gone.
TEST(XNode, TextHeldByTheTreeItselfCanBeAssigned) {
    TXNode node;
    node.AddChildNode()->setBody(QStringLiteral("<q/>"));
    node.setXML(node.ChildNode(0)->Body()); // the child goes before the text is read
    EXPECT_EQ(dump(node), "{q}");
    node.setBody(QStringLiteral("<r>1</r>"));
    node.setXML(node.Body());
    EXPECT_EQ(dump(node), "r[1]");
}

// Callers may keep the pointer: a new text refills the same list instead of replacing it. The
// added M=5 is written as 4, because the lookup by name ignores case and finds m first.
TEST(XNode, PropertiesIsOneListForTheNodesLifetime) {
    TXNode node;
    node.setXML(QStringLiteral("<a k=\"1\"><b j=2 J=3/></a>"));
    TStringList* list = node.Properties();
    EXPECT_EQ(node.Properties(), list);
    node.setXML(QStringLiteral("<c m=4>"));
    EXPECT_EQ(node.Properties(), list);
    EXPECT_EQ(list->lines(), QStringList{QStringLiteral("m=4")});
    list->Add(QStringLiteral("M=5"));
    EXPECT_EQ(node.XML(), "<c m=\"4\" M=\"4\" />\r\n");
}

// Without children the body is returned, otherwise the children as written. For <v/> the root has
// no tag and v is its child, so the root returns the whole element and v itself nothing.
TEST(XNode, StoredValueIsTheContentWithoutTheOwnTags) {
    TXNode node;
    node.setXML(QStringLiteral("<v>12</v>"));
    EXPECT_EQ(node.StoredValue(), "12");
    node.setXML(QStringLiteral("<v>x<b>y</b><c/></v>"));
    EXPECT_EQ(node.StoredValue(), "<b>xy</b>\r\n<c />\r\n");
    node.setXML(QStringLiteral("<v/>"));
    EXPECT_EQ(node.StoredValue(), "<v />\r\n");
    EXPECT_EQ(node.ChildNode(0)->StoredValue(), "");
}

TEST(XNode, DeepNestingNeitherRecursesNorFails) {
    // Deep enough that one call per level could exhaust the stack, so the test walks down in a
    // loop too.
    const int depth = 50000;
    QString text;
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("<n>");
    TXNode node;
    node.setXML(text);
    const TXNode* deepest = &node;
    int levels = 1;
    while (deepest->ChildNodeCount() > 0) {
        deepest = deepest->ChildNode(0);
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    // Each of the 49999 outer nodes takes 3 characters for its start tag and 6 for its end tag
    // with line end; the innermost <n /> takes 7 with its line end.
    EXPECT_EQ(node.XML().size(), qsizetype(depth - 1) * 9 + 7);
    // Also makes the node release the deep tree, which must manage without recursion as well.
    node.setXML(QStringLiteral("<a/>"));
    EXPECT_EQ(node.ChildNodeCount(), 1);
}

// The texts differ on every run. Odd rounds draw from the marks of the dialect, even rounds from
// all 16-bit units, lone surrogates included. Nothing is compared: the test passes when reading,
// writing and reading again all finish without a failure.
TEST(XNode, AnyTextGivesSomeTree) {
    auto* random = QRandomGenerator::global();
    const QString alphabet = QStringLiteral("<>/= \"?!ab\r\n\t\u00e9\0");
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int length = int(random->bounded(200));
        for (int i = 0; i < length; ++i)
            text += round % 2 ? alphabet[random->bounded(alphabet.size())]
                              : QChar(char16_t(random->bounded(0x10000)));
        TXNode node;
        node.setXML(text);
        TXNode again;
        again.setXML(node.XML());
        (void)again.StoredValue();
    }
}
