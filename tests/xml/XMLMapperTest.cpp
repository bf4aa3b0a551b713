/*
 * Writes reflected objects to XML and reads the text back, comparing exact bytes, property values
 * and failure messages. An object is handed to TXMLObjectMapper with setRTTIObject, its settings
 * are made before GetXML or SetXML runs, and TUtilityXML does the same in one call with default
 * settings. Numbers are written with the decimal sign of the current locale, so tests that compare
 * them as text hold a ScopedSettings. Tests that make the reader create objects use the Registered
 * fixture, because the text gives it nothing but a class name.
 */
#include "Fixtures.h"
#include "platform/gui/WinControl.h"
#include "platform/rtl/ClassRegistry.h"
#include "support/Failure.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// The expected text for fillOrder under Dutch settings, hence the comma in 1234,5. The prolog
// takes 21 characters and its line end 2, so OrderXml.mid(23) is the same text without a prolog.
const QString OrderXml = QStringLiteral("<?xml version=\"1.0\"?>\r\n"
                                        "<Order TYPE=\"TOrder\">\r\n"
                                        "<NUMBER>12</NUMBER>\r\n"
                                        "<PAID>True</PAID>\r\n"
                                        "<AMOUNT>1234,5</AMOUNT>\r\n"
                                        "<OPTIONS>ooGift,ooRush</OPTIONS>\r\n"
                                        "<CUSTOMER TYPE=\"TCustomer\">\r\n"
                                        "<AGE>40</AGE>\r\n"
                                        "</CUSTOMER>\r\n"
                                        "</Order>\r\n");

// The remark is a tkUString property, a kind missing from the default FindTypes, so it must not
// show up in OrderXml. The order must have a customer when this is called.
void fillOrder(TOrder& order) {
    order.setNumber(12);
    order.setPaid(true);
    order.setAmount(1234.5);
    order.setOptions(TOrder::ooGift | TOrder::ooRush);
    order.Customer()->setAge(40);
    order.setRemark(QStringLiteral("not written"));
}

using kolva::test::FailureOf;

// Registers the classes that the reader has to create by the name in a TYPE attribute. The
// registration runs once, before the first test of the suite, and nothing here takes it back, so
// plain TEST cases should not count on these classes being unknown.
class Registered : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterClass<TOrderLine>();
        RegisterClass<TMarker>();
        RegisterClass<TClerk>();
        RegisterClass<TWinControl>();
    }
};

} // namespace

TEST(XMLMapper, WritesTheOrderExampleByteForByte) {
    ScopedSettings dutch("nl_NL");
    TOrder order;
    fillOrder(order);
    EXPECT_EQ(TUtilityXML::ObjectToXML(&order, true), OrderXml);
    EXPECT_EQ(TUtilityXML::ObjectToXML(&order, false), OrderXml.mid(23));

    TXMLObjectMapper mapper;
    // Listed properties move from the body into the start tag. Names match whatever their case,
    // and a blank after the comma does no harm. Each attribute is written with a space on both
    // sides, which gives the two spaces between NUMBER and PAID in the expected text.
    mapper.setInTagProperties(QStringLiteral("Number, Paid"));
    mapper.setRTTIObject(&order);
    EXPECT_EQ(mapper.GetXML(),
              QStringLiteral("<Order TYPE=\"TOrder\" NUMBER=\"12\"  PAID=\"True\" >\r\n"
                             "<AMOUNT>1234,5</AMOUNT>\r\n"
                             "<OPTIONS>ooGift,ooRush</OPTIONS>\r\n"
                             "<CUSTOMER TYPE=\"TCustomer\">\r\n"
                             "<AGE>40</AGE>\r\n"
                             "</CUSTOMER>\r\n"
                             "</Order>\r\n"));
    const QString inTag = mapper.GetXML();

    TOrder copy;
    TXMLObjectMapper reader;
    // The same list in other case and with a trailing comma must still name both properties, so
    // that their values are found in the start tag.
    reader.setInTagProperties(QStringLiteral("NUMBER,paid,"));
    reader.setRTTIObject(&copy);
    reader.SetXML(inTag);
    EXPECT_EQ(copy.Number(), 12);
    EXPECT_TRUE(copy.Paid());
    EXPECT_EQ(copy.Amount(), 1234.5);
    // After SetXML the parsed tree stays available through Node.
    EXPECT_EQ(reader.Node()->Tag(), "Order");
}

