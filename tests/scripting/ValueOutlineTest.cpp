// The descriptions and the bounded walk behind the debugger's stack views.
#include <gtest/gtest.h>

#include "RefCountedTest.h"
#include "scripting/ScriptingLimits.h"
#include "scripting/ValueOutline.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"
#include "sl/values/Stack.h"

namespace vt {

namespace {

// Pins the text that StringDescription gives a script value and the rows that OutlineRows collects
// from a stack or dictionary. The tests build small collections by hand, walk them once and
// compare text, order and nesting level. The last one feeds the walk a dictionary that contains
// itself and a chain of stacks longer than kWalkDepth, since both must still give a finite list.
class ValueOutlineTest : public RefCountedTest {};

TEST_F(ValueOutlineTest, DescriptionsNameIndexValueAndClass) {
  auto stack = MakeRef<TSLStack>();
  auto dict = MakeRef<TSLDictionary>();
  auto number = MakeRef<TSLLongint>(42);
  auto text = MakeRef<TSLString>(u"abc");
  auto key = MakeRef<TSLIdent>("key", false);
  auto name = MakeRef<TSLIdent>("add", true);
  auto flag = MakeRef<TSLBoolean>(true);
  auto longText = MakeRef<TSLString>(std::u16string(300, u'x'));
  // The entry's name wins over its index: "Name" with index 3 gives "Name: ", an entry without a
  // name gives "2: ", and one without a collection has no prefix. In the last case "0: '" uses
  // four of the kDescriptionKept characters, so kDescriptionKept - 4 x's remain before the dots,
  // and the closing quote and class are cut off.
  const struct {
    TForEachInfo Info;
    std::string Text;
  } cases[] = {
      {{number.get(), {}, 0, stack.get(), 0}, "0: 42 [TSLLongint]"},
      {{text.get(), "Name", 1, dict.get(), 3}, "Name: 'abc' [TSLString]"},
      {{key.get(), {}, 0, stack.get(), 2}, "2: /key [TSLIdent]"},
      {{name.get(), {}, 0, stack.get(), 4}, "4: add [TSLIdent]"},
      {{flag.get(), {}, 0, stack.get(), 5}, "5: true [TSLBoolean]"},
      {{dict.get(), {}, 0, stack.get(), 1}, "1: [TSLDictionary]"},
      {{nullptr, {}, 0, stack.get(), 7}, "7: -- nil --"},
      {{number.get(), {}, 0, nullptr, 0}, "42 [TSLLongint]"},
      {{longText.get(), {}, 0, stack.get(), 0}, "0: '" + std::string(kDescriptionKept - 4, 'x') + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(StringDescription(c.Info), c.Text);
}

TEST_F(ValueOutlineTest, RowsNestUnderTheirCollectionFromTheStackTop) {
  auto stack = MakeRef<TSLStack>();
  auto dict = MakeRef<TSLDictionary>();
  dict->AddObject(u"Name", MakeRef<TSLString>(u"abc").get());
  stack->Push(dict.get());
  // Pushed last, so it is on top and becomes row 0; the dictionary below it gets index 1.
  stack->Push(MakeRef<TSLLongint>(42).get());
  const std::vector<TOutlineRow> rows = OutlineRows(stack.get());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Text, "0: 42 [TSLLongint]");
  EXPECT_EQ(rows[1].Text, "1: [TSLDictionary]");
  EXPECT_EQ(rows[2].Text, "Name: 'abc' [TSLString]");
  EXPECT_EQ(rows[2].Level, 1);
}

// A dictionary that holds itself is shown once more as an element but not entered; a
// chain deeper than the limit is cut there.
TEST_F(ValueOutlineTest, WalkEndsOnDataThatHoldsItselfOrNestsDeeply) {
  auto self = MakeRef<TSLDictionary>();
  self->AddObject(u"me", self.get());
  const std::vector<TOutlineRow> rows = OutlineRows(self.get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Text, "me: [TSLDictionary]");
  self->RemoveObject(u"me");  // the cycle would keep it alive

  auto root = MakeRef<TSLStack>();
  TSLStack* inner = root.get();
  for (int i = 0; i < 3 * kWalkDepth; ++i) {
    auto next = MakeRef<TSLStack>();
    inner->Push(next.get());
    // The stack just pushed stays alive through the reference its parent holds, as next goes at
    // the end of the pass.
    inner = next.get();
  }
  const std::vector<TOutlineRow> deep = OutlineRows(root.get());
  // Every stack holds one element, so each level adds one row: levels 0 to kWalkDepth - 1.
  EXPECT_EQ(deep.size(), static_cast<std::size_t>(kWalkDepth));
  EXPECT_EQ(deep.back().Level, kWalkDepth - 1);
}

}  // namespace

}  // namespace vt
