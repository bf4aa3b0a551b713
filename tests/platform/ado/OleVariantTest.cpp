/*
 * Checks the OLE variant type from three sides: the type code a value gets from the C++ type it is
 * built from, the conversions between numbers, text, dates and booleans, and the error raised when
 * a conversion is impossible. Text conversions follow format settings shared by the program, so
 * the test that changes them puts the defaults back at its end.
 */
#include "platform/ado/OleVariant.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/TypInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(OleVariant, EmptyAndNullAreTwoThings) {
    const OleVariant empty;
    const OleVariant null = OleVariant::Null();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsNull());
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(null.IsEmpty());
    EXPECT_FALSE(empty == null);
    // An empty variant converts to zero or empty text, whereas Null refuses both conversions with
    // an exception.
    EXPECT_EQ(empty.AsInteger(), 0);
    EXPECT_EQ(empty.AsString(), "");
    EXPECT_THROW(null.AsInteger(), EVariantTypeCastError);
    EXPECT_THROW(null.AsString(), EVariantTypeCastError);
}

TEST(OleVariant, TypeCodesAreOles) {
    EXPECT_EQ(OleVariant(qint16(2)).VarType(), varSmallint);
    EXPECT_EQ(OleVariant(3).VarType(), varInteger);
    EXPECT_EQ(OleVariant(1.5f).VarType(), varSingle);
    EXPECT_EQ(OleVariant(2.5).VarType(), varDouble);
    EXPECT_EQ(OleVariant(TDateTime(1.0)).VarType(), varDate);
    EXPECT_EQ(OleVariant(u"x").VarType(), varOleStr);
    EXPECT_EQ(OleVariant(true).VarType(), varBoolean);
    EXPECT_EQ(OleVariant(qint64(1) << 40).VarType(), varInt64);
    EXPECT_EQ(OleVariant(QByteArray("\x01")).VarType(), varArray | varByte);
}

TEST(OleVariant, Conversions) {
    // A comma as decimal sign and d-m-yyyy dates make it visible that conversions read these
    // settings rather than fixed ones.
    TFormatSettings dutch;
    dutch.DecimalSeparator = u',';
    dutch.ShortDateFormat = QStringLiteral("d-m-yyyy");
    dutch.DateSeparator = u'-';
    SetFormatSettings(dutch);
    EXPECT_EQ(OleVariant(u"42").AsInteger(), 42);
    EXPECT_EQ(OleVariant(u" 7 ").AsInteger(), 7);
    EXPECT_EQ(OleVariant(u"2,5").AsInteger(), 2); // halves to even
    EXPECT_EQ(OleVariant(3.5).AsInteger(), 4);
    // True becomes -1, all bits set, as OLE stores a boolean.
    EXPECT_EQ(OleVariant(true).AsInteger(), -1);
    EXPECT_EQ(OleVariant(2.5).AsString(), "2,5");
    EXPECT_EQ(OleVariant(17).AsString(), "17");
    EXPECT_EQ(OleVariant(false).AsString(), "False");
    // The whole part counts days from 30 December 1899, so 45000 is 15 March 2023, and .5 is noon.
    // A zero fraction leaves the time out, as the next check shows.
    EXPECT_EQ(OleVariant(TDateTime(45000.5)).AsString(), "15-3-2023 12:00:00");
    EXPECT_EQ(OleVariant(TDateTime(45000.0)).AsString(), "15-3-2023");
    EXPECT_TRUE(OleVariant(u"TRUE").AsBoolean());
    EXPECT_FALSE(OleVariant(0).AsBoolean());
    EXPECT_DOUBLE_EQ(OleVariant(u"1,25").AsDouble(), 1.25);
    SetFormatSettings(TFormatSettings());
}

TEST(OleVariant, ConversionsThatCannotBeMadeSaySo) {
    const struct {
        OleVariant value;
        const char* message;
    } cases[] = {
        {OleVariant(u"abc"),
         "Could not convert variant of type (UnicodeString) into type (Integer)"},
        {OleVariant::Null(), "Could not convert variant of type (Null) into type (Integer)"},
        {OleVariant(qint64(1) << 40),
         "Could not convert variant of type (Int64) into type (Integer)"},
        {OleVariant(QByteArray("x")),
         "Could not convert variant of type (Array Byte) into type (Integer)"},
    };
    // A case that raises nothing is a failure too. The third value, 2 to the power 40, is a number
    // but does not fit in 32 bits.
    for (const auto& c : cases) {
        try {
            c.value.AsInteger();
            ADD_FAILURE() << c.message;
        } catch (const EVariantTypeCastError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

} // namespace