TEST(XMLMapper, ReadsTheOrderExampleBackIntoTheSameValues) {
    ScopedSettings dutch("nl_NL");
    TOrder order;
    TUtilityXML::XMLToObject(&order, OrderXml);
    EXPECT_EQ(order.Number(), 12);
    EXPECT_TRUE(order.Paid());
    EXPECT_EQ(order.Amount(), 1234.5);
    EXPECT_EQ(order.Options(), TOrder::ooGift | TOrder::ooRush);
    EXPECT_EQ(order.Customer()->Age(), 40);

    // Hand-written: case of names, unknown and repeated elements, another prolog.
    TOrder other;
    // The outer tag need not match the object, so x serves as well as Order. Of the two number
    // elements the first one counts, which leaves 7 and not 8, and Colour is skipped because the
    // order has no such property.
    TUtilityXML::XMLToObject(&other, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                                    "<x><Number>7</Number><number>8</number>"
                                                    "<Colour>red</Colour><Customer><Age>3</Age>"
                                                    "</Customer></x>"));
    EXPECT_EQ(other.Number(), 7);
    EXPECT_EQ(other.Customer()->Age(), 3);
}

TEST(XMLMapper, SettingsOfTheOuterElement) {
    TOrder order;
    fillOrder(order);
    // tkClass is among the kinds asked for below, but without an object the customer gets no
    // element at all.
    order.setCustomer(nullptr);
    TXMLObjectMapper mapper;
    mapper.setShowType(false);
    mapper.setObjectID(QStringLiteral("A-7"));
    mapper.setTagName(QStringLiteral("order"));
    // This set replaces the default kinds. It leaves out PAID, AMOUNT and OPTIONS and lets REMARK
    // in, which the default set would skip.
    mapper.setFindTypes(TTypeKinds{tkInteger, tkClass, tkUString});
    mapper.setRTTIObject(&order);
    EXPECT_EQ(mapper.GetXML(), "<order ID=\"A-7\">\r\n<NUMBER>12</NUMBER>\r\n"
                               "<REMARK>not written</REMARK>\r\n</order>\r\n");
    EXPECT_EQ(mapper.GetSchema(), "<Not Supported/>");
    // Only has to accept the call; no result is checked.
    mapper.SetSchema(QStringLiteral("<x/>"));

    // Nested mappers have the default settings whatever the outer one has.
    TCustomer customer;
    order.setCustomer(&customer);
    mapper.setRTTIObject(&order);
    // ShowType is off for the outer element, yet CUSTOMER still carries its TYPE.
    EXPECT_TRUE(mapper.GetXML().contains("<CUSTOMER TYPE=\"TCustomer\">\r\n<AGE>0</AGE>\r\n"));

    // A null object is written as an element of its own, not as an empty text.
    EXPECT_EQ(TUtilityXML::ObjectToXML(nullptr, false), "<NULL TYPE=\"nil\">\r\n</NULL>\r\n");
    // An object with nothing to write still gets its start and end tag, each on its own line.
    TPerson person;
    EXPECT_EQ(TUtilityXML::ObjectToXML(&person, false),
              "<Person TYPE=\"TPerson\">\r\n</Person>\r\n");
    // Reading into no object has to return without a failure, which is all this call checks.
    TUtilityXML::XMLToObject(nullptr, OrderXml);
}

// For an object property the reader fills the object that is already there and does not create
// one, so a null customer stays null even when the text has a CUSTOMER element.
TEST(XMLMapper, AnObjectPropertyWithoutObject) {
    ScopedSettings dutch("nl_NL");
    TOrder order;
    fillOrder(order);
    order.setCustomer(nullptr);
    const QString xml = TUtilityXML::ObjectToXML(&order, false);
    EXPECT_FALSE(xml.contains("CUSTOMER"));
    TUtilityXML::XMLToObject(&order, OrderXml); // its CUSTOMER element is ignored
    EXPECT_EQ(order.Customer(), nullptr);
}

