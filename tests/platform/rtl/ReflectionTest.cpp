/*
 * Exercises the rtl reflection calls on the fixture classes and pins the kinds, type names, values
 * and failures they give. A name is first looked up as a TPropInfo, which the object and method
 * accessors then take along with the object, while the text accessors take the name directly.
 * FailureOf turns an exception into one string, so its class and message are checked together. The
 * last test covers the parsing of floating-point text under two format settings.
 */
#include "ReflectionFixtures.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/FloatText.h"
#include "platform/rtl/PropValue.h"
#include "platform/rtl/StringList.h"
#include "support/Failure.h"

#include <gtest/gtest.h>

namespace {

using kolva::test::FailureOf;

} // namespace

TEST(Reflection, KindAndTypeNameFollowTheDeclaredType) {
    // Different C++ types may share a result: qint64 and long both give "Int64", QChar and
    // char16_t both give "Char". The rows follow the declaration order in TKinds.
    const struct {
        const char* name;
        TTypeKind kind;
        // Null leaves the type name unchecked, as for the plain function pointer Proc.
        const char* typeName;
    } expected[] = {
        {"Int", tkInteger, "Integer"},
        {"Card", tkInteger, "Cardinal"},
        {"Small", tkInteger, "SmallInt"},
        {"Word", tkInteger, "Word"},
        {"Tiny", tkInteger, "ShortInt"},
        {"Byte", tkInteger, "Byte"},
        {"Ucs4", tkInteger, "UCS4Char"},
        {"Letter", tkChar, "AnsiChar"},
        {"Wide", tkWChar, "Char"},
        {"Unit", tkWChar, "Char"},
        {"Flag", tkEnumeration, "Boolean"},
        {"Colour", tkEnumeration, "TColour"},
        {"Styles", tkSet, "TStyles"},
        {"Real", tkFloat, "Double"},
        {"Single", tkFloat, "Single"},
        {"When", tkFloat, "TDateTime"},
        {"Big", tkInt64, "Int64"},
        {"UBig", tkInt64, "UInt64"},
        {"Long", tkInt64, "Int64"},
        {"Ansi", tkLString, "AnsiString"},
        {"Text", tkUString, "string"},
        {"Short", tkString, "ShortString"},
        {"WideText", tkWString, "WideString"},
        {"Any", tkVariant, "Variant"},
        {"Object", tkClass, "TObject"},
        {"Self", tkClass, "TKinds"},
        {"OnNotify", tkMethod, "TNotify"},
        {"Lines", tkDynArray, "QStringList"},
        {"Numbers", tkDynArray, "QList<int>"},
        {"Point", tkRecord, "QPoint"},
        {"Meta", tkClassRef, "TClass"},
        {"Raw", tkPointer, "Pointer"},
        {"Shared", tkInterface, "QSharedPointer<QObject>"},
        {"Proc", tkProcedure, nullptr},
    };
    const TPropList list = rtl::GetPropList(&TKinds::staticMetaObject);
    // Stops the test on a mismatch, because the loop uses one index for both sequences and a
    // longer list would run past the end of the table.
    ASSERT_EQ(list.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(list[i].Name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(list[i].Kind, expected[i].kind);
        if (expected[i].typeName) {
            EXPECT_EQ(list[i].TypeName, QString::fromLatin1(expected[i].typeName));
        }
    }
}

TEST(Reflection, PublishedPropertiesOfDescendantsAndOfQtClasses) {
    QStringList names;
    for (const TPropInfo& p : rtl::GetPropList(&TMoreKinds::staticMetaObject))
        names.append(p.Name);
    // The redeclared Int takes the place of the inherited one instead of being added at the end:
    // it is still first, occurs once, and Extra follows the inherited properties.
    EXPECT_EQ(names.first(), "Int");
    EXPECT_EQ(names.last(), "Extra");
    EXPECT_EQ(names.count("Int"), 1);
    TMoreKinds more;
    // Lookup ignores case, and the descendant's declaration wins: the kind is that of a QString,
    // not of the inherited int.
    EXPECT_EQ(rtl::GetPropInfo(&more, QStringLiteral("INT")).Kind, tkUString);
    EXPECT_EQ(rtl::GetPropText(&more, QStringLiteral("int")), "text");
    EXPECT_EQ(FailureOf([&] { rtl::SetPropText(&more, QStringLiteral("Int"), "1"); }),
              "EPropertyError: Property Int is read-only");

    // Qt allows a QWidget only once a QApplication exists, so the test program must have created
    // one by now.
    TPlainWidget widget;
    // An assertion, since the next line reads element 0.
    ASSERT_EQ(rtl::GetPropList(&widget).size(), 1);
    EXPECT_EQ(rtl::GetPropList(&widget)[0].Name, "Tag");
    // FindPropInfo reports an unpublished property through its result, where GetPropInfo raises an
    // exception.
    EXPECT_FALSE(rtl::FindPropInfo(widget.metaObject(), QStringLiteral("objectName")));
    EXPECT_EQ(FailureOf([&] { rtl::GetPropInfo(&widget, QStringLiteral("geometry")); }),
              "EPropertyError: Property geometry does not exist");
    // A null object gives the same failure as an unknown name, so callers have one error to
    // handle.
    EXPECT_EQ(FailureOf([&] { rtl::GetPropInfo(nullptr, QStringLiteral("Tag")); }),
              "EPropertyError: Property Tag does not exist");

    kolva::test::TScoped scoped;
    EXPECT_EQ(rtl::ClassName(&scoped), "TScoped");
    EXPECT_EQ(scoped.ClassName(), "TScoped");
    // The cast gives the null literal the type QObject*; a null object has an empty class name.
    EXPECT_EQ(rtl::ClassName(static_cast<QObject*>(nullptr)), "");
    EXPECT_TRUE(rtl::InheritsFrom(&more, &TKinds::staticMetaObject));
    EXPECT_FALSE(rtl::InheritsFrom(&scoped, &TKinds::staticMetaObject));
    // Null descends from nothing, so the answer is false and no exception is raised.
    EXPECT_FALSE(rtl::InheritsFrom(nullptr, &TKinds::staticMetaObject));
}

TEST(Reflection, KindsWithoutTextForm) {
    const struct {
        const char* name;
        const char* failure;
    } cases[] = {
        {"Object", "EPropertyConvertError: Invalid property type: TObject"},
        {"Point", "EPropertyConvertError: Invalid property type: QPoint"},
        {"Meta", "EPropertyConvertError: Invalid property type: TClass"},
        {"Raw", "EPropertyConvertError: Invalid property type: Pointer"},
        {"Shared", "EPropertyConvertError: Invalid property type: QSharedPointer<QObject>"},
    };
    TKinds kinds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(FailureOf([&] { rtl::GetPropText(&kinds, name); }),
                  QString::fromLatin1(c.failure));
        // Writing must fail with the same text as reading. The "1" plays no part in the message,
        // which names only the property's type.
        EXPECT_EQ(FailureOf([&] { rtl::SetPropText(&kinds, name, "1"); }),
                  QString::fromLatin1(c.failure));
    }
    // Lists fail differently from the kinds above: the error is that of a variant conversion, and
    // its two types swap places between reading and writing.
    EXPECT_EQ(FailureOf([&] { rtl::GetPropText(&kinds, QStringLiteral("Lines")); }),
              "EVariantTypeCastError: Could not convert variant of type (Array) into type "
              "(UnicodeString)");
    EXPECT_EQ(FailureOf([&] { rtl::SetPropText(&kinds, QStringLiteral("Lines"), "a"); }),
              "EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type "
              "(Array)");
    // An event has a text form even when unassigned, namely the name of its type.
    EXPECT_EQ(rtl::GetPropText(&kinds, QStringLiteral("OnNotify")), "TNotify");
    EXPECT_EQ(rtl::GetPropText(&kinds, QStringLiteral("Unit")), "0");
    // 4294967295 is 2^32 - 1, the largest value of 32 unsigned bits; passing through a signed
    // 32-bit integer would bring it back as -1.
    rtl::SetPropText(&kinds, QStringLiteral("Ucs4"), QStringLiteral("4294967295"));
    EXPECT_EQ(rtl::GetPropText(&kinds, QStringLiteral("Ucs4")), "4294967295");

    // Stored through Qt's own setProperty, then read through the rtl call, so both must agree on
    // the same member.
    kinds.setProperty("Self", QVariant::fromValue(&kinds));
    EXPECT_EQ(rtl::GetObjectProp(&kinds, rtl::GetPropInfo(&kinds, QStringLiteral("self"))), &kinds);
    // An unset object property is not an error: it yields nullptr. Asking for an object from a
    // property of another kind, such as Int below, raises.
    EXPECT_EQ(rtl::GetObjectProp(&kinds, rtl::GetPropInfo(&kinds, QStringLiteral("Object"))),
              nullptr);
    EXPECT_EQ(FailureOf([&] {
                  rtl::GetObjectProp(&kinds, rtl::GetPropInfo(&kinds, QStringLiteral("Int")));
              }),
              "EPropertyConvertError: Invalid property type: Integer");
}

