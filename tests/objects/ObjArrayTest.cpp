/*
 * Checks an array of object pointers in its two modes: as owner, where taking an object out
 * destroys it, and as mere holder of references. The fixture's probes write their names to a
 * shared log on destruction, so the log tells what was disposed of and in which order, while Names
 * shows what the array still holds. Objects that die elsewhere, forms that are released later and
 * iterators that outlast changes to their array are covered as well.
 */
#include "objects/ObjArray.h"

#include "objects/Probes.h"
#include "platform/rtl/Exception.h"

#include <QPointer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// An empty slot is written as "null" instead of being skipped, so the position in the list equals
// the index in the array.
QStringList Names(const AbstractObjectArrayT& array) {
    QStringList names;
    for (int i = 0; i < array.nrObjects(); ++i)
        names << (array.objects(i) ? array.objects(i)->objectName() : QStringLiteral("null"));
    return names;
}

// Probes A, B and C; whatever a test leaves alive is deleted after it.
struct ObjArrayTest : ::testing::Test {
    // A QPointer whose probe was already destroyed by an array or a parent is null, and deleting
    // null does nothing, so no probe is freed twice. The arrays are locals of the test body and
    // are gone by now.
    ~ObjArrayTest() override {
        for (const auto& probe : probes)
            delete probe.data();
    }
    Probe* make(const QString& name) {
        auto* probe = new Probe(name, log);
        probes.emplace_back(probe);
        return probe;
    }

    // The order of these members matters: make() uses log and probes while a, b and c are being
    // initialised, so both must be declared, and thus constructed, before them.
    QStringList log;
    std::vector<QPointer<QObject>> probes;
    Probe* a = make("A");
    Probe* b = make("B");
    Probe* c = make("C");
};

TEST_F(ObjArrayTest, OwningArrayDisposesLastFirstOnClearAndDestruction) {
    DefaultObjectArrayT cleared(true);
    cleared.addObject(a)->addObject(b)->addObject(c);
    cleared.clear();
    EXPECT_EQ(log, QStringList({"C", "B", "A"}));
    EXPECT_TRUE(cleared.isEmpty());

    log.clear();
    {
        DefaultObjectArrayT destroyed(true);
        // These probes bypass make(), as the array is their sole owner and its destructor at the
        // end of the block has to free them.
        destroyed.addObject(new Probe("X", log))->addObject(new Probe("Y", log));
    }
    EXPECT_EQ(log, QStringList({"Y", "X"}));
}

TEST_F(ObjArrayTest, NonOwningArrayDisposesNothing) {
    {
        DefaultObjectArrayT array(false);
        array.addObject(a)->addObject(b)->addObject(c);
        // Without ownership this drops the reference to A and leaves the probe alive. The log is
        // read after the block, so the array's destructor is covered too.
        array.deleteObjectAt(0);
        array.clear();
    }
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ObjArrayTest, DeleteObjectAtDisposesAtOnceOnlyWhenOwning) {
    DefaultObjectArrayT array(true);
    array.addObject(a)->addObject(b)->addObject(c);
    array.deleteObjectAt(1);
    EXPECT_EQ(log, QStringList({"B"}));
    EXPECT_EQ(Names(array), QStringList({"A", "C"}));
}

TEST_F(ObjArrayTest, AssigningReplacesWithoutDisposing) {
    DefaultObjectArrayT array(true);
    array.addObject(a)->addObject(b);
    // The replaced A is now owned by no array, even though this one owns its contents. The caller
    // has to free it, which the fixture's destructor does here.
    array.setObjects(0, c);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(Names(array), QStringList({"C", "B"}));
}

