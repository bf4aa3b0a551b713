/*
 * Gives the mapper tests objects to bind, write and read back, plus two guards that swap shared
 * state for the length of a test. The property classes get their accessors and storage from one
 * macro, and Qt's meta-object makes those accessors reachable by name. Pointer properties with a
 * setter merely refer to an object, while the read-only ones in TBasket, TSampleItem and
 * TSampleGraph hand out the addresses of members that the parent owns. BoxRecorder and
 * ScopedSettings save the old handler or settings when built and put them back when destroyed, so
 * nested ones must end in reverse order.
 */
#pragma once
// Small classes of published properties, as a user of the library would declare them.

#include "platform/gui/MessageBox.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/StringList.h"
#include "xml/XMLMapper.h"

#include <QStringList>
#include <QVariant>
#include <memory>

// Expands to a getter, a setter and a value-initialised member, so numbers start at 0 and pointers
// at null. It leaves the access level at private: whatever follows it in a class needs its own
// "public:" to be reachable.
#define KOLVA_FIELD(Type, Name)                                                                    \
public:                                                                                            \
    Type Name() const {                                                                            \
        return Name##_;                                                                            \
    }                                                                                              \
    void set##Name(Type const& value) {                                                            \
        Name##_ = value;                                                                           \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Type Name##_{};

class TCustomer : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Age READ Age WRITE setAge)
    KOLVA_FIELD(int, Age)
};

// Starts with a customer of its own. Customer is a plain pointer that the setter can redirect or
// clear, while owned_ keeps the first customer alive until the order dies. The constructor body
// runs after all members are initialised, so owned_ is already filled there although it is
// declared last.
class TOrder : public TPersistent {
    Q_OBJECT
public:
    // Values are single bits, so a set is their sum: 0x3 means both options.
    enum TOrderOption { ooGift = 0x1, ooRush = 0x2 };
    Q_DECLARE_FLAGS(TOrderOptions, TOrderOption)
    Q_FLAG(TOrderOptions)

    TOrder() { setCustomer(owned_.get()); }

private:
    // Declaration order matters: the binding test expects Number to Customer at indexes 0 to 4.
    // Remark is ordinary text, which the default FindTypes skips, so it gets no index.
    Q_PROPERTY(int Number READ Number WRITE setNumber)
    Q_PROPERTY(bool Paid READ Paid WRITE setPaid)
    Q_PROPERTY(double Amount READ Amount WRITE setAmount)
    Q_PROPERTY(TOrderOptions Options READ Options WRITE setOptions)
    Q_PROPERTY(TCustomer* Customer READ Customer WRITE setCustomer)
    Q_PROPERTY(QString Remark READ Remark WRITE setRemark)
    KOLVA_FIELD(int, Number)
    KOLVA_FIELD(bool, Paid)
    KOLVA_FIELD(double, Amount)
    KOLVA_FIELD(TOrderOptions, Options)
    KOLVA_FIELD(TCustomer*, Customer)
    KOLVA_FIELD(QString, Remark)
    std::unique_ptr<TCustomer> owned_ = std::make_unique<TCustomer>();
};

// Lets two enumerators be joined with | into a TOrderOptions instead of decaying to int. It has to
// stand outside the class.
Q_DECLARE_OPERATORS_FOR_FLAGS(TOrder::TOrderOptions)

struct TChangeEvent : TMethodOf<QObject*> {
    // A gadget has a meta-object without being a QObject, so the event stays copyable, as the
    // by-value getter and setter require.
    Q_GADGET
};

