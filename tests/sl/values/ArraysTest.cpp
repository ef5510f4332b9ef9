/*
 * Tests the ordered collections: plain arrays, blocks, procedures and stacks, with their index
 * bounds, equality, copying, bulk adding and reference counts. Entries are mostly one-letter
 * strings, so Letters can show a whole collection as a short text to compare. A stack shares the
 * array calls but counts its indexes from the top, which is why the same operation lands elsewhere
 * in it and why its error messages can carry a converted index.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RefCountedTest.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"
#include "sl/values/Stack.h"

using namespace vt;

namespace {

class Arrays : public RefCountedTest {
 protected:
  // Entries as a string of one-letter string values; '-' for nil.
  static std::string Letters(const TSLCollection& c) {
    std::string out;
    for (int i = 0; i < c.GetCount(); ++i) {
      // The cast gives null for nil and also for a value of another class, so both show as '-'.
      auto* s = dynamic_cast<TSLString*>(c.GetObjAtIndex(i));
      out += s ? WideToAnsi(s->StringValue()) : "-";
    }
    return out;
  }
  // The temporary reference ends with the calling statement, which leaves the collection as the
  // holder of the letter.
  static TRef<TSLString> Letter(char c) { return MakeRef<TSLString>(std::u16string(1, c)); }
};

TEST_F(Arrays, IndexBoundsAndMessages) {
  auto a = MakeRef<TSLArray>();
  a->SetCount(3);
  EXPECT_EQ(Letters(*a), "---");
  // Index 3 equals the count, so the array grows to 4, the bound named in the messages below.
  a->SetObjAtIndex(3, Letter('x').get());  // count: appends
  EXPECT_THROW_MSG(a->SetObjAtIndex(5, nullptr), "TSLArray.SetObjAtIndex: index (5) out of bounds (4)");
  EXPECT_THROW_MSG(a->InsObjAtIndex(-1, nullptr), "TSLArray.InsObjAtIndex: index (-1) out of bounds (4)");
  EXPECT_THROW_MSG(a->InsObjAtIndex(5, nullptr), "TSLArray.InsObjAtIndex: index (5) out of bounds (4)");
  EXPECT_THROW_MSG(a->DelObjAtIndex(4), "TSLArray.DelObjAtIndex: index (4) out of bounds (4)");
  EXPECT_THROW_MSG(a->GetObjAtIndex(4), "TSLArray.ObjectAtIndex: no object to fetch at index 4");
  a->InsObjAtIndex(4, Letter('y').get());  // count: appends
  EXPECT_EQ(Letters(*a), "---xy");
  a->SetCount(1);
  EXPECT_EQ(Letters(*a), "-");
}

TEST_F(Arrays, ReplacingByTheSameObjectKeepsItsCount) {
  auto a = MakeRef<TSLArray>();
  auto x = Letter('x');
  a->AddObject(x.get());
  a->SetObjAtIndex(0, x.get());
  // One reference is the local x, the other the array's. Replacing an entry by itself must neither
  // add a reference nor drop one.
  EXPECT_EQ(x->GetRefCount(), 2);
}

TEST_F(Arrays, MovePackAndIdentity) {
  auto a = MakeRef<TSLArray>();
  for (char c : std::string("abc")) a->AddObject(Letter(c).get());
  // The target index counts after the removal: "abc" without 'a' is "bc", and 'a' put at 2 gives
  // "bca". So 3 is out of range for three elements.
  a->MoveObject(0, 2);
  EXPECT_EQ(Letters(*a), "bca");
  EXPECT_THROW_MSG(a->MoveObject(0, 3),
                   "TSLArray.MoveObject: Index out of bounds (Elements: 3 FromIndex: 0 ToIndex: 3)");
  auto p = MakeRef<TSLArray>();
  p->AddObject(nullptr);
  p->AddObject(Letter('a').get());
  p->AddObject(nullptr);
  p->AddObject(Letter('b').get());
  p->Pack();
  EXPECT_EQ(Letters(*p), "ab");
  EXPECT_EQ(p->GetIndexOfObj(p->GetObjAtIndex(1)), 1);
  EXPECT_EQ(p->GetIndexOfObj(Letter('b').get()), -1);  // equal is not the same object
}

TEST_F(Arrays, CopyOfBlockIsPlainArray) {
  auto block = MakeRef<TSLBlock>();
  block->SetExecutable(true);
  block->AddObject(MakeRef<TSLIdent>("dup", true).get());
  TSLArray* copy = block->CopyArray();
  EXPECT_EQ(copy->GetCompositeType(), 'A');
  EXPECT_FALSE(copy->GetExecutable());
  // Equality depends on which side is asked: the array accepts a block with equal entries, the
  // block refuses the array.
  EXPECT_TRUE(copy->IsEqual(block.get()));
  EXPECT_FALSE(block->IsEqual(copy));
  auto proc = MakeRef<TSLProcedure>();
  EXPECT_EQ(proc->GetCompositeType(), 'P');
  auto emptyBlock = MakeRef<TSLBlock>();
  // Both are empty, so only their classes can make them differ, and again only in one direction.
  EXPECT_FALSE(proc->IsEqual(emptyBlock.get()));
  EXPECT_TRUE(emptyBlock->IsEqual(proc.get()));
}

TEST_F(Arrays, StackIndexesFromTheTop) {
  auto s = MakeRef<TSLStack>();
  for (char c : std::string("xyz")) s->Push(Letter(c).get());  // bottom x, top z
  EXPECT_EQ(Letters(*s), "zyx");  // read by stack index
  // Stack index 1 is 'y', which is place 3 - 1 - 1 = 1 from the bottom. Inserting there moves 'y'
  // and 'z' up, so 'w' lands below 'y' and reads back at stack index 2.
  s->InsObjAtIndex(1, Letter('w').get());
  EXPECT_EQ(Letters(*s), "zywx");  // x, w, y, z from bottom to top
  // The message shows the converted index, 4 - 1 - 4 = -1. Inserting at the count therefore does
  // not append to a stack; AddObject is the way to reach the bottom.
  EXPECT_THROW_MSG(s->InsObjAtIndex(4, nullptr), "TSLStack.InsObjAtIndex: index (-1) out of bounds (4)");
  s->AddObject(Letter('b').get());
  EXPECT_EQ(Letters(*s), "zywxb");  // added at the bottom
  EXPECT_EQ(s->GetIndexOfObj(s->GetObjAtIndex(3)), 3);
  EXPECT_EQ(s->GetIndexOfObj(Letter('q').get()), -1);

  auto copy = TRef<TSLObject>(s->CopyObject());
  EXPECT_EQ(dynamic_cast<TSLStack*>(copy.get())->GetCompositeType(), 'S');
  EXPECT_EQ(Letters(*dynamic_cast<TSLStack*>(copy.get())), "zywxb");
}

// Values added in bulk land where adding each would put them, a stack's at its bottom,
// each held once; a value that cannot be made keeps those made before it.
TEST_F(Arrays, ObjectsAddedInBulkAreThoseAddedOneByOne) {
  const std::string letters = "x-y";  // '-' makes nil
  const auto make = [&](int i) -> TSLObject* {
    // Created without autorelease; the count check below expects the collection to end up as the
    // only holder.
    return letters[i] == '-' ? nullptr : new TSLString(false, std::u16string(1, letters[i]));
  };
  const std::vector<std::pair<TRef<TSLArray>, TRef<TSLArray>>> kinds = {{MakeRef<TSLArray>(), MakeRef<TSLArray>()},
                                                                        {MakeRef<TSLBlock>(), MakeRef<TSLBlock>()},
                                                                        {MakeRef<TSLStack>(), MakeRef<TSLStack>()}};
  for (const auto& [bulk, single] : kinds) {
    SCOPED_TRACE(bulk->ClassName());
    // An entry already present makes the place of the new ones visible. Read by index, all three
    // kinds become "ax-y", while the stack holds y, nil, x, a from bottom to top.
    for (TSLArray* a : {bulk.get(), single.get()}) a->AddObject(Letter('a').get());
    bulk->AddObjects(3, make);
    for (int i = 0; i < 3; ++i) single->AddObject(TRef<TSLObject>(make(i)).get());
    EXPECT_EQ(Letters(*bulk), Letters(*single));
    for (int i = 0; i < bulk->GetCount(); ++i) {
      const TSLObject* value = bulk->GetObjAtIndex(i);
      // A nil entry has no count to ask for, so 1 stands in for it.
      EXPECT_EQ(value ? value->GetRefCount() : 1, 1);
    }

    bulk->Clear();
    // Fails at the third value, after 'x' and nil were made. The Clear before it makes the count
    // of 2 mean exactly those.
    EXPECT_THROW(bulk->AddObjects(3, [&](int i) { return i < 2 ? make(i) : throw Exception("no value"); }), Exception);
    EXPECT_EQ(bulk->GetCount(), 2);
  }
}

TEST_F(Arrays, PopHandsOutAutoreleasedTop) {
  auto s = MakeRef<TSLStack>();
  s->Push(Letter('a').get());
  TSLObject* top = s->Pop(true);
  EXPECT_EQ(top->GetRefCount(), 1);  // alive until the next purge
  EXPECT_EQ(s->GetCount(), 0);
  // The top of an empty stack converts to 0 - 1 - 0 = -1. With true the fetch fails first; with
  // false nothing is fetched and the deletion reports the error.
  EXPECT_THROW_MSG(s->Pop(true), "TSLStack.ObjectAtIndex: no object to fetch at index -1");
  EXPECT_THROW_MSG(s->Pop(false), "TSLStack.DelObjAtIndex: index (-1) out of bounds (0)");
}

TEST_F(Arrays, TypedPushAndPop) {
  auto s = MakeRef<TSLStack>();
  s->PushLongint(4);
  s->PushDouble(3);
  s->PushString("t");
  // The string is on top, and the class is checked before anything is removed, so the pops below
  // still find all three values in reverse order of pushing.
  EXPECT_THROW_MSG(s->PopLongint(), "Invalid class typecast");
  EXPECT_EQ(s->GetCount(), 3);  // nothing popped on a class mismatch
  EXPECT_EQ(s->PopString(), "t");
  EXPECT_EQ(s->PopDouble(), 3.0);
  EXPECT_EQ(s->PopLongint(), 4);
}

}  // namespace