TEST_F(ObjArrayTest, FormsAreReleasedThroughTheEventLoop) {
    QStringList formLog;
    // The first widget has no parent, the second sits on the panel but derives from TForm, and the
    // third is a plain widget on the same panel. Having a parent therefore does not decide by
    // itself whether a widget is released late.
    auto* form = new ProbeWidget("form", formLog);
    QWidget panel;
    auto* embeddedForm = new ProbeTForm("embedded form", formLog, &panel);
    auto* control = new ProbeWidget("control", formLog, &panel);

    DefaultObjectArrayT array(true);
    array.addObject(form)->addObject(embeddedForm)->addObject(control)->addObject(a);
    array.clear();
    EXPECT_EQ(log, QStringList({"A"}));
    EXPECT_EQ(formLog, QStringList({"control"})) << "a control is no form: freed at once";

    RunEventLoopOnce();
    // The array goes from last to first, so the embedded form is released before the form, and the
    // event loop destroys them in that same order.
    EXPECT_EQ(formLog, QStringList({"control", "embedded form", "form"}));
}

TEST_F(ObjArrayTest, DisposingClearsTheVariable) {
    // The variable is passed by reference and set to null, which makes the second call harmless:
    // the log stays at one "A". The member a is a separate copy of the pointer and still holds the
    // old address.
    QObject* held = a;
    disposeObject(held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(log, QStringList({"A"}));
    disposeObject(held);
    EXPECT_EQ(log, QStringList({"A"}));
}

TEST_F(ObjArrayTest, ObjectDestroyedElsewhereReadsAsNullAndIsNotDisposedTwice) {
    auto* child = new Probe("child", log, a);
    DefaultObjectArrayT array(true);
    array.addObject(child)->addObject(a);
    // Index 1 is A, the parent of the child at index 0. The probe's own destructor logs "A" first,
    // and then the QObject base destroys the child, which logs "child".
    array.deleteObjectAt(1);
    EXPECT_EQ(log, QStringList({"A", "child"}));
    // The slot of the destroyed child stays in the array and reads as null, so index 0 is still
    // valid and the later clear() finds nothing to destroy there.
    EXPECT_EQ(array.objects(0), nullptr);
    array.clear();
    EXPECT_EQ(log, QStringList({"A", "child"}));
}

TEST_F(ObjArrayTest, InsertAcceptsCountAndRejectsBeyond) {
    DefaultObjectArrayT array(false);
    array.addObject(a);
    array.insertObjectAt(b, 0);
    // An index equal to the count appends: with B and A present, C goes in at index 2.
    array.insertObjectAt(c, array.nrObjects());
    EXPECT_EQ(Names(array), QStringList({"B", "A", "C"}));
    try {
        // The count is now 3, so 4 is the first index tested beyond the permitted end position.
        array.insertObjectAt(c, array.nrObjects() + 1);
        FAIL() << "no list error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (4)");
    }
    EXPECT_EQ(Names(array), QStringList({"B", "A", "C"}));
    array.clear();
}

TEST_F(ObjArrayTest, IndexOutOfRangeRaisesTheListErrorAndChangesNothing) {
    DefaultObjectArrayT array(true);
    array.addObject(a)->addObject(b)->addObject(c);
    // D comes from make() because the calls below must fail before the array takes it over, which
    // leaves the fixture to free it.
    QObject* d = make("D");
    // The rows share one array, so each relies on the failed call before it having left the
    // contents alone. The two swap rows put the bad index on either side of a valid 0, to show
    // that both arguments are checked.
    const struct {
        const char* operation;
        int index;
        std::function<void(int)> call;
    } cases[] = {
        {"objects", 3, [&](int i) { array.objects(i); }},
        {"objects", -1, [&](int i) { array.objects(i); }},
        {"setObjects", 3, [&](int i) { array.setObjects(i, d); }},
        {"insertObjectAt", -1, [&](int i) { array.insertObjectAt(d, i); }},
        {"deleteObjectAt", 3, [&](int i) { array.deleteObjectAt(i); }},
        {"deleteObjectAt", -1, [&](int i) { array.deleteObjectAt(i); }},
        {"swapObjects first", 3, [&](int i) { array.swapObjects(i, 0); }},
        {"swapObjects second", -2, [&](int i) { array.swapObjects(0, i); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.operation);
        try {
            row.call(row.index);
            ADD_FAILURE() << "no list error for " << row.index;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(row.index));
        }
        EXPECT_EQ(Names(array), QStringList({"A", "B", "C"}));
        // The array owns its objects, so a failing call that had already disposed of something
        // would show in the log.
        EXPECT_TRUE(log.isEmpty());
    }
}

