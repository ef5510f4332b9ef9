#include <gtest/gtest.h>

#include <memory>

#include "runtime/objects/LookAgain.h"

using namespace vt;

namespace {

struct TThing {
  using TNoticedAs = TThing;
  virtual ~TThing() { TFreedNotice<TThing>::Tell(this); }
};
struct TKindOfThing : TThing {};

struct TOther {
  using TNoticedAs = TOther;
  ~TOther() { TFreedNotice<TOther>::Tell(this); }
  int Begun = 0;
  void BeginUpdate() { ++Begun; }
  void EndOfUpdate() { --Begun; }
};

TEST(LookAgain, AStepGivesItsResultOnlyWhileAllItWasOpenedForIsThere) {
  auto kept = std::make_unique<TKindOfThing>();
  auto freed = std::make_unique<TOther>();
  const TOther* none = nullptr;

  TLookAgain untouched(kept.get(), none);
  EXPECT_EQ(untouched.Run([] { return 7; }), 7);  // a null object is not looked for

  TLookAgain both(kept.get(), freed.get());
  EXPECT_EQ(both.Run([&] {
    freed.reset();  // as a log-out while the dialog is open
    return 7;
  }),
            std::nullopt);
  EXPECT_FALSE(both.Held());
  EXPECT_TRUE(untouched.Held());
}

TEST(LookAgain, ABracketOnWhatAnObjectOwnsClosesOnlyWhileTheObjectIsThere) {
  auto owner = std::make_unique<TOther>();
  auto target = std::make_unique<TOther>();
  {
    const TOwnedUpdate bracket(owner.get(), *target);
    EXPECT_EQ(target->Begun, 1);
  }
  EXPECT_EQ(target->Begun, 0);
  {
    const TOwnedUpdate bracket(owner.get(), *target);
    owner.reset();  // the owner went with what it owned: here it is kept to see nothing ends
  }
  EXPECT_EQ(target->Begun, 1);
}

}  // namespace
