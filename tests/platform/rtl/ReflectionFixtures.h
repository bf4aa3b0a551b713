/*
 * Declares the QObject classes that ReflectionTest.cpp reads and writes by property name. TKinds
 * carries a broad set of property types, and TMoreKinds and TPlainWidget show what a descendant
 * and a Qt class publish. The remaining classes cover names inside a namespace, destruction order,
 * and constructors that can be invoked through the meta-object.
 */
#pragma once
// Classes whose published properties cover the kinds of the reflection layer.

#include "platform/rtl/Collection.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Method.h"

#include <QPoint>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <array>
#include <string>

// A type of its own instead of an alias, so Q_GADGET gives it a meta-object and the tests can
// expect the type name "TNotify".
struct TNotify : TMethodOf<QObject*> {
    Q_GADGET
};

using TProcedure = void (*)();

// The order of the properties matters: the kind test compares the property list with its table by
// index, so a property added or moved here needs the same change there.
class TKinds : public TPersistent {
    Q_OBJECT
public:
    enum TColour { clRed, clGreen };
    // Q_ENUM makes the enumeration known to the meta-object system, so its name can be found from
    // the property.
    Q_ENUM(TColour)
    enum TStyle { fsBold = 1, fsItalic = 2 };
    // The enumerators are separate bits, so bold and italic together are 1 | 2 = 3.
    Q_DECLARE_FLAGS(TStyles, TStyle)
    Q_FLAG(TStyles)

    Q_PROPERTY(int Int MEMBER int_)
    Q_PROPERTY(uint Card MEMBER card_)
    Q_PROPERTY(short Small MEMBER small_)
    Q_PROPERTY(ushort Word MEMBER word_)
    Q_PROPERTY(signed char Tiny MEMBER tiny_)
    Q_PROPERTY(uchar Byte MEMBER byte_)
    Q_PROPERTY(char32_t Ucs4 MEMBER ucs4_)
    Q_PROPERTY(char Letter MEMBER letter_)
    Q_PROPERTY(QChar Wide MEMBER wide_)
    Q_PROPERTY(char16_t Unit MEMBER unit_)
    Q_PROPERTY(bool Flag MEMBER flag_)
    Q_PROPERTY(TColour Colour MEMBER colour_)
    Q_PROPERTY(TStyles Styles READ Styles WRITE setStyles)
    Q_PROPERTY(double Real MEMBER real_)
    Q_PROPERTY(float Single MEMBER single_)
    Q_PROPERTY(TDateTime When READ When WRITE setWhen)
    Q_PROPERTY(qint64 Big MEMBER big_)
    Q_PROPERTY(quint64 UBig MEMBER ubig_)
    Q_PROPERTY(long Long MEMBER long_)
    Q_PROPERTY(QByteArray Ansi MEMBER ansi_)
    Q_PROPERTY(QString Text MEMBER text_)
    Q_PROPERTY(std::string Short MEMBER short_)
    Q_PROPERTY(std::u16string WideText MEMBER wideText_)
    Q_PROPERTY(QVariant Any MEMBER any_)
    Q_PROPERTY(QObject* Object MEMBER object_)
    Q_PROPERTY(TKinds* Self MEMBER self_)
    Q_PROPERTY(TNotify OnNotify READ OnNotify WRITE setOnNotify)
    Q_PROPERTY(QStringList Lines MEMBER lines_)
    Q_PROPERTY(QList<int> Numbers MEMBER numbers_)
    Q_PROPERTY(QPoint Point MEMBER point_)
    Q_PROPERTY(const QMetaObject* Meta MEMBER meta_)
    Q_PROPERTY(void* Raw MEMBER raw_)
    Q_PROPERTY(QSharedPointer<QObject> Shared MEMBER shared_)
    Q_PROPERTY(TProcedure Proc MEMBER proc_)

    TStyles Styles() const { return styles_; }
    void setStyles(TStyles value) { styles_ = value; }
    TDateTime When() const { return when_; }
    void setWhen(TDateTime value) { when_ = value; }
    TNotify OnNotify() const { return notify_; }
    void setOnNotify(const TNotify& value) { notify_ = value; }

private:
    int int_ = 0;
    uint card_ = 0;
    short small_ = 0;
    ushort word_ = 0;
    signed char tiny_ = 0;
    uchar byte_ = 0;
    char32_t ucs4_ = 0;
    char letter_ = 0;
    QChar wide_;
    // Left at zero, which the tests expect to read back as the text "0": a number, not a
    // character.
    char16_t unit_ = 0;
    bool flag_ = false;
    TColour colour_ = clRed;
    TStyles styles_;
    double real_ = 0;
    float single_ = 0;
    TDateTime when_;
    qint64 big_ = 0;
    quint64 ubig_ = 0;
    long long_ = 0;
    QByteArray ansi_;
    QString text_;
    std::string short_;
    std::u16string wideText_;
    QVariant any_;
    // A plain pointer that this class does not delete; null is a valid value and reads back as
    // nullptr.
    QObject* object_ = nullptr;
    TKinds* self_ = nullptr;
    TNotify notify_;
    QStringList lines_;
    QList<int> numbers_;
    QPoint point_;
    const QMetaObject* meta_ = nullptr;
    void* raw_ = nullptr;
    QSharedPointer<QObject> shared_;
    TProcedure proc_ = nullptr;
};

// A descendant that declares an inherited property again and adds one.
class TMoreKinds : public TKinds {
    Q_OBJECT
    Q_PROPERTY(QString Int READ IntText)
    Q_PROPERTY(int Extra MEMBER extra_)
public:
    // Has no WRITE counterpart, so the redeclared property is read-only as well as of another type
    // than the inherited one.
    QString IntText() const { return QStringLiteral("text"); }

private:
    int extra_ = 0;
};

// Qt's own properties (geometry, enabled, ...) are not published; the class's own are.
class TPlainWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER tag_)
    int tag_ = 0;
};

namespace kolva::test {
// Sits in a namespace because Qt's className() includes the qualifier, while the tests expect the
// bare "TScoped".
class TScoped : public TPersistent {
    Q_OBJECT
};
} // namespace kolva::test

// A component that notes its destruction and whether its owner was still whole then.
class TRecorder : public TComponent {
    Q_OBJECT
public:
    using TComponent::TComponent;
    ~TRecorder() override {
        // During destruction an object's meta-object shrinks to that of the base being destroyed.
        // Once the owner is down to its QObject part the cast gives null, so a recorder named "a"
        // logs "a-" instead of "a+". A null owner also gives "-".
        if (log)
            log->append(Name() + (qobject_cast<TComponent*>(Owner()) ? "+" : "-"));
    }
    // Borrowed, and written to by the destructor, so the list must outlive the recorder. Null
    // turns the logging off.
    QStringList* log = nullptr;
};

class TPart : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(int Size MEMBER size_)
public:
    // Q_INVOKABLE lets QMetaObject::newInstance call the constructor; the default argument makes
    // it callable with no collection too.
    Q_INVOKABLE explicit TPart(TCollection* collection = nullptr) : TCollectionItem(collection) {}
    int size_ = 0;
};

// Created only through an invokable constructor: never registered.
class TInvokable : public TComponent {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TInvokable(TComponent* owner) : TComponent(owner) {}
};