TEST(Reflection, MethodsAreBoundPairs) {
    // The handler is an ordinary member function. Bind takes it as a template argument, so Target
    // needs neither Q_OBJECT nor a slot.
    struct Target : QObject {
        void Handle(QObject* sender) { last = sender; }
        QObject* last = nullptr;
    };
    TNotify unassigned;
    EXPECT_FALSE(unassigned.Assigned());
    // Calling an unassigned event must simply return, so callers need not test Assigned() first.
    unassigned(nullptr);

    // Held by a unique_ptr so that the object can be destroyed halfway through the test.
    auto target = std::make_unique<Target>();
    TNotify event;
    event.Bind<&Target::Handle>(target.get());
    TKinds kinds;
    event(&kinds);
    EXPECT_EQ(target->last, &kinds);
    const TPropInfo p = rtl::GetPropInfo(&kinds, QStringLiteral("OnNotify"));
    rtl::SetMethodProp(&kinds, p, event);
    // Equality covers the pair after a round trip through the property: the value read back must
    // match the one that was set.
    EXPECT_TRUE(rtl::GetMethodProp(&kinds, p) == event);
    target.reset();
    // The property still holds its copy of the event, yet that copy must notice that the target
    // was deleted and report itself unassigned.
    EXPECT_FALSE(kinds.OnNotify().Assigned());
    kinds.OnNotify()(&kinds); // its object is gone: nothing happens
}

