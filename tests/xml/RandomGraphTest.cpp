// Random object graphs written and read against text made by the mapper before it was rewritten
// for speed: every value kind, nested objects, collections, string lists and a cycle.

#include "Fixtures.h"
#include "platform/rtl/ClassRegistry.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

// Raw engine output only: the distributions of the standard library differ between versions.
class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}
    quint32 next() { return quint32(engine_()); }
    int below(int bound) { return int(next() % quint32(bound)); }
    bool coin() { return next() & 1; }

    // Values of very different sizes: whole numbers, binary fractions, 15 and 17 digits.
    double real() {
        const double sign = coin() ? -1 : 1;
        switch (below(5)) {
        case 0:
            return sign * below(100000);
        case 1:
            return sign * below(100000) / 8.0;
        case 2:
            return 0;
        default: {
            const double mantissa = double(next() >> 5) / double(1u << 27);
            return sign * (1 + mantissa) * std::pow(10.0, below(41) - 20);
        }
        }
    }

    // Letters, digits, inner blanks and a few letters beyond ASCII; no angle brackets.
    QString text(bool asciiOnly) {
        static const QString alphabet = QStringLiteral("abcXYZ019 .,;:-_=+\"'&");
        static const QString wide = QStringLiteral("\u00e9\u00fc\u20ac\u00df");
        QString t;
        const int n = below(12);
        for (int i = 0; i < n; ++i)
            t += !asciiOnly && below(8) == 0 ? wide[below(int(wide.size()))]
                                             : alphabet[below(int(alphabet.size()))];
        return t.trimmed();
    }

private:
    std::mt19937 engine_;
};

void fillValues(TValues& v, Random& r) {
    v.setInt(int(r.next()));
    v.setCard(r.next());
    v.setSmall(short(r.next()));
    v.setWord(ushort(r.next()));
    v.setTiny((signed char)(r.below(100)));
    v.setByte(uchar(r.next()));
    v.setBig(qint64(quint64(r.next()) << 32 | r.next()));
    v.setUBig(quint64(r.next()) << 32 | r.next());
    v.setLetter(char('a' + r.below(26)));
    v.setWide(QChar(u'A' + r.below(26)));
    v.setFlag(r.coin());
    v.setColour(TValues::TColour(r.below(3)));
    v.setStyles(TValues::TStyles::fromInt(r.below(8)));
    v.setReal(r.real());
    v.setSingle(float(r.real()));
    v.setWhen(TDateTime(r.real()));
    v.setText(r.text(false));
    v.setAnsi(r.text(true).toLatin1());
    v.setShort(r.text(true).toStdString());
    v.setWideText(r.text(false).toStdU16String());
    v.setAny(r.coin() ? QVariant(r.below(1000)) : QVariant(r.text(true)));
    v.setLevel(r.coin() ? TValues::lvLow : TValues::lvHigh);
}

void fillGraph(TSampleGraph& graph, Random& r) {
    graph.setTitle(r.text(false));
    graph.Chain()->setId(r.below(1000));
    graph.Chain()->setNext(graph.Chain());
    const int items = 20 + r.below(20);
    for (int i = 0; i < items; ++i) {
        auto* item = static_cast<TSampleItem*>(graph.Items()->Add());
        item->setKey(int(r.next()));
        fillValues(*item->Values(), r);
        item->Order()->setNumber(r.below(100000));
        item->Order()->setPaid(r.coin());
        item->Order()->setAmount(r.real());
        item->Order()->setOptions(TOrder::TOrderOptions::fromInt(r.below(4)));
        item->Order()->Customer()->setAge(r.below(120));
        for (int n = 1 + r.below(3); n > 0; --n) // a list without lines reads back as one
            item->Notes()->Add(QLatin1Char('n') + r.text(false)); // an empty line reads as none
    }
}