// Several values sit beyond what a narrower or signed type can hold: 4000000000 is above
// 2147483647, 60000 above 32767 and 200 above 127. The three locales make sure that whatever
// decimal sign is written is also understood on reading.
TEST(XMLMapper, EveryListedKindRoundTrips) {
    for (const char* locale : {"nl_NL", "C", "en_US"}) {
        SCOPED_TRACE(locale);
        ScopedSettings settings(locale);
        TValues values;
        values.setInt(-5);
        values.setCard(4000000000u);
        values.setSmall(-300);
        values.setWord(60000);
        values.setTiny(-7);
        values.setByte(200);
        // The two 64-bit limits need more digits than a double keeps, so passing them through a
        // floating-point value on either side would change them.
        values.setBig(std::numeric_limits<qint64>::min());
        values.setUBig(std::numeric_limits<quint64>::max());
        values.setFlag(true);
        values.setColour(TValues::clGreen);
        values.setStyles(TValues::fsItalic | TValues::fsUnderline);
        // Has 14 significant digits, within the 15 that a double keeps through decimal text, so
        // the exact comparison below is fair as long as the writer does not round further.
        values.setReal(-1234.5678901234);
        values.setSingle(0.25f);
        values.setWhen(45351.75);
        values.setText(QStringLiteral("Kolv\u00e1 tekst"));
        values.setAnsi(QByteArray("Ansi \xe9"));
        values.setShort("short");
        values.setWideText(u"wide");
        values.setAny(QStringLiteral("any"));
        values.setLevel(TValues::lvHigh);

        // tkUString is added for Text. Methods and characters are removed because their written
        // form does not read back, as ReadingStopsAtTheFirstFailure shows for ONCHANGE and LETTER.
        // Both mappers get the same set, so that what one writes the other looks for.
        const TTypeKinds kinds =
            TPropAccessor::DefaultFindTypes + tkUString - tkMethod - tkChar - tkWChar;
        TXMLObjectMapper writer;
        writer.setFindTypes(kinds);
        writer.setRTTIObject(&values);
        const QString xml = writer.GetXML();

        TValues copy;
        TXMLObjectMapper reader;
        reader.setFindTypes(kinds);
        reader.setRTTIObject(&copy);
        reader.SetXML(xml);
        EXPECT_EQ(copy.Int(), values.Int());
        EXPECT_EQ(copy.Card(), values.Card());
        EXPECT_EQ(copy.Small(), values.Small());
        EXPECT_EQ(copy.Word(), values.Word());
        EXPECT_EQ(copy.Tiny(), values.Tiny());
        EXPECT_EQ(copy.Byte(), values.Byte());
        EXPECT_EQ(copy.Big(), values.Big());
        EXPECT_EQ(copy.UBig(), values.UBig());
        EXPECT_EQ(copy.Flag(), values.Flag());
        EXPECT_EQ(copy.Colour(), values.Colour());
        EXPECT_EQ(copy.Styles(), values.Styles());
        EXPECT_EQ(copy.Real(), values.Real());
        EXPECT_EQ(copy.Single(), values.Single());
        EXPECT_EQ(copy.When().Value, values.When().Value);
        EXPECT_EQ(copy.Text(), values.Text());
        EXPECT_EQ(copy.Ansi(), values.Ansi());
        EXPECT_EQ(copy.Short(), values.Short());
        EXPECT_TRUE(copy.WideText() == values.WideText());
        EXPECT_EQ(copy.Any(), values.Any());
        EXPECT_EQ(copy.Level(), values.Level());
        // The writer still points at the first object, so an equal text shows that reading into
        // the copy did not touch it.
        EXPECT_EQ(writer.GetXML(), xml);
    }
}