TEST(Reflection, FloatTextUnderRegionalSettings) {
    const TFormatSettings dutch = TFormatSettings::FromLocale(QStringLiteral("nl_NL"));
    const TFormatSettings plain;
    // With Dutch settings the comma is the decimal sign and the point separates thousands, so
    // "1.234,5" is 1234.5. Separators must leave groups of three: "1.23,4" has a group of two,
    // "1234.567" starts with four digits and ".123" has none in front. "1e400" is refused because
    // it exceeds the range of a double.
    const struct {
        const char* text;
        bool dutch;
        bool ok;
        double value;
    } cases[] = {
        {"1,5", true, true, 1.5},
        {"1.234,5", true, true, 1234.5},
        {"12.345.678,25", true, true, 12345678.25},
        {"  -1,5e3 ", true, true, -1500},
        {"+3", true, true, 3},
        {",5", true, true, 0.5},
        {"5,", true, true, 5},
        {"1.5", true, false, 0},
        {"1.23,4", true, false, 0},
        {"1234.567", true, false, 0},
        {".123", true, false, 0},
        {"1,5", false, false, 0},
        {"1,234.5", false, true, 1234.5},
        {"1e400", false, false, 0},
        {"1e", false, false, 0},
        {"", false, false, 0},
        {"--1", false, false, 0},
        {"1 000", false, false, 0},
        {"inf", false, false, 0},
        {"0x10", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A value that no case expects, so a successful parse that failed to store its result
        // would show up.
        double value = -99;
        EXPECT_EQ(rtl::TryStrToFloat(QString::fromLatin1(c.text), value, c.dutch ? dutch : plain),
                  c.ok);
        // After a failed parse the content of value is left unchecked, so callers should not rely
        // on it.
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}