// One published property of every kind that reads and writes as text.
class TValues : public TPersistent {
    Q_OBJECT
public:
    // Counts from 0, so a fresh object holds clRed, and clRed is also what an empty text sets.
    enum TColour { clRed, clGreen, clBlue };
    Q_ENUM(TColour)
    enum TStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4 };
    // The constructor sets fsBold, so a fresh object starts with a set that is not empty.
    Q_DECLARE_FLAGS(TStyles, TStyle)
    Q_FLAG(TStyles)

    enum TLevel { lvLow = 1, lvHigh = 2 };
    // Has no enumerator for 0, yet a fresh object holds 0. Such a level reads as "0" instead of a
    // name, and an empty text has no first value to fall back on.
    Q_ENUM(TLevel)

    TValues() { setStyles(fsBold); }

    // The integer properties cover signed and unsigned widths from 8 to 64 bits, so that range
    // checks can be tried at both ends of a type, such as -128 and -129 for Tiny.
    Q_PROPERTY(int Int READ Int WRITE setInt)
    Q_PROPERTY(uint Card READ Card WRITE setCard)
    Q_PROPERTY(short Small READ Small WRITE setSmall)
    Q_PROPERTY(ushort Word READ Word WRITE setWord)
    Q_PROPERTY(signed char Tiny READ Tiny WRITE setTiny)
    Q_PROPERTY(uchar Byte READ Byte WRITE setByte)
    Q_PROPERTY(qint64 Big READ Big WRITE setBig)
    Q_PROPERTY(quint64 UBig READ UBig WRITE setUBig)
    Q_PROPERTY(char Letter READ Letter WRITE setLetter)
    Q_PROPERTY(QChar Wide READ Wide WRITE setWide)
    Q_PROPERTY(bool Flag READ Flag WRITE setFlag)
    Q_PROPERTY(TColour Colour READ Colour WRITE setColour)
    Q_PROPERTY(TStyles Styles READ Styles WRITE setStyles)
    Q_PROPERTY(double Real READ Real WRITE setReal)
    Q_PROPERTY(float Single READ Single WRITE setSingle)
    Q_PROPERTY(TDateTime When READ When WRITE setWhen)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QByteArray Ansi READ Ansi WRITE setAnsi)
    Q_PROPERTY(std::string Short READ Short WRITE setShort)
    Q_PROPERTY(std::u16string WideText READ WideText WRITE setWideText)
    Q_PROPERTY(QVariant Any READ Any WRITE setAny)
    Q_PROPERTY(TChangeEvent OnChange READ OnChange WRITE setOnChange)
    Q_PROPERTY(TLevel Level READ Level WRITE setLevel)
    KOLVA_FIELD(int, Int)
    KOLVA_FIELD(uint, Card)
    KOLVA_FIELD(short, Small)
    KOLVA_FIELD(ushort, Word)
    KOLVA_FIELD(signed char, Tiny)
    KOLVA_FIELD(uchar, Byte)
    KOLVA_FIELD(qint64, Big)
    KOLVA_FIELD(quint64, UBig)
    KOLVA_FIELD(char, Letter)
    KOLVA_FIELD(QChar, Wide)
    KOLVA_FIELD(bool, Flag)
    KOLVA_FIELD(TColour, Colour)
    KOLVA_FIELD(TStyles, Styles)
    KOLVA_FIELD(double, Real)
    KOLVA_FIELD(float, Single)
    KOLVA_FIELD(TDateTime, When)
    KOLVA_FIELD(QString, Text)
    KOLVA_FIELD(QByteArray, Ansi)
    KOLVA_FIELD(std::string, Short)
    KOLVA_FIELD(std::u16string, WideText)
    KOLVA_FIELD(QVariant, Any)
    KOLVA_FIELD(TChangeEvent, OnChange)
    KOLVA_FIELD(TLevel, Level)
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TValues::TStyles)

// Only texts of the ordinary kind, which the default FindTypes leaves out.
class TPerson : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString FirstName READ FirstName WRITE setFirstName)
    Q_PROPERTY(QString LastName READ LastName WRITE setLastName)
    KOLVA_FIELD(QString, FirstName)
    KOLVA_FIELD(QString, LastName)
};

// An object that cannot be written: a list property has no text form.
class TTags : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count WRITE setCount)
    Q_PROPERTY(QStringList Tags READ Tags WRITE setTags)
    KOLVA_FIELD(int, Count)
    KOLVA_FIELD(QStringList, Tags)
};

// Holds a TTags one level down, so the property without a text form is met inside a nested object.
// The pointer starts null and is not owned.
class TShelf : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TTags* Tags READ Tags WRITE setTags)
    KOLVA_FIELD(TTags*, Tags)
};

// Puts the same TTags two levels down, through Shelf and then Tags.
class TCupboard : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TShelf* Shelf READ Shelf WRITE setShelf)
    KOLVA_FIELD(TShelf*, Shelf)
};

// A link in a chain that may close on itself.
class TLink : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Id READ Id WRITE setId)
    Q_PROPERTY(TLink* Next READ Next WRITE setNext)
    KOLVA_FIELD(int, Id)
    KOLVA_FIELD(TLink*, Next)
};

