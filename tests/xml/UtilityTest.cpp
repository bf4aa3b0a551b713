// TUtility as a caller of the library sees it after including xml/Utility.h: the object-XML entry
// points beside the foundation's helpers.

#include "xml/Utility.h"

#include "Fixtures.h"
#include "support/Failure.h"

#include <gtest/gtest.h>

namespace {

// No locale is set, because writing and reading share the same settings and the decimal sign
// cancels out. The amount -0.25 is exact in binary, so it can be compared for equality.
TEST(Utility, ObjectMakesTheRoundTripThroughItsXml) {
    TOrder order;
    order.setNumber(7);
    order.setPaid(true);
    order.setAmount(-0.25);
    order.setOptions(TOrder::ooRush);
    order.Customer()->setAge(63);
    const QString xml = TUtility::ObjectToXML(&order, true);
    ASSERT_TRUE(
        xml.startsWith(QStringLiteral("<?xml version=\"1.0\"?>\r\n<Order TYPE=\"TOrder\">")));

    TOrder copy;
    TUtility::XMLToObject(&copy, xml);
    EXPECT_EQ(copy.Number(), 7);
    EXPECT_TRUE(copy.Paid());
    EXPECT_EQ(copy.Amount(), -0.25);
    EXPECT_EQ(copy.Options(), TOrder::ooRush);
    EXPECT_EQ(copy.Customer()->Age(), 63);
    // Writing the copy again also covers written properties that have no check of their own.
    EXPECT_EQ(TUtility::ObjectToXML(&copy, true), xml);
}

TEST(Utility, XmlShownInAnHtmlPageReadsBackIntoTheObject) {
    TOrder order;
    order.setNumber(12);
    // The markup is escaped for display and must be unescaped by prepareHTMLForMsg before the
    // mapper can find any elements in it.
    const QString page = TUtility::prepareMsgForHTML(TUtility::ObjectToXML(&order, false));
    ASSERT_FALSE(page.contains(u'<'));

    TOrder copy;
    TUtility::XMLToObject(&copy, TUtility::prepareHTMLForMsg(page));
    EXPECT_EQ(copy.Number(), 12);
}

// The collection creates its items from the TYPE attribute, so an unknown class fails inside the
// mapping and must surface with its exception class and message.
TEST(Utility, FailureOfTheMappingReachesTheCaller) {
    TCollection lines(&TOrderLine::staticMetaObject);
    EXPECT_EQ(kolva::test::FailureOf([&] {
                  TUtility::XMLToObject(
                      &lines, QStringLiteral("<C><I TYPE=\"TNobody\"><QTY>1</QTY></I></C>"));
              }),
              "EClassNotFound: Error Handling class [TNobody]");
}

} // namespace