TEST_F(ObjArrayTest, FindRemoveAndSwapWorkOnIdentity) {
    DefaultObjectArrayT array(false);
    // A stands in the array twice, at 0 and 3, with a null at 2. Duplicates and nulls are
    // accepted, and a null can be searched for like an object.
    array.addObject(a)->addObject(b)->addObject(nullptr)->addObject(a);
    EXPECT_EQ(array.findObject(a), 0);
    EXPECT_EQ(array.findObject(nullptr), 2);
    EXPECT_FALSE(array.hasObject(c));

    Probe twinOfB("B", log);
    EXPECT_FALSE(array.hasObject(&twinOfB)) << "identity, not equal contents";

    // One call removes one occurrence, the first: A, B, null, A becomes B, null, A. Removing an
    // object that is not there, as with C below, is no error and leaves the count at 3.
    array.removeObject(a);
    EXPECT_EQ(Names(array), QStringList({"B", "null", "A"}));
    array.removeObject(c);
    EXPECT_EQ(array.nrObjects(), 3);

    array.swapObjects(0, 2);
    EXPECT_EQ(Names(array), QStringList({"A", "null", "B"}));
    array.clear();
}

TEST_F(ObjArrayTest, CopyingCopiesReferencesAndIntoItselfDoubles) {
    DefaultObjectArrayT owner(true);
    owner.addObject(a)->addObject(b);
    DefaultObjectArrayT view(false);
    view.addObject(c);
    // Copying appends to what the target holds, so C stays in front. A and B are now in both
    // arrays, but the view does not own them, so they are freed once, by the owner.
    owner.copyTo(view);
    EXPECT_EQ(Names(view), QStringList({"C", "A", "B"}));
    EXPECT_EQ(view.objects(1), a);

    // Source and target are the same array, which grows while it is copied. The copy must stop at
    // the original three entries and end with six, instead of chasing its own additions.
    view.copyFrom(view);
    EXPECT_EQ(Names(view), QStringList({"C", "A", "B", "C", "A", "B"}));
    view.clear();
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ObjArrayTest, IteratorOnEmptyArrayIsAtItsEnd) {
    DefaultObjectArrayT array(false);
    auto it = array.createIterator();
    EXPECT_TRUE(it->isAtEnd());
    EXPECT_EQ(it->currentObject(), nullptr);
    // Stepping on from the end is allowed and leaves the iterator at its end.
    it->next();
    EXPECT_TRUE(it->isAtEnd());
}

TEST_F(ObjArrayTest, IteratorFollowsAChangingArray) {
    DefaultObjectArrayT array(true);
    array.addObject(a)->addObject(b);
    auto it = array.createIterator();
    EXPECT_EQ(it->currentObject(), a);
    it->next();
    EXPECT_EQ(it->currentObject(), b);

    array.addObject(c);
    // The iterator moves from position 1 to 2, where C was added after the iterator was made, so
    // the count cannot have been fixed at creation.
    it->next();
    EXPECT_EQ(it->currentObject(), c) << "an object added during the walk is seen";

    // A and B go, leaving C alone at index 0 while the iterator still stands at position 2.
    // Deleting does not shift the position; reset() has to bring it back to C.
    array.deleteObjectAt(0);
    array.deleteObjectAt(0);
    EXPECT_TRUE(it->isAtEnd()) << "the position is now past the count";
    EXPECT_EQ(it->currentObject(), nullptr);
    it->next();

    it->reset();
    EXPECT_EQ(it->currentObject(), c);
    it->next();
    EXPECT_TRUE(it->isAtEnd());
}

TEST_F(ObjArrayTest, IteratorWhoseArrayIsGoneStandsAtItsEnd) {
    auto array = std::make_unique<DefaultObjectArrayT>(true);
    array->addObject(a)->addObject(b)->addObject(c);
    auto it = array->createIterator();
    // The iterator outlives the array and its three objects, and must answer without reading
    // either.
    array.reset();
    EXPECT_TRUE(it->isAtEnd());
    EXPECT_EQ(it->currentObject(), nullptr);
}

} // namespace