// The inherited constructors come after a fresh "public:" because the field macro has switched the
// class to private.
class TOrderLine : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(int Qty READ Qty WRITE setQty)
    Q_PROPERTY(double Price READ Price WRITE setPrice)
    KOLVA_FIELD(int, Qty)
    KOLVA_FIELD(double, Price)

public:
    using TCollectionItem::TCollectionItem;
};

// A collection item with nothing to write.
class TMarker : public TCollectionItem {
    Q_OBJECT
public:
    using TCollectionItem::TCollectionItem;
};

// Both properties lack a setter, so their contents can be changed only in place, through the
// returned pointer.
class TBasket : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TStringList* Notes READ Notes)
    Q_PROPERTY(TCollection* Lines READ Lines)
public:
    // Points into the basket: valid as long as the basket lives, and not for the caller to delete.
    TStringList* Notes() { return &notes_; }
    TCollection* Lines() { return &lines_; }

private:
    TStringList notes_;
    // The meta-object tells the collection which class its items have.
    TCollection lines_{&TOrderLine::staticMetaObject};
};

// A component, unlike the other fixtures, so it has a Name, from which the mapper takes its tag
// name.
class TClerk : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Age READ Age WRITE setAge)
    KOLVA_FIELD(int, Age)

public:
    using TComponent::TComponent;
};

// Records the message boxes shown while it lives, answering each with OK.
class BoxRecorder {
public:
    // The handler captures this and keeps only the text, dropping the caption and flags. Answering
    // IDOK at once means no test waits for a user.
    BoxRecorder() {
        previous_ = gui::SetMessageBoxHandler([this](const String& text, const String&, unsigned) {
            texts.append(text);
            return IDOK;
        });
    }
    ~BoxRecorder() { gui::SetMessageBoxHandler(previous_); }
    // A copy would restore the handler a second time, while the installed one still pointed at the
    // first recorder.
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    // Texts in the order in which the boxes were shown.
    QStringList texts;

private:
    gui::TMessageBoxHandler previous_;
};

// Runs under the regional settings of a locale, restoring the previous ones afterwards.
class ScopedSettings {
public:
    // saved_ is initialised before this body runs, so it holds the settings from before the
    // switch.
    explicit ScopedSettings(const char* locale) {
        SetFormatSettings(TFormatSettings::FromLocale(QString::fromLatin1(locale)));
    }
    // Runs on an early return from a failed ASSERT as well, so the locale does not leak into the
    // next test.
    ~ScopedSettings() { SetFormatSettings(saved_); }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

private:
    TFormatSettings saved_ = FormatSettings();
};

// A mapper with its protected text access opened for the tests.
class TTestMapper : public TXMLObjectMapper {
    Q_OBJECT
public:
    // Invokable, so that an instance can be created through the meta-object. The tests expect the
    // nested cache of a TTestMapper to be a TTestMapper too.
    Q_INVOKABLE TTestMapper() = default;
    using TXMLObjectMapper::GetMethod;
    using TXMLObjectMapper::GetValue;
    using TXMLObjectMapper::SetMethod;
    using TXMLObjectMapper::SetValue;
};

// An item of the random graphs: values of every kind, an object with its own object, a list.
class TSampleItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(int Key READ Key WRITE setKey)
    Q_PROPERTY(TValues* Values READ Values)
    Q_PROPERTY(TOrder* Order READ Order)
    Q_PROPERTY(TStringList* Notes READ Notes)
    KOLVA_FIELD(int, Key)

public:
    using TCollectionItem::TCollectionItem;
    TValues* Values() { return &values_; }
    TOrder* Order() { return &order_; }
    TStringList* Notes() { return &notes_; }

private:
    TValues values_;
    TOrder order_;
    TStringList notes_;
};

// Root of the random graphs. Chain can be closed into a cycle by setting its Next to itself;
// nothing deletes through Next, so destruction still ends.
class TSampleGraph : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE setTitle)
    Q_PROPERTY(TCollection* Items READ Items)
    Q_PROPERTY(TLink* Chain READ Chain)
    KOLVA_FIELD(QString, Title)

public:
    TCollection* Items() { return &items_; }
    TLink* Chain() { return &chain_; }

private:
    // Add() returns a base item that the graph tests cast statically to TSampleItem, so this class
    // must not change without them.
    TCollection items_{&TSampleItem::staticMetaObject};
    TLink chain_;
};
