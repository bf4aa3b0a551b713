/*
 * Exercises the component model: ownership and naming of components, creation of objects by class,
 * collections and their items, and assignment between string lists. Objects made with plain new
 * are handed to an owner or collection, which tracks their order and deletes them. Failures are
 * compared as text holding the exception class and its message, so both are part of what is
 * tested. The registry is shared by the whole process, unlike the owners and collections, which
 * are local to a test.
 */
#include "ReflectionFixtures.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/StringList.h"
#include "support/Failure.h"

#include <gtest/gtest.h>

namespace {

using kolva::test::FailureOf;

} // namespace

TEST(Component, OwnerNamesAndOrder) {
    TComponent owner;
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->setName(QStringLiteral("Alpha"));
    b->setName(QStringLiteral("Beta_2"));
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(1), b);
    EXPECT_EQ(a->Owner(), &owner);
    EXPECT_EQ(owner.FindComponent(QStringLiteral("beta_2")), b);
    EXPECT_EQ(owner.FindComponent(QString()), nullptr);
    EXPECT_EQ(FailureOf([&] { owner.Components(2); }), "EListError: List index out of bounds (2)");

    // The cases run in order on the same component, and a refused name must leave the old one in
    // place. "ALPHA" clashes with "Alpha" because case is ignored, and é is refused although it is
    // a letter. The empty name is allowed. The last case restores "Beta_2" for the checks after
    // the loop.
    const struct {
        const char* name;
        const char* failure;
    } names[] = {
        {"ALPHA", "EComponentError: A component named ALPHA already exists"},
        {"1st", "EComponentError: '1st' is not a valid component name"},
        {"a b", "EComponentError: 'a b' is not a valid component name"},
        {"\xc3\xa9t\xc3\xa9", "EComponentError: '\xc3\xa9t\xc3\xa9' is not a valid component name"},
        {"_ok9", "no failure"},
        {"", "no failure"},
        {"Beta_2", "no failure"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(FailureOf([&] { b->setName(QString::fromUtf8(n.name)); }),
                  QString::fromUtf8(n.failure));
    }
    EXPECT_EQ(b->Name(), "Beta_2");
    EXPECT_EQ(b->objectName(), "Beta_2");

    TComponent other;
    auto* c = new TComponent(&other);
    // Names need to be unique only within one owner, so "alpha" is fine here and clashes only when
    // the component moves to the first owner.
    c->setName(QStringLiteral("alpha"));
    EXPECT_EQ(FailureOf([&] { owner.InsertComponent(c); }),
              "EComponentError: A component named alpha already exists");
    c->setName(QStringLiteral("Gamma"));
    // Inserting takes the component away from its previous owner, whose count drops to 0, and
    // appends it at the end of the new list.
    owner.InsertComponent(c);
    EXPECT_EQ(owner.Components(2), c);
    EXPECT_EQ(other.ComponentCount(), 0);
    owner.RemoveComponent(c);
    EXPECT_EQ(c->Owner(), nullptr);
    // After RemoveComponent no owner deletes the component any more, so the test has to.
    std::unique_ptr<TComponent> unowned(c);
}

TEST(Component, OwnedComponentsGoFirstLastCreatedFirst) {
    QStringList log;
    {
        // The log is declared outside this block and so outlives the owner, whose destructor still
        // writes to it.
        TRecorder owner;
        owner.log = &log;
        owner.setName(QStringLiteral("Owner"));
        for (const char* name : {"A", "B", "C"}) {
            auto* r = new TRecorder(&owner);
            r->log = &log;
            r->setName(QString::fromLatin1(name));
        }
        // Deletes the middle component ahead of its owner. The owner must drop it from its list,
        // or B would be destroyed a second time; the log shows it once, then C before A.
        std::unique_ptr<TRecorder> b(static_cast<TRecorder*>(owner.Components(1)));
        b.reset();
    }
    // The owner's own destructor runs first; its components go while it is still a TComponent.
    EXPECT_EQ(log, (QStringList{"B+", "Owner-", "C+", "A+"}));
}