TEST(XMLMapper, ReadingStopsAtTheFirstFailure) {
    TValues values;
    values.setLevel(TValues::lvLow);
    // A method property is written as its type name, which cannot be read back.
    EXPECT_TRUE(
        TUtilityXML::ObjectToXML(&values, false).contains("<ONCHANGE>TChangeEvent</ONCHANGE>"));
    EXPECT_EQ(FailureOf([&] {
                  TUtilityXML::XMLToObject(&values,
                                           QStringLiteral("<Values><INT>7</INT><ONCHANGE>TChange"
                                                          "Event</ONCHANGE><LEVEL>lvHigh</LEVEL>"
                                                          "</Values>"));
              }),
              "EPropertyConvertError: Invalid property type: TChangeEvent");
    // There is no rollback: INT was set before ONCHANGE failed and keeps its new value, while
    // LEVEL was not reached.
    EXPECT_EQ(values.Int(), 7);
    EXPECT_EQ(values.Level(), TValues::lvLow);
    // A character is written as its code, which is no single character.
    values.setLetter('A');
    EXPECT_EQ(FailureOf([&] {
                  TUtilityXML::XMLToObject(&values, QStringLiteral("<V><LETTER>65</LETTER></V>"));
              }),
              "ERangeError: Range check error");
}

// An empty element means something different per kind. For PAID it gives False and for OPTIONS the
// empty set, but for NUMBER it is a failed conversion: the old 12 stays and a message box reports
// it. Unlike the failures in the test above, this one does not reach the caller, and AMOUNT is
// still read afterwards.
TEST(XMLMapper, EmptyElementsFollowTheEmptyTextRules) {
    ScopedSettings dutch("nl_NL");
    TOrder order;
    fillOrder(order);
    // Must exist before the reading starts, as it collects the texts of the boxes shown meanwhile.
    BoxRecorder boxes;
    TUtilityXML::XMLToObject(&order,
                             QStringLiteral("<Order><NUMBER></NUMBER><PAID/>"
                                            "<OPTIONS></OPTIONS><AMOUNT>2,5</AMOUNT></Order>"));
    EXPECT_EQ(order.Number(), 12);
    EXPECT_FALSE(order.Paid());
    EXPECT_EQ(order.Options(), TOrder::TOrderOptions());
    EXPECT_EQ(order.Amount(), 2.5);
    EXPECT_EQ(boxes.texts,
              QStringList{QStringLiteral(
                  "EVariantTypeCastError: Could not convert variant of type "
                  "(UnicodeString) into type (Double)\r\nError setting NUMBER on TOrder")});
}

TEST(XMLMapper, TextsWithAngleBracketsDoNotSurvive) {
    TOrder order;
    order.setRemark(QStringLiteral("a<b"));
    TXMLObjectMapper mapper;
    // Restricts the mapper to the remark, so no other property of the order takes part in either
    // direction.
    mapper.setFindTypes(TTypeKinds{tkUString});
    mapper.setRTTIObject(&order);
    const QString xml = mapper.GetXML();
    EXPECT_TRUE(xml.contains("<REMARK>a<b</REMARK>"));
    mapper.SetXML(xml);
    EXPECT_EQ(order.Remark(), "ab");
}

