#pragma once
// Method references: an object and one of its methods, the system's events. As a published
// property a method type has the kind tkMethod and its own type name.
//
// Declare an event type as a gadget over the argument list, and publish it:
//     struct TChangeEvent : TMethodOf<QObject*> { Q_GADGET };
//     Q_PROPERTY(TChangeEvent OnChange READ OnChange WRITE setOnChange)
// and bind a handler with event.Bind<&TForm::Changed>(form).

#include <QObject>
#include <QPointer>

// The (code, object) pair behind every method type. Code is the entry of the bound method;
// the object is held weakly, so a method whose object is gone reads as unassigned.
struct TMethod {
    Q_GADGET
public:
    using CodePointer = void (*)();

    CodePointer Code = nullptr;
    QPointer<QObject> Data;

    bool Assigned() const { return Code != nullptr && !Data.isNull(); }
    friend bool operator==(const TMethod& a, const TMethod& b) {
        return a.Code == b.Code && a.Data == b.Data;
    }
};

// A method type with the given arguments; calling an unassigned one does nothing.
template <class... Args> struct TMethodOf : TMethod {
    // Binds the method `M` of `object`, whose class is or derives from QObject.
    template <auto M, class C> void Bind(C* object) {
        Code = reinterpret_cast<CodePointer>(&thunk<C, M>);
        Data = object;
    }

    void operator()(Args... args) const {
        if (Assigned())
            reinterpret_cast<Entry>(Code)(Data.data(), args...);
    }

private:
    using Entry = void (*)(QObject*, Args...);

    template <class C, auto M> static void thunk(QObject* object, Args... args) {
        (static_cast<C*>(object)->*M)(args...);
    }
};