TEST(Component, TheRegistryMakesClassesByName) {
    RegisterClass<TRecorder>();
    RegisterClass<TPart>();
    // Lookup ignores case. GetClass answers an unknown name with null, while FindClass raises, so
    // its result can be passed straight to CreateInstance.
    EXPECT_EQ(rtl::GetClass(QStringLiteral("trecorder")), &TRecorder::staticMetaObject);
    EXPECT_EQ(rtl::GetClass(QStringLiteral("TNobody")), nullptr);
    EXPECT_EQ(FailureOf([] { rtl::FindClass(QStringLiteral("TNobody")); }),
              "EClassNotFound: Class TNobody not found");

    TComponent owner;
    QObject* made = rtl::CreateInstance(rtl::FindClass(QStringLiteral("TRecorder")), &owner);
    EXPECT_EQ(rtl::ClassName(made), "TRecorder");
    EXPECT_EQ(made->parent(), &owner);

    TCollection parts(&TPart::staticMetaObject);
    // The owner must be of the kind the class expects. A collection item created this way joins
    // the collection at once, and with a component as owner the creation fails.
    QObject* part = rtl::CreateInstance(&TPart::staticMetaObject, &parts);
    EXPECT_EQ(parts.Count(), 1);
    EXPECT_EQ(parts.Items(0), part);
    EXPECT_EQ(FailureOf([&] { rtl::CreateInstance(&TPart::staticMetaObject, &owner); }),
              "EClassCreateError: Cannot create a TPart with a TComponent");

    // An unregistered class is made through its invokable constructor.
    QObject* invoked = rtl::CreateInstance(&TInvokable::staticMetaObject, &owner);
    EXPECT_EQ(invoked->parent(), &owner);
    EXPECT_EQ(FailureOf([&] { rtl::CreateInstance(&TInvokable::staticMetaObject, &parts); }),
              "EClassCreateError: Cannot create a TInvokable with a TCollection");

    // Removes the entry from the shared registry, so that later tests in the same process do not
    // find the class.
    rtl::UnRegisterClass(&TRecorder::staticMetaObject);
    EXPECT_EQ(rtl::GetClass(QStringLiteral("TRecorder")), nullptr);
}

TEST(Collection, ItemsKnowTheirCollectionAndPlace) {
    TCollection parts(&TPart::staticMetaObject); // made through the invokable constructor
    auto* first = qobject_cast<TPart*>(parts.Add());
    auto* second = qobject_cast<TPart*>(parts.Add());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second->Index(), 1);
    EXPECT_EQ(second->Collection(), &parts);
    EXPECT_EQ(parts.ItemClass(), &TPart::staticMetaObject);
    EXPECT_EQ(FailureOf([&] { parts.Items(2); }), "EListError: List index out of bounds (2)");
    EXPECT_EQ(FailureOf([&] { parts.Delete(-1); }), "EListError: List index out of bounds (-1)");

    TCollection others(&TPart::staticMetaObject);
    // Moving an item shortens the old collection, and the items behind it move up: second goes
    // from index 1 to 0, which is why Delete(0) then removes it.
    first->setCollection(&others);
    EXPECT_EQ(parts.Count(), 1);
    EXPECT_EQ(others.Items(0), first);
    EXPECT_EQ(second->Index(), 0);
    parts.Delete(0);
    EXPECT_EQ(parts.Count(), 0);

    // An item without a collection has no place and reports -1 instead of raising.
    TPart loose;
    EXPECT_EQ(loose.Index(), -1);
    others.Clear();
    EXPECT_EQ(others.Count(), 0);

    // The constructor accepts a class that is no collection item; the error comes with the first
    // Add.
    TCollection wrong(&TComponent::staticMetaObject);
    EXPECT_EQ(FailureOf([&] { wrong.Add(); }),
              "EClassCreateError: TComponent is no collection item class");
}

TEST(Strings, ListsAssignFromListsOnly) {
    TStringList a;
    a.setText(QStringLiteral("x=1\ny"));
    TStringList b;
    b.Add(QStringLiteral("old"));
    // Assign replaces the contents, so "old" is gone and two lines remain. AddStrings appends two
    // more, giving 4, and the next Add returns the new line's index, 4, making five lines in all.
    b.Assign(&a);
    EXPECT_EQ(b.lines(), a.lines());
    b.AddStrings(a);
    EXPECT_EQ(b.Count(), 4);
    // Goes through the base class to show that lookup by name and Add work there as well; "X"
    // finds the line "x=1" without regard to case.
    TStrings& asStrings = b;
    EXPECT_EQ(asStrings.Values(QStringLiteral("X")), "1");
    EXPECT_EQ(asStrings.Add(QStringLiteral("z")), 4);

    TStringList copy = a;
    EXPECT_EQ(copy.lines(), a.lines());
    copy = b;
    EXPECT_EQ(copy.Count(), 5);

    TComponent component;
    EXPECT_EQ(FailureOf([&] { b.Assign(&component); }),
              "EConvertError: Cannot assign a TComponent to a TStringList");
    EXPECT_EQ(FailureOf([&] { b.Assign(nullptr); }),
              "EConvertError: Cannot assign a nil to a TStringList");
}