TEST_F(Registered, StringListsAndCollectionsRoundTrip) {
    ScopedSettings dutch("nl_NL");
    TBasket basket;
    // Splits into three lines, the middle one empty. That line must keep its own LINE element, or
    // b would move up a place on reading.
    basket.Notes()->setText(QStringLiteral("a\r\n\r\nb"));
    auto* first = static_cast<TOrderLine*>(basket.Lines()->Add());
    first->setQty(2);
    first->setPrice(1.25);
    static_cast<TOrderLine*>(basket.Lines()->Add())->setQty(1);
    const QString xml = TUtilityXML::ObjectToXML(&basket, false);
    EXPECT_EQ(xml, "<Basket TYPE=\"TBasket\">\r\n"
                   "<NOTES TYPE=\"TStringList\">\r\n<LINE INDEX=\"0\">a</LINE><LINE INDEX=\"1\">"
                   "</LINE><LINE INDEX=\"2\">b</LINE></NOTES>\r\n"
                   "<LINES TYPE=\"TCollection\">\r\n"
                   "<OrderLine TYPE=\"TOrderLine\">\r\n<QTY>2</QTY>\r\n<PRICE>1,25</PRICE>\r\n"
                   "</OrderLine>\r\n"
                   "<OrderLine TYPE=\"TOrderLine\">\r\n<QTY>1</QTY>\r\n<PRICE>0</PRICE>\r\n"
                   "</OrderLine>\r\n"
                   "</LINES>\r\n"
                   "</Basket>\r\n");

    // The copy starts with other contents, one note and three items, to show that reading replaces
    // them: afterwards it holds three notes and two items, with nothing of the old ones left.
    TBasket copy;
    copy.Notes()->Add(QStringLiteral("old"));
    copy.Lines()->Add();
    copy.Lines()->Add();
    copy.Lines()->Add();
    TUtilityXML::XMLToObject(&copy, xml);
    EXPECT_EQ(copy.Notes()->lines(), (QStringList{"a", "", "b"}));
    ASSERT_EQ(copy.Lines()->Count(), 2);
    EXPECT_EQ(static_cast<TOrderLine*>(copy.Lines()->Items(0))->Qty(), 2);
    EXPECT_EQ(static_cast<TOrderLine*>(copy.Lines()->Items(0))->Price(), 1.25);
    EXPECT_EQ(static_cast<TOrderLine*>(copy.Lines()->Items(1))->Qty(), 1);
    EXPECT_EQ(TUtilityXML::ObjectToXML(&copy, false), xml);

    // Lines are read from any element, by body, trimmed.
    TStringList lines;
    // The order of the elements decides the place of a line; INDEX is not used, so d comes second
    // in spite of its 9.
    TUtilityXML::XMLToObject(&lines,
                             QStringLiteral("<L><X>  c  </X><LINE INDEX=\"9\">d</LINE></L>"));
    EXPECT_EQ(lines.lines(), (QStringList{"c", "d"}));
}

TEST_F(Registered, CollectionItemsNeedAChildElementAndARegisteredClass) {
    TCollection markers(&TMarker::staticMetaObject);
    markers.Add();
    markers.Add();
    const QString xml = TUtilityXML::ObjectToXML(&markers, false);
    EXPECT_EQ(xml, "<Collection TYPE=\"TCollection\">\r\n<Marker TYPE=\"TMarker\">\r\n</Marker>\r\n"
                   "<Marker TYPE=\"TMarker\">\r\n</Marker>\r\n</Collection>\r\n");
    // A marker has no properties, so its element has no child elements and is skipped on reading.
    // The two old items are removed all the same, which leaves a count of 0.
    TUtilityXML::XMLToObject(&markers, xml);
    EXPECT_EQ(markers.Count(), 0);

    TCollection lines(&TOrderLine::staticMetaObject);
    // Reads a collection with one item of the given class and returns the failure, or "no failure"
    // when there was none.
    const auto read = [&](const char* type) {
        return FailureOf([&] {
            TUtilityXML::XMLToObject(
                &lines,
                QStringLiteral("<C><I TYPE=\"%1\"><QTY>1</QTY></I></C>").arg(QLatin1String(type)));
        });
    };
    EXPECT_EQ(read("TNobody"), "EClassNotFound: Error Handling class [TNobody]");
    // TClerk is registered, so the lookup succeeds, but it cannot be created as an item of a
    // collection. That gives another exception class than the unknown TNobody.
    EXPECT_EQ(read("TClerk"), "EClassCreateError: Error Handling class [TClerk]");
    EXPECT_EQ(read("TOrderLine"), "no failure");
    // One item and not three: the two failed readings left nothing behind in the result.
    EXPECT_EQ(lines.Count(), 1);
    // The text x is no number. The failure keeps the class of the conversion error, but its
    // message is replaced by one that names the class of the item.
    EXPECT_EQ(FailureOf([&] {
                  TUtilityXML::XMLToObject(&lines,
                                           QStringLiteral("<C><I TYPE=\"TOrderLine\"><QTY>x</QTY>"
                                                          "</I></C>"));
              }),
              "EVariantTypeCastError: Error Handling class [TOrderLine]");
}