QString golden(const char* name) {
    QFile file(QStringLiteral(KOLVA_XML_TEST_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing " << file.fileName().toStdString();
    return QString::fromUtf8(file.readAll());
}

void writeGolden(const char* name, const QString& text) {
    QFile file(QStringLiteral(KOLVA_XML_TEST_DATA "/") + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

QString writeWith(QObject* object, TTypeKinds kinds) {
    TXMLObjectMapper writer;
    writer.setFindTypes(kinds);
    writer.setRTTIObject(object);
    return writer.GetXML();
}

} // namespace

// Both directions: the text of every listed kind equals the recorded one, and the text of the
// kinds that read back, read into fresh objects, writes again unchanged.
TEST(XMLMapperRandomGraphs, WriteAndReadAsBeforeTheRewrite) {
    RegisterClass<TSampleItem>();
    ScopedSettings dutch("nl_NL");
    const bool record = qEnvironmentVariableIsSet("KOLVA_XML_WRITE_GOLDEN");
    const TTypeKinds readable = TPropAccessor::DefaultFindTypes - tkMethod - tkChar - tkWChar;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Random random(seed);
        TSampleGraph graph;
        fillGraph(graph, random);
        const QString written = TUtilityXML::ObjectToXML(&graph, true);
        const std::string name = "RandomGraph" + std::to_string(seed) + ".xml";
        if (record)
            writeGolden(name.c_str(), written);
        else
            EXPECT_EQ(written, golden(name.c_str()));

        const QString text = writeWith(&graph, readable);
        TSampleGraph copy;
        copy.Chain()->setNext(copy.Chain());
        TXMLObjectMapper reader;
        reader.setFindTypes(readable);
        reader.setRTTIObject(&copy);
        reader.SetXML(text);
        EXPECT_EQ(writeWith(&copy, readable), text);
    }
}

namespace {

// The text with a few random edits: pieces cut out, repeated elsewhere, marks put in.
QString edited(QString text, Random& r) {
    static const QString marks[] = {
        QStringLiteral("<"),    QStringLiteral(">"),       QStringLiteral("/"),
        QStringLiteral("</X>"), QStringLiteral("<NOTES>"), QStringLiteral(" TYPE=\"TSampleItem\""),
        QStringLiteral("\r\n"), QStringLiteral("  ")};
    for (int n = 1 + r.below(4); n > 0 && !text.isEmpty(); --n) {
        const int at = r.below(int(text.size()));
        const int length = 1 + r.below(80);
        switch (r.below(3)) {
        case 0:
            text.remove(at, length % 10);
            break;
        case 1:
            text.insert(r.below(int(text.size())), text.mid(at, length));
            break;
        default:
            text.insert(at, marks[r.below(int(std::size(marks)))]);
        }
    }
    return text;
}

struct Outcome {
    QString written;
    QString failure;
    QStringList boxes;
};

// Reads the text into a fresh graph, through the mapper's own tree or, when `published`, through
// the node tree it publishes (built first, then kept from being rebuilt).
Outcome readInto(const QString& text, TTypeKinds kinds, bool published) {
    Outcome outcome;
    BoxRecorder boxes;
    TSampleGraph copy;
    copy.Chain()->setNext(copy.Chain());
    TXMLObjectMapper reader;
    reader.setFindTypes(kinds);
    reader.setRTTIObject(&copy);
    if (published) {
        reader.Node()->setXML(text);
        reader.Node()->setBuildChildren(false);
    }
    try {
        reader.SetXML(text);
    } catch (const Exception& e) {
        outcome.failure = e.Message();
    }
    TXNode tree;
    tree.setXML(text);
    EXPECT_EQ(reader.Node()->XML(), tree.XML());
    outcome.written = writeWith(&copy, kinds);
    outcome.boxes = boxes.texts;
    return outcome;
}

} // namespace

// The mapper reads through a tree of its own; edited texts give the same objects, failures and
// messages as reading through the published node tree.
TEST(XMLMapperRandomGraphs, EditedTextsReadAsThroughTheNodeTree) {
    RegisterClass<TSampleItem>();
    ScopedSettings dutch("nl_NL");
    const TTypeKinds readable = TPropAccessor::DefaultFindTypes - tkMethod - tkChar - tkWChar;
    Random random(11);
    for (int round = 0; round < 150; ++round) {
        TSampleGraph graph;
        fillGraph(graph, random);
        const QString text = edited(writeWith(&graph, readable), random);
        SCOPED_TRACE(round);
        const Outcome own = readInto(text, readable, false);
        const Outcome published = readInto(text, readable, true);
        EXPECT_EQ(own.written, published.written);
        EXPECT_EQ(own.failure, published.failure);
        EXPECT_EQ(own.boxes, published.boxes);
        if (HasFailure())
            return;
    }
}
