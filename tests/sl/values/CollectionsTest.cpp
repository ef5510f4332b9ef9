/*
 * Tests what the collections share: typed getters and setters by name and index, walking,
 * equality, deep copying and assignment. The recurring question is whether a setter changes the
 * value object in place, seen by every holder of it, or puts a new object in its place. Named
 * collections change a value of the same class in place but refuse to have its class changed or
 * their places moved by index, while an array simply replaces the entry. Object identity and
 * reference counts are compared to tell these cases apart.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "RefCountedTest.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Record.h"
#include "sl/values/Scalars.h"
#include "sl/values/Stack.h"

using namespace vt;

namespace {

class Collections : public RefCountedTest {};

TEST_F(Collections, TypedSetterByNameChangesSharedValueInPlace) {
  auto dict = MakeRef<TSLDictionary>();
  auto arr = MakeRef<TSLArray>();
  dict->SetIntWithName(u"A", 5);
  TSLObject* value = dict->GetObjWithName(u"A");
  arr->AddObject(value);
  // Lookup by name ignores case, so "a" finds the entry "A" and no second one is added.
  dict->SetIntWithName(u"a", 7);
  EXPECT_EQ(dict->GetCount(), 1);
  EXPECT_EQ(arr->GetIntAtIndex(0), 7);  // the same object, changed in place
  EXPECT_EQ(dict->GetObjWithName(u"A"), value);
}

TEST_F(Collections, TypedSetterNeverChangesTheClassOfAValue) {
  auto dict = MakeRef<TSLDictionary>();
  dict->SetStrWithName(u"Name", u"x");
  // Taken before the failing call, so that a new value left behind by the exception would show as
  // a higher count.
  const int objects = RefObjManager().ObjCount();
  // The message quotes the name as the caller wrote it, not the stored "Name".
  EXPECT_THROW_MSG(dict->SetIntWithName(u"name", 1),
                   "TSLDictionary.SetObjWithName: object with name 'name' already exists");
  EXPECT_EQ(RefObjManager().ObjCount(), objects);  // the new value was destroyed
  EXPECT_EQ(dict->GetStrWithName(u"Name"), u"x");
}

TEST_F(Collections, TypedGettersRequireTheExactClass) {
  auto dict = MakeRef<TSLDictionary>();
  dict->SetIntWithName(u"i", 1);
  dict->SetFloatWithName(u"f", 1.5);
  dict->SetBoolWithName(u"b", true);
  dict->AddObject(u"nil", nullptr);
  // No conversion between numbers: an integer is not widened to a float, nor a float cut to an
  // integer.
  EXPECT_THROW_MSG(dict->GetFloatWithName(u"i"), "Invalid class typecast");
  EXPECT_THROW_MSG(dict->GetIntWithName(u"f"), "Invalid class typecast");
  EXPECT_THROW_MSG(dict->GetStrWithName(u"b"), "Invalid class typecast");
  // The name exists but holds nil, so this is a class error, unlike the missing name below.
  EXPECT_THROW_MSG(dict->GetBoolWithName(u"nil"), "Invalid class typecast");
  EXPECT_THROW_MSG(dict->GetIntWithName(u"missing"), "TSLDictionary error: no object named missing");
  EXPECT_EQ(dict->GetFloatWithName(u"F"), 1.5);
  // Entries keep the order of adding, so index 2 is "b".
  EXPECT_TRUE(dict->GetBoolAtIndex(2));
}

TEST_F(Collections, TypedSettersByIndex) {
  auto arr = MakeRef<TSLArray>();
  arr->SetStrAtIndex(0, "a");  // count: appends
  EXPECT_EQ(arr->GetStrAtIndex(0), "a");
  EXPECT_THROW_MSG(arr->SetStrAtIndex(2, "c"), "TSLArray.SetObjAtIndex: index (2) out of bounds (1)");
  EXPECT_EQ(arr->GetCount(), 1);
  arr->SetIntAtIndex(0, 3);  // another class: replaced
  EXPECT_EQ(arr->GetIntAtIndex(0), 3);

  auto dict = MakeRef<TSLDictionary>();
  dict->SetBoolWithName(u"b", false);
  dict->SetIntWithName(u"i", 1);
  // Allowed by index because a Boolean already stands there and is only changed in place; index 1
  // holds an integer and would need a new object.
  dict->SetBoolAtIndex(0, true);
  EXPECT_TRUE(dict->GetBoolWithName(u"b"));
  EXPECT_THROW_MSG(dict->SetBoolAtIndex(1, true), "TSLDictionary.SetObjAtIndex: not allowed in named collection");
  EXPECT_EQ(dict->GetIntWithName(u"i"), 1);
}

// A Boolean setter on a place that holds the shared system true (as a script's
// "d /on true put" leaves it) puts a Boolean of its own in that place and leaves the
// shared one alone.
TEST_F(Collections, BooleanSettersReplaceTheSharedSystemValues) {
  auto shared = MakeRef<TSLBoolean>(true);
  // Marks the value as one that setters must not change in place, although its class matches.
  shared->MakeConstant();
  // Each holds three values, the shared one in the middle.
  auto dictionary = [&] {
    auto d = MakeRef<TSLDictionary>();
    d->SetIntWithName(u"first", 0);
    d->AddObject(u"on", shared.get());
    d->SetIntWithName(u"last", 0);
    // The three makers return the base type, so that one table can hold them all.
    return TRef<TSLCollection>(d);
  };
  auto record = [&] {
    auto def = MakeRef<TSLDictionary>();
    // The definition supplies the record's names and their order, so "on" is at index 1 here too.
    for (const char16_t* name : {u"first", u"on", u"last"}) def->SetIntWithName(name, 0);
    auto r = MakeRef<TSLRecord>(def.get());
    r->SetObjWithName(u"on", shared.get());
    return TRef<TSLCollection>(r);
  };
  auto array = [&] {
    auto a = MakeRef<TSLArray>();
    a->SetIntAtIndex(0, 0);
    a->AddObject(shared.get());
    // Index 2 equals the count after the shared value was added, so this appends.
    a->SetIntAtIndex(2, 0);
    return TRef<TSLCollection>(a);
  };
  auto byName = [](TSLCollection* c, bool value) {
    // The cast holds because the table pairs byName only with the dictionary and the record.
    static_cast<TSLNamedCollection*>(c)->SetBoolWithName(u"on", value);
  };
  auto byIndex = [](TSLCollection* c, bool value) { c->SetBoolAtIndex(1, value); };
  const struct {
    const char* what;
    std::function<TRef<TSLCollection>()> make;
    std::function<void(TSLCollection*, bool)> set;
  } cases[] = {
      {"dictionary by name", dictionary, byName}, {"dictionary by index", dictionary, byIndex},
      {"record by name", record, byName},         {"record by index", record, byIndex},
      {"array by index", array, byIndex},
  };
  for (const auto& c : cases) {
    TRef<TSLCollection> holder = c.make();
    // Writes the opposite of the shared value, so a change made in place would be seen in the
    // check of shared at the end.
    c.set(holder.get(), false);
    // Kept to tell apart the two writes: the first must replace the object, the second must keep
    // this one.
    TSLObject* own = holder->GetObjAtIndex(1);
    EXPECT_NE(own, shared.get()) << c.what;
    EXPECT_FALSE(holder->GetBoolAtIndex(1)) << c.what;
    EXPECT_EQ(holder->GetCount(), 3) << c.what;
    if (auto* named = As<TSLNamedCollection>(holder.get())) {
      EXPECT_EQ(named->GetNameAtIndex(1), u"on") << c.what;
    }
    c.set(holder.get(), true);  // its own value now: changed in place
    EXPECT_EQ(holder->GetObjAtIndex(1), own) << c.what;
    EXPECT_TRUE(holder->GetBoolAtIndex(1)) << c.what;
  }
  EXPECT_TRUE(shared->BooleanValue());
  // Each holder is gone at the end of its round, so only the local reference may be left. A higher
  // count would mean a replaced entry was not released.
  EXPECT_EQ(shared->GetRefCount(), 1);  // no holder kept it
}

TEST_F(Collections, NamedCollectionsRefuseIndexChanges) {
  auto dict = MakeRef<TSLDictionary>();
  EXPECT_THROW_MSG(dict->SetCount(1), "TSLDictionary.SetCount: not allowed in named collection");
  EXPECT_THROW_MSG(dict->InsObjAtIndex(0, nullptr), "TSLDictionary.InsObjAtIndex: not allowed in named collection");
  // The dictionary is empty, yet the message speaks of the named collection and not of the bounds:
  // the call is refused whatever the index.
  EXPECT_THROW_MSG(dict->DelObjAtIndex(0), "TSLDictionary.DelObjAtIndex: not allowed in named collection");
  EXPECT_THROW_MSG(dict->RemoveObject(u"x"), "TSLDictionary.RemoveObject: object with name 'x' not found");
}

TEST_F(Collections, WalkIsPreOrderWithNamesAndLevels) {
  auto dict = MakeRef<TSLDictionary>();
  auto arr = MakeRef<TSLArray>();
  arr->SetIntAtIndex(0, 1);
  arr->SetIntAtIndex(1, 2);
  dict->AddObject(u"List", arr.get());
  dict->SetIntWithName(u"After", 3);
  struct Visit {
    std::string name;
    int level, index;
    bool rootParent;
  };
  std::vector<Visit> seen;
  auto record = [&](const TForEachInfo& i, bool&) {
    seen.push_back({i.Name, i.Level, i.Index, i.Parent == nullptr});
  };
  // Four visits: List at level 0, its two integers at level 1 without names, then After.
  EXPECT_TRUE(dict->ForEach(record, false));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].name, "List");
  EXPECT_EQ(seen[0].level, 0);
  EXPECT_EQ(seen[1].name, "");
  EXPECT_EQ(seen[1].level, 1);
  EXPECT_EQ(seen[2].index, 1);
  EXPECT_EQ(seen[3].name, "After");

  seen.clear();
  // With true the walk begins at the dictionary itself, which has no parent, and the levels below
  // it move down by one: List is now at level 1.
  EXPECT_TRUE(dict->ForEach(record, true));
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_TRUE(seen[0].rootParent);
  EXPECT_EQ(seen[1].level, 1);

  int visits = 0;
  // Sets abort on the second visit. The walk stops there and returns false, so the other two
  // entries are not visited.
  EXPECT_FALSE(dict->ForEach([&](const TForEachInfo&, bool& abort) { abort = ++visits == 2; }, false));
  EXPECT_EQ(visits, 2);
}

TEST_F(Collections, EqualityComparesOrderAndExactNames) {
  auto make = [](std::vector<std::u16string> names) {
    auto d = MakeRef<TSLDictionary>();
    // All values are 1, so only names and their order can make two dictionaries differ.
    for (std::size_t i = 0; i < names.size(); ++i) d->SetIntWithName(names[i], 1);
    return d;
  };
  EXPECT_TRUE(make({u"a", u"b"})->IsEqual(make({u"a", u"b"}).get()));
  EXPECT_FALSE(make({u"a", u"b"})->IsEqual(make({u"b", u"a"}).get()));
  // Names that lookup treats as the same are still different for equality.
  EXPECT_FALSE(make({u"a"})->IsEqual(make({u"A"}).get()));
  EXPECT_FALSE(make({u"a"})->IsEqual(MakeRef<TSLArray>().get()));
}

TEST_F(Collections, DeepCopyOfNestedComposites) {
  auto inner = MakeRef<TSLDictionary>();
  inner->SetStrWithName(u"s", u"text");
  auto arr = MakeRef<TSLArray>();
  arr->AddObject(inner.get());
  // A nil entry must keep its place in the copy and not be skipped.
  arr->AddObject(nullptr);
  auto outer = MakeRef<TSLDictionary>();
  outer->SetIdent("Outer");
  outer->AddObject(u"arr", arr.get());

  TSLDictionary* copy = outer->CopyDictionary();
  EXPECT_TRUE(copy->IsEqual(outer.get()));
  EXPECT_EQ(copy->Ident(), "Outer");
  auto* copiedArr = CheckedCast<TSLArray>(copy->GetObjWithName(u"arr"));
  EXPECT_NE(copiedArr, arr.get());
  EXPECT_EQ(copiedArr->GetObjAtIndex(1), nullptr);
  auto* copiedInner = CheckedCast<TSLDictionary>(copiedArr->GetObjAtIndex(0));
  // Changes the copied string in place. If any level between had been shared instead of copied,
  // the original would change with it.
  copiedInner->SetStrWithName(u"s", u"changed");
  EXPECT_EQ(inner->GetStrWithName(u"s"), u"text");
}

TEST_F(Collections, AssignReplacesContentAndIntoItselfKeepsIt) {
  auto a = MakeRef<TSLArray>();
  a->SetIntAtIndex(0, 1);
  a->SetIntAtIndex(1, 2);
  // Source and target are one object, so emptying the target before reading the source would lose
  // both values.
  a->AssignObject(a.get());
  EXPECT_EQ(a->GetCount(), 2);
  auto d = MakeRef<TSLDictionary>();
  d->SetIntWithName(u"x", 1);
  d->AssignObject(d.get());
  EXPECT_EQ(d->GetIntWithName(u"x"), 1);

  auto b = MakeRef<TSLArray>();
  b->SetStrAtIndex(0, "old");
  b->AssignObject(a.get());
  EXPECT_TRUE(b->IsEqual(a.get()));
  // The values are equal but not shared: assignment copies each one.
  EXPECT_NE(b->GetObjAtIndex(0), a->GetObjAtIndex(0));
  EXPECT_THROW_MSG(d->AssignObject(a.get()), "Invalid class typecast");  // an array has no names
  b->AssignObject(d.get());  // any collection gives its values by index
  EXPECT_EQ(b->GetIntAtIndex(0), 1);
}

}  // namespace