TEST_F(Registered, OwnedComponentsAreAdded) {
    TComponent shop;
    // Component names become the tags inside _COMPONENTS, and the outer tag comes from the name
    // too.
    shop.setName(QStringLiteral("Shop"));
    (new TClerk(&shop))->setName(QStringLiteral("Anna"));
    auto* bob = new TClerk(&shop);
    bob->setName(QStringLiteral("Bob"));
    bob->setAge(40);
    const QString xml = TUtilityXML::ObjectToXML(&shop, false);
    EXPECT_EQ(xml, "<Shop TYPE=\"TComponent\">\r\n<_COMPONENTS><Anna TYPE=\"TClerk\">\r\n"
                   "<AGE>0</AGE>\r\n</Anna>\r\n<Bob TYPE=\"TClerk\">\r\n<AGE>40</AGE>\r\n</Bob>\r\n"
                   "</_COMPONENTS></Shop>\r\n");

    TComponent copy;
    // Unlike the items of a collection, components already owned are kept and the ones read are
    // added behind them: Carl, then Anna and Bob, makes three.
    auto* kept = new TClerk(&copy);
    kept->setName(QStringLiteral("Carl"));
    TUtilityXML::XMLToObject(&copy, xml);
    ASSERT_EQ(copy.ComponentCount(), 3);
    EXPECT_EQ(copy.Components(0), kept);
    EXPECT_EQ(copy.Components(1)->Name(), "Anna");
    // The component is found although its name is asked for in lower case.
    auto* readBob = qobject_cast<TClerk*>(copy.FindComponent(QStringLiteral("bob")));
    ASSERT_NE(readBob, nullptr);
    EXPECT_EQ(readBob->Age(), 40);

    // Reading the same text twice meets the name Anna again. The component created for it must not
    // stay behind, so the count is still 3.
    EXPECT_EQ(FailureOf([&] { TUtilityXML::XMLToObject(&copy, xml); }),
              "EComponentError: A component named Anna already exists");
    EXPECT_EQ(copy.ComponentCount(), 3);
    // The element is recognised in lower case as well. An unknown class is reported here in other
    // words than for a collection item.
    EXPECT_EQ(FailureOf([&] {
                  TUtilityXML::XMLToObject(&copy,
                                           QStringLiteral("<C><_components><Dan TYPE=\"TNobody\"/>"
                                                          "</_components></C>"));
              }),
              "EClassNotFound: Class TNobody not found");
}

TEST_F(Registered, ControlsReadIntoAWindowedControlBecomeItsChildren) {
    TWinControl form;
    form.setName(QStringLiteral("Form1"));
    form.SetBounds(0, 0, 400, 300);
    auto* panel = new TWinControl(&form);
    panel->setName(QStringLiteral("Panel1"));
    panel->SetBounds(10, 20, 100, 50);
    const QString xml = TUtilityXML::ObjectToXML(&form, false);
    EXPECT_TRUE(xml.contains("<_COMPONENTS><Panel1 TYPE=\"TWinControl\">\r\n<LEFT>10</LEFT>\r\n"
                             "<TOP>20</TOP>\r\n<WIDTH>100</WIDTH>\r\n<HEIGHT>50</HEIGHT>\r\n"
                             "</Panel1>\r\n</_COMPONENTS>"));

    TWinControl copy;
    // The bounds of the form are read into the copy itself, and the panel is created with the copy
    // as its parent. It therefore appears among the Controls and its geometry is relative to the
    // copy.
    TUtilityXML::XMLToObject(&copy, xml);
    ASSERT_EQ(copy.ControlCount(), 1);
    QWidget* child = copy.Controls(0);
    EXPECT_EQ(child->objectName(), "Panel1");
    EXPECT_EQ(child->parentWidget(), &copy);
    EXPECT_EQ(child->geometry(), QRect(10, 20, 100, 50));
    EXPECT_EQ(copy.width(), 400);

    // A control needs a windowed owner.
    TComponent owner;
    EXPECT_EQ(FailureOf([&] {
                  TUtilityXML::XMLToObject(&owner, QStringLiteral("<C><_COMPONENTS><P TYPE=\"TWin"
                                                                  "Control\"/></_COMPONENTS></C>"));
              }),
              "EClassCreateError: Cannot create a TWinControl with a TComponent");
    // The refused control must not be left in the owner.
    EXPECT_EQ(owner.ComponentCount(), 0);
}

