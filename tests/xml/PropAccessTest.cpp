/*
 * Checks how a mapper bound to one object reads and writes that object's properties as text, and
 * how it lists them. A test builds a fixture, binds it with setRTTIObject and then compares
 * GetValue, SetValue, the property lists or the child objects with expected results. Tests whose
 * expected text depends on separators first install Dutch settings. Binding takes a snapshot of
 * the lists, so a change of FindTypes needs a new binding to show. Failures surface either as
 * exceptions or, for some empty texts, as message boxes caught by a BoxRecorder.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

namespace {

// One write followed by a read of the same property. Property names may be in any case, and texts
// are UTF-8.
struct TextCase {
    const char* property;
    const char* assigned;
    // Often differs from the assigned text because reading normalises: "1.234,5" comes back as
    // "1234,5" without the thousands separator, and "12,7" written to an int as "12". Characters
    // read as their code, so "A" gives "65". A float widens to double first, so "0,1" gives
    // "0,100000001490116".
    const char* readBack; // the text read afterwards, or the failure's class and message
};

// Under Dutch regional settings: "," decimal separator, "." thousands separator.
const TextCase textForms[] = {
    {"INT", "12", "12"},
    {"int", " -2147483648 ", "-2147483648"},
    {"INT", "2147483648", "ERangeError: Range check error"},
    {"INT", "12,7", "12"},
    {"INT", "-12,7", "-12"},
    {"INT", "1e3", "1000"},
    {"INT", "abc",
     "EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Double)"},
    {"CARD", "4294967295", "4294967295"},
    {"CARD", "-1", "ERangeError: Range check error"},
    {"SMALL", "-32768", "-32768"},
    {"SMALL", "32768", "ERangeError: Range check error"},
    {"WORD", "65535", "65535"},
    {"WORD", "65536", "ERangeError: Range check error"},
    {"TINY", "-128", "-128"},
    {"TINY", "-129", "ERangeError: Range check error"},
    {"BYTE", "255", "255"},
    {"BYTE", "256", "ERangeError: Range check error"},
    {"BIG", "9223372036854775807", "9223372036854775807"},
    {"BIG", "-9223372036854775808", "-9223372036854775808"},
    {"BIG", "9223372036854775808", "ERangeError: Range check error"},
    {"BIG", "1.234.567", "1234567"},
    {"UBIG", "18446744073709551615", "18446744073709551615"},
    {"UBIG", "18446744073709551616", "ERangeError: Range check error"},
    {"LETTER", "A", "65"},
    {"LETTER", "\xc3\xa9", "233"},
    {"LETTER", "AB", "ERangeError: Range check error"},
    {"LETTER", "\xe2\x82\xac", "ERangeError: Range check error"},
    {"WIDE", "\xe2\x82\xac", "8364"},
    {"FLAG", "True", "True"},
    {"FLAG", "false", "False"},
    {"FLAG", "TRUE", "True"},
    {"FLAG", "FALSE", "False"},
    {"FLAG", "yes", "EPropertyConvertError: Invalid property element: yes"},
    {"COLOUR", "clblue", "clBlue"},
    {"COLOUR", "clPink", "EPropertyConvertError: Invalid property element: clPink"},
    {"LEVEL", "LVHIGH", "lvHigh"},
    {"STYLES", "[fsUnderline, fsBold]", "fsBold,fsUnderline"},
    {"STYLES", "fsItalic fsBold", "fsBold,fsItalic"},
    {"STYLES", "[]", ""},
    {"STYLES", "fsBold,fsNone", "EPropertyConvertError: Invalid property element: fsNone"},
    {"REAL", "1,5", "1,5"},
    {"REAL", "1.234,5", "1234,5"},
    {"REAL", "-0,001", "-0,001"},
    {"REAL", "1e20", "1E20"},
    {"REAL", "123456789012345678", "1,23456789012346E17"},
    {"REAL", "1.5",
     "EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Double)"},
    {"SINGLE", "0,1", "0,100000001490116"},
    {"WHEN", "45000,25", "45000,25"},
    {"TEXT", "Kolv\xc3\xa1 <b>", "Kolv\xc3\xa1 <b>"},
    {"ANSI", "Kolv\xc3\xa1", "Kolv\xc3\xa1"},
    {"SHORT", "abc", "abc"},
    {"WIDETEXT", "wide", "wide"},
    {"ANY", "12", "12"},
    {"ONCHANGE", "x", "EPropertyConvertError: Invalid property type: TChangeEvent"},
    {"NOSUCH", "1", "EPropertyError: Property NOSUCH does not exist"},
};

// Turns either outcome into one string, so that successes and failures fit the same table. Both
// calls share the try block: when SetValue throws, GetValue is skipped and the result is the class
// name and message of the exception.
QString attempt(TTestMapper& mapper, const QString& property, const QString& text) {
    try {
        mapper.SetValue(property, text);
        return mapper.GetValue(property);
    } catch (const Exception& e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
}

} // namespace

TEST(PropAccessor, TextFormsByKind) {
    // Must outlive the loop, since both parsing and formatting use the separators.
    ScopedSettings dutch("nl_NL");
    for (const TextCase& c : textForms) {
        SCOPED_TRACE(std::string(c.property) + " <- " + c.assigned);
        // A fresh object and mapper for each case, so that no value or binding carries over from
        // the case before.
        TValues values;
        TTestMapper mapper;
        mapper.setRTTIObject(&values);
        EXPECT_EQ(attempt(mapper, QString::fromUtf8(c.property), QString::fromUtf8(c.assigned)),
                  QString::fromUtf8(c.readBack));
    }
}

TEST(PropAccessor, ReadsValuesSetInCode) {
    ScopedSettings dutch("nl_NL");
    TValues values;
    values.setReal(1.5);
    // Dates read as a day number counted from 30 December 1899: 1 January 2024 is 45292, and 59
    // days later 29 February is 45351. Midnight adds no fraction.
    values.setWhen(rtl::EncodeDate(2024, 2, 29));
    values.setLetter('A');
    // Above the largest signed 32-bit value, 2147483647, so a read through int would show a
    // negative number.
    values.setCard(3000000000u);
    // Joined out of order on purpose: the text lists the names in the order of their declaration.
    values.setStyles(TValues::fsItalic | TValues::fsUnderline | TValues::fsBold);
    values.setAny(QVariant(2.5));
    TTestMapper mapper;
    mapper.setRTTIObject(&values);
    EXPECT_EQ(mapper.GetValue(QStringLiteral("Real")), "1,5");
    EXPECT_EQ(mapper.GetValue(QStringLiteral("when")), "45351");
    EXPECT_EQ(mapper.GetValue(QStringLiteral("LETTER")), "65");
    EXPECT_EQ(mapper.GetValue(QStringLiteral("CARD")), "3000000000");
    EXPECT_EQ(mapper.GetValue(QStringLiteral("STYLES")), "fsBold,fsItalic,fsUnderline");
    EXPECT_EQ(mapper.GetValue(QStringLiteral("ANY")), "2,5");
    EXPECT_EQ(mapper.GetValue(QStringLiteral("LEVEL")), "0"); // no identifier for the value
    // A variant without a value reads as empty text and does not raise.
    values.setAny(QVariant());
    EXPECT_EQ(mapper.GetValue(QStringLiteral("ANY")), "");
    // A method property has no text for its value, so reading gives the name of its type.
    EXPECT_EQ(mapper.GetValue(QStringLiteral("ONCHANGE")), "TChangeEvent");
}

// Writing an empty text either resets a property or leaves it unchanged and shows a box. Flags,
// enumerations, sets, texts and variants reset, to False, the first name or nothing; numbers,
// characters and methods keep their value.
TEST(PropAccessor, EmptyTextFollowsTheKind) {
    const struct {
        const char* property;
        const char* before;
        const char* after;
        // Holds the exception's class and message, then a second line naming the property and the
        // class of the object.
        const char* box; // the message box shown, or none
        TTypeKind kind;
    } cases[] = {
        {"FLAG", "True", "False", nullptr, tkEnumeration},
        {"COLOUR", "clBlue", "clRed", nullptr, tkEnumeration},
        {"STYLES", "fsBold,fsItalic", "", nullptr, tkSet},
        {"TEXT", "x", "", nullptr, tkUString},
        {"ANSI", "x", "", nullptr, tkLString},
        {"ANY", "x", "", nullptr, tkVariant},
        {"INT", "5", "5",
         "EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type "
         "(Double)\r\nError setting INT on TValues",
         tkInteger},
        {"REAL", "2,5", "2,5",
         "EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type "
         "(Double)\r\nError setting REAL on TValues",
         tkFloat},
        {"LETTER", "66", "66", "ERangeError: Range check error\r\nError setting LETTER on TValues",
         tkChar},
        {"OnChange", "TChangeEvent", "TChangeEvent",
         "EPropertyConvertError: Invalid property type: TChangeEvent\r\nError setting OnChange "
         "on TValues",
         tkMethod},
    };
    ScopedSettings dutch("nl_NL");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        TValues values;
        TTestMapper mapper;
        mapper.setRTTIObject(&values);
        const QString name = QString::fromUtf8(c.property);
        // These two kinds cannot get their starting value as text. A method refuses any text, and
        // LETTER takes a single character, whereas its "before" text "66" is the code that it
        // reads as.
        if (c.kind != tkMethod && c.kind != tkChar)
            mapper.SetValue(name, QString::fromUtf8(c.before));
        // 'B' has code 66, the text expected before the write.
        if (c.kind == tkChar)
            values.setLetter('B');
        // Confirms the starting value; otherwise an "after" equal to "before" would prove nothing.
        ASSERT_EQ(mapper.GetValue(name), QString::fromUtf8(c.before));
        // Created after the setup, so it records just the boxes of the empty write.
        BoxRecorder boxes;
        // No exception may escape here, even for the kinds that refuse an empty text: their error
        // goes to the box.
        mapper.SetValue(name, QString());
        EXPECT_EQ(mapper.GetValue(name), QString::fromUtf8(c.after));
        EXPECT_EQ(boxes.texts, c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList());
        EXPECT_EQ(mapper.I(), c.kind);
    }
}

// TLevel begins at 1, so the 0 that an empty text stands for is out of range. This error reaches
// the caller, unlike the failed conversion of an empty text for an int.
TEST(PropAccessor, EmptyTextOnAnEnumerationWithoutAFirstValueRaises) {
    TValues values;
    TTestMapper mapper;
    mapper.setRTTIObject(&values);
    BoxRecorder boxes;
    EXPECT_THROW(mapper.SetValue(QStringLiteral("LEVEL"), QString()), ERangeError);
    EXPECT_THROW(mapper.SetValue(QStringLiteral("NOSUCH"), QString()), EPropertyError);
    // Both errors were thrown, so neither may also show a box.
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST(PropAccessor, BindingListsTheKindsOfFindTypes) {
    // The default mask has bits 1 to 17 set; adding tkUString sets bit 18 as well.
    EXPECT_EQ(TPropAccessor::DefaultFindTypes.Mask(), 0x0003FFFEu);
    EXPECT_EQ((TPropAccessor::DefaultFindTypes + tkUString).Mask(), 0x0007FFFEu);

    TOrder order;
    TTestMapper mapper;
    // No nested mapper exists until an object with an object property is bound.
    EXPECT_EQ(mapper.NestedCache(), nullptr);
    mapper.setRTTIObject(&order);
    EXPECT_EQ(mapper.TagName(), "Order");
    EXPECT_EQ(mapper.TagClassType(), "TOrder");
    // TOrder publishes six properties, but Remark is of kind tkUString and stays out.
    ASSERT_EQ(mapper.propertyCount(), 5);
    const char* names[] = {"NUMBER", "PAID", "AMOUNT", "OPTIONS", "CUSTOMER"};
    const char* types[] = {"Integer", "Boolean", "Double", "TOrderOptions", "TCustomer"};
    // A bool counts as an enumeration, which is why Paid is tkEnumeration although its type name
    // is "Boolean".
    const TTypeKind kinds[] = {tkInteger, tkEnumeration, tkFloat, tkSet, tkClass};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mapper.propertynames(i), QString::fromLatin1(names[i]));
        EXPECT_EQ(mapper.propertyVarTypes(i), QString::fromLatin1(types[i]));
        EXPECT_EQ(mapper.propertyTypes(i), kinds[i]);
    }
    // Lookup ignores case, while the listed names are upper case. A property that was not listed
    // gives -1, even if the object has it.
    EXPECT_EQ(mapper.indexof(QStringLiteral("amount")), 2);
    EXPECT_EQ(mapper.indexof(QStringLiteral("Remark")), -1);
    // The valid indexes are 0 to 4, so 5 is the first one past the end.
    EXPECT_THROW(mapper.propertynames(5), EListError);
    ASSERT_EQ(mapper.ChildObjectCount(), 1);
    EXPECT_EQ(mapper.ChildObjectName(0), "CUSTOMER");
    EXPECT_EQ(mapper.ChildObject(QStringLiteral("customer")), order.Customer());
    EXPECT_NE(mapper.NestedCache(), nullptr);
    // The nested mapper has the class of its parent, not the base class.
    EXPECT_NE(qobject_cast<TTestMapper*>(mapper.NestedCache()), nullptr);

    TPerson person;
    mapper.setRTTIObject(&person);
    // Both names are ordinary text, so the default kinds list nothing.
    EXPECT_EQ(mapper.propertyCount(), 0);
    EXPECT_EQ(mapper.TagName(), "Order"); // kept once set
    mapper.setFindTypes(mapper.FindTypes() + tkUString);
    // The same object is bound again because the new kinds take effect only at a binding.
    mapper.setRTTIObject(&person);
    EXPECT_EQ(mapper.propertynames(0), "FIRSTNAME");
    EXPECT_EQ(mapper.indexof(QStringLiteral("firstname")), 0);
}

TEST(PropAccessor, TagNamesOfComponentsAndOfNoObject) {
    // Each tag name needs a mapper of its own, because a name once set survives later bindings.
    TTestMapper fresh;
    fresh.setRTTIObject(nullptr);
    EXPECT_EQ(fresh.TagName(), "NULL");
    EXPECT_EQ(fresh.TagClassType(), "nil");
    EXPECT_EQ(fresh.propertyCount(), 0);

    TClerk clerk;
    TTestMapper unnamed;
    unnamed.setRTTIObject(&clerk);
    // A component uses its own Name, even when empty, and does not fall back on the class name.
    EXPECT_EQ(unnamed.TagName(), "");
    EXPECT_EQ(unnamed.TagClassType(), "TClerk");
    clerk.setName(QStringLiteral("Anna"));
    TTestMapper named;
    named.setRTTIObject(&clerk);
    EXPECT_EQ(named.TagName(), "Anna");

    // Unbinding lets go of the old target and its lists.
    named.setRTTIObject(nullptr);
    EXPECT_EQ(named.RTTIObject(), nullptr);
    EXPECT_EQ(named.TagClassType(), "nil");
    EXPECT_EQ(named.propertyCount(), 0);
    // Without a target a read gives empty text. With one bound, an unknown name would raise.
    EXPECT_EQ(named.GetValue(QStringLiteral("AGE")), "");
}

TEST(PropAccessor, AnEmptyObjectPropertyHasAnEnablerWithoutObject) {
    TOrder order;
    // Clears just the pointer; the order still owns and later frees its first customer.
    order.setCustomer(nullptr);
    TTestMapper mapper;
    mapper.setRTTIObject(&order);
    // The property is listed from its type, so it counts as a child even when it points nowhere.
    ASSERT_EQ(mapper.ChildObjectCount(), 1);
    EXPECT_EQ(mapper.ChildObject(QStringLiteral("CUSTOMER")), nullptr);
    // An unknown name gives null too, so the result alone cannot tell it from an empty property.
    EXPECT_EQ(mapper.ChildObject(QStringLiteral("NOSUCH")), nullptr);
    EXPECT_EQ(mapper.GetValue(QStringLiteral("CUSTOMER.AGE")), "");
}

TEST(PropAccessor, DottedNamesReadThroughObjectProperties) {
    TLink a, b, c;
    a.setId(1);
    b.setId(2);
    c.setId(3);
    // Builds the chain a, b, c, with the Next of c left null.
    a.setNext(&b);
    b.setNext(&c);
    TTestMapper mapper;
    mapper.setRTTIObject(&a);
    EXPECT_EQ(mapper.GetValue(QStringLiteral("NEXT.ID")), "2");
    EXPECT_EQ(mapper.GetValue(QStringLiteral("next.next.id")), "3");
    // A part before a dot that is unknown, or that is no object, ends the walk with empty text.
    EXPECT_EQ(mapper.GetValue(QStringLiteral("NONE.ID")), "");
    EXPECT_EQ(mapper.GetValue(QStringLiteral("ID.X")), "");
    EXPECT_THROW(mapper.GetValue(QStringLiteral(".ID")), EPropertyError);
    // The last part is strict: once the object before it is found, an unknown property raises.
    EXPECT_THROW(mapper.GetValue(QStringLiteral("NEXT.NOSUCH")), EPropertyError);
    // Object properties are not read as text.
    EXPECT_THROW(mapper.GetValue(QStringLiteral("NEXT")), EPropertyConvertError);
    // Names reach every published property, listed or not, cut to 255 characters.
    mapper.setFindTypes(TTypeKinds{tkClass});
    mapper.setRTTIObject(&a);
    // Only Next is of kind tkClass. Id is missing from the list, yet the next line still reads it
    // by name.
    EXPECT_EQ(mapper.propertyCount(), 1);
    EXPECT_EQ(mapper.GetValue(QStringLiteral("id")), "1");
    EXPECT_THROW(mapper.GetValue(QStringLiteral("ID") + QString(300, u'x')), EPropertyError);
    try {
        // The message must quote 255 of the 300 characters, which shows where the name is cut.
        mapper.GetValue(QString(300, u'x'));
        ADD_FAILURE();
    } catch (const EPropertyError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Property %1 does not exist").arg(QString(255, u'x')));
    }
}

TEST(PropAccessor, FindTypesReachTheNextBindingButNotAnExistingNestedCache) {
    TOrder order;
    TTestMapper mapper;
    mapper.setRTTIObject(&order);
    mapper.setFindTypes(TTypeKinds{tkClass, tkFloat});
    mapper.setRTTIObject(&order);
    // Amount and Customer are the two properties of the new kinds.
    EXPECT_EQ(mapper.propertyCount(), 2);
    // The nested mapper was made at the first binding and keeps the kinds it was given then.
    EXPECT_EQ(mapper.NestedCache()->FindTypes(), TPropAccessor::DefaultFindTypes);
    TTestMapper other;
    // Set before the first binding, so the nested mapper starts with these kinds.
    other.setFindTypes(TTypeKinds{tkClass, tkFloat});
    other.setRTTIObject(&order);
    EXPECT_EQ(other.NestedCache()->FindTypes(), (TTypeKinds{tkClass, tkFloat}));
}

TEST(PropAccessor, ACycleIsBoundOnceAroundThenCut) {
    TLink a, b;
    a.setId(1);
    b.setId(2);
    a.setNext(&b);
    b.setNext(&a);
    TTestMapper mapper;
    mapper.setRTTIObject(&a);
    EXPECT_EQ(mapper.ChildObject(QStringLiteral("NEXT")), &b);
    // Follows a to b and back to a, whose Id is 1. One more step finds nothing bound and gives
    // empty text; without such a cut, binding a cycle would never end.
    EXPECT_EQ(mapper.GetValue(QStringLiteral("NEXT.NEXT.ID")), "1");
    EXPECT_EQ(mapper.GetValue(QStringLiteral("NEXT.NEXT.NEXT.ID")), "");

    // The shortest cycle: the object is its own child, and that child is still reported.
    TLink self;
    self.setNext(&self);
    mapper.setRTTIObject(&self);
    EXPECT_EQ(mapper.ChildObject(QStringLiteral("NEXT")), &self);
}

TEST(PropAccessor, TheTargetIsHeldWeakly) {
    TTestMapper mapper;
    {
        // Destroyed at the end of this block while the mapper is still bound to it.
        TOrder order;
        mapper.setRTTIObject(&order);
    }
    EXPECT_EQ(mapper.RTTIObject(), nullptr);
    EXPECT_EQ(mapper.GetValue(QStringLiteral("NUMBER")), "");
    // Has no assertion: the test passes if writing without a target does nothing and raises
    // nothing.
    mapper.SetValue(QStringLiteral("NUMBER"), QStringLiteral("1"));
}

namespace {
// Needs no Q_OBJECT, since the event binds to a member function directly and not to a slot looked
// up by name.
class Receiver : public QObject {
public:
    void Changed(QObject* sender) { senders.append(sender); }
    QList<QObject*> senders;
};
} // namespace

TEST(PropAccessor, MethodPropertiesAsCodeAndObject) {
    Receiver receiver;
    TValues source, target;
    TChangeEvent event;
    // Stores the receiver in Data and the call in Code, the two parts compared below.
    event.Bind<&Receiver::Changed>(&receiver);
    source.setOnChange(event);

    TTestMapper mapper;
    mapper.setRTTIObject(&source);
    const TMethod method = mapper.GetMethod(QStringLiteral("onchange"));
    EXPECT_EQ(method.Data, &receiver);
    EXPECT_EQ(method.Code, event.Code);
    EXPECT_THROW(mapper.GetMethod(QStringLiteral("NOSUCH")), EPropertyError);
    // The property exists but holds no method, so this is a conversion error and not a missing
    // property.
    EXPECT_THROW(mapper.GetMethod(QStringLiteral("INT")), EPropertyConvertError);

    mapper.setRTTIObject(&target);
    mapper.SetMethod(QStringLiteral("ONCHANGE"), method);
    // Calls the copied event with target as the sender. One entry in the receiver's list proves
    // that code and object both arrived.
    target.OnChange()(&target);
    EXPECT_EQ(receiver.senders, QList<QObject*>{&target});
    EXPECT_THROW(mapper.SetMethod(QStringLiteral("NOSUCH"), method), EPropertyError);
}
