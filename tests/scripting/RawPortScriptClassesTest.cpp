// What the classes that reach the wire share: they are in the program's start-up table,
// and a method number past their table is a standard error the script can catch.
#include <gtest/gtest.h>

#include "RawPortScriptFixture.h"
#include "scripting/CommScriptClass.h"
#include "scripting/ETHPortScriptClasses.h"
#include "scripting/PCapPortScriptClass.h"

namespace vt::test {
namespace {

using RawPortScriptClassesTest = RawPortScriptTest;

TEST_F(RawPortScriptClassesTest, AMethodNumberPastTheTableIsAStandardError) {
  const struct {
    std::shared_ptr<TScriptClass> cls;
    const char* name;  // in the start-up table
    int methods;
  } cases[] = {
      {std::make_shared<TCommScriptClass>(), "Comm", 17},
      {std::make_shared<TETHPortScriptClass>(), "ETHComPort", 7},
      {std::make_shared<TETHPortScriptClass_v6>(), "ETHComPort_v6", 8},
      {std::make_shared<TPCapPortScriptClass>(), "PCapPort", 5},
  };
  TScriptClass* cls = nullptr;
  // number →: that method of a new object of cls
  DefineBuiltin("callid", [&](TSLContext* C) {
    TContextInterface* ci = C->ContextInterface();
    const std::int64_t handle = cls->CreateObject(ci);
    cls->ExecuteMethod(handle, PopLongint(ci), ci);
    cls->DestroyObject(handle);
  });
  for (const auto& c : cases) {
    EXPECT_NE(c.cls->GetMethodName(c.methods - 1), "") << c.name;
    EXPECT_EQ(c.cls->GetMethodName(c.methods), "") << c.name;
    cls = c.cls.get();
    EXPECT_EQ(RunScript("[B " + std::to_string(c.methods) + " [B callid] [B /Msg get] tryexcept /o " + c.name +
                        " def 'made' ]"),
              "'undefined method identifier in script class' 'made'")
        << c.name;
  }
}

}  // namespace
}  // namespace vt::test