// A string list property reaches the writer as an array, which does not convert to text. Written
// directly, tags gives that message unchanged. Each enclosing object property then replaces the
// message with its own name on the way out, so the shelf reports TAGS and the cupboard SHELF,
// while the exception class stays the same.
TEST(XMLMapper, FailuresInsideObjectPropertiesNameTheOutermostProperty) {
    TTags tags;
    tags.setTags(QStringList{"x"});
    TShelf shelf;
    shelf.setTags(&tags);
    TCupboard cupboard;
    cupboard.setShelf(&shelf);
    EXPECT_EQ(FailureOf([&] { TUtilityXML::ObjectToXML(&tags, false); }),
              "EVariantTypeCastError: Could not convert variant of type (Array) into type "
              "(UnicodeString)");
    EXPECT_EQ(FailureOf([&] { TUtilityXML::ObjectToXML(&shelf, false); }),
              "EVariantTypeCastError: Error Outputting for property [TAGS]");
    EXPECT_EQ(FailureOf([&] { TUtilityXML::ObjectToXML(&cupboard, false); }),
              "EVariantTypeCastError: Error Outputting for property [SHELF]");
}

// When the writer comes back to an object it is still busy with, it writes an element without
// contents. Here a holds b, b holds a again, and that third element ends the walk.
TEST(XMLMapper, ACyclicGraphIsWrittenOnceAroundAndReadBack) {
    TLink a, b;
    a.setId(1);
    b.setId(2);
    a.setNext(&b);
    b.setNext(&a);
    const QString xml = TUtilityXML::ObjectToXML(&a, false);
    EXPECT_EQ(xml, "<Link TYPE=\"TLink\">\r\n<ID>1</ID>\r\n<NEXT TYPE=\"TLink\">\r\n<ID>2</ID>\r\n"
                   "<NEXT TYPE=\"TLink\">\r\n</NEXT>\r\n</NEXT>\r\n</Link>\r\n");
    TLink c, d;
    // The reader creates no linked objects, so c and d must already form a cycle of the same
    // shape. The innermost NEXT leads back to c but is empty, so the Id of 1 read earlier stays.
    c.setNext(&d);
    d.setNext(&c);
    TUtilityXML::XMLToObject(&c, xml);
    EXPECT_EQ(c.Id(), 1);
    EXPECT_EQ(d.Id(), 2);

    TLink self;
    self.setId(5);
    self.setNext(&self);
    EXPECT_EQ(
        TUtilityXML::ObjectToXML(&self, false),
        "<Link TYPE=\"TLink\">\r\n<ID>5</ID>\r\n<NEXT TYPE=\"TLink\">\r\n</NEXT>\r\n</Link>\r\n");
}

TEST(XMLMapper, TheMapperIsItselfReflectable) {
    TXMLObjectMapper mapper;
    QStringList names;
    for (const TPropInfo& p : rtl::GetPropList(&mapper))
        names.append(p.Name);
    // The order of the names counts as well, since the lists are compared element by element.
    EXPECT_EQ(names, (QStringList{"RTTIObject", "TagName", "TagClassType", "FindTypes",
                                  "InTagProperties", "ShowType", "ObjectID", "XML", "Schema"}));
    EXPECT_EQ(rtl::GetPropText(&mapper, QStringLiteral("FindTypes")),
              "tkInteger,tkChar,tkEnumeration,tkFloat,tkString,tkSet,tkClass,tkMethod,tkWChar,"
              "tkLString,tkWString,tkVariant,tkArray,tkRecord,tkInterface,tkInt64,tkDynArray");
    // A set is given back without brackets but is accepted with them.
    rtl::SetPropText(&mapper, QStringLiteral("FindTypes"), QStringLiteral("[tkUString]"));
    EXPECT_EQ(mapper.FindTypes(), TTypeKinds{tkUString});
    EXPECT_EQ(rtl::GetPropText(&mapper, QStringLiteral("Schema")), "<Not Supported/>");
}
