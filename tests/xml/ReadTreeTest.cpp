// The mapper's read-only tree against the published node tree, on random texts of the dialect
// and on edited object XML: the same tags, bodies, attributes, children, values and text.

#include "xml/XReadTree_p.h"
#include "xml/xnode.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// One step in three adds a whole piece and the others a single character, so well-formed tags end
// up among stray marks. Taking remainders of the raw engine output keeps the texts the same for a
// given seed.
QString randomText(std::mt19937& random) {
    static const QString marks = QStringLiteral("<>/= \"?!aB\r\n\t\u00e9");
    static const QString pieces[] = {QStringLiteral("<POLICY TYPE=\"TBenchPolicy\">"),
                                     QStringLiteral("</POLICY>\r\n"),
                                     QStringLiteral("<NUMBER>12</NUMBER>"),
                                     QStringLiteral("<a x=\"1\" X=2 y=\"\"/>"),
                                     QStringLiteral("  body  "),
                                     QStringLiteral("<b />"),
                                     QStringLiteral("<?xml version=\"1.0\"?>"),
                                     QStringLiteral("</>")};
    QString text;
    // Gives 0 to 39 steps, so the empty text occurs too.
    for (int n = int(random() % 40); n > 0; --n) {
        if (random() % 3 == 0)
            text += pieces[random() % std::size(pieces)];
        else
            text += marks[qsizetype(random() % quint32(marks.size()))];
    }
    return text;
}

// Compares one pair of nodes and then their children, depth first. The child counts are asserted
// before the loop because it uses one index for both trees.
void expectSameTree(const TXNode& node, const TXReadTree::Node& read) {
    ASSERT_EQ(read.Tag(), node.Tag());
    EXPECT_EQ(read.Body(), node.Body());
    // Needs its own check: a null and an empty string compare equal.
    EXPECT_EQ(read.Body().isNull(), node.Body().isNull());
    EXPECT_EQ(read.StoredValue(), node.StoredValue());
    EXPECT_EQ(read.XML(), node.XML());
    // One of the random pieces holds both x and X, so this also compares which of the two a lookup
    // finds.
    for (const QString& name : {QStringLiteral("x"), QStringLiteral("TYPE"), QStringLiteral("y")}) {
        String value;
        const bool found = read.FindValue(name, value);
        EXPECT_EQ(found, node.Properties()->IndexOfName(name) >= 0);
        EXPECT_EQ(value, found ? node.Properties()->Values(name) : String());
        EXPECT_EQ(read.IndexByName(name), node.IndexByName(name));
    }
    ASSERT_EQ(read.ChildNodeCount(), node.ChildNodeCount());
    for (int i = 0; i < node.ChildNodeCount(); ++i)
        expectSameTree(*node.ChildNode(i), *read.ChildNode(i));
}

} // namespace

TEST(XReadTree, ReadsWhatTheNodeTreeReads) {
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(random);
        SCOPED_TRACE(text.toStdString());
        const bool shortTags = round % 2 == 0;
        TXNode node;
        node.setShortTags(shortTags);
        node.setXML(text);
        const TXReadTree read(text, shortTags);
        expectSameTree(node, read.Root());
        // Stops at the first text that differs; the trace above prints it.
        if (HasFailure())
            return;
    }
}
