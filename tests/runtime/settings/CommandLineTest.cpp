/*
 * Feeds argument lists to ReadProgramParameters and checks how they are split into a dictionary of
 * options and an array of positional arguments. Both results are read back through ProgParamDict
 * and ProgParamArray, which belong to the process, so the fixture clears them around each test.
 */
#include <gtest/gtest.h>

#include "RefCountedTest.h"
#include "RuntimeTestUtil.h"
#include "TestUtil.h"
#include "runtime/settings/CommandLine.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

class CommandLine : public RefCountedTest {
 protected:
  void SetUp() override {
    ClearProgramParameters();
    RefCountedTest::SetUp();
  }
  void TearDown() override {
    ClearProgramParameters();
    RefCountedTest::TearDown();
  }
};

TEST_F(CommandLine, OptionsPositionalsAndDuplicates) {
  TMessageCatcher messages;
  // Six of the nine arguments begin with a dash and two of those repeat a name in some letter
  // case, which leaves four options; the other three, the empty one included, are positional.
  ReadProgramParameters({"-NoForm", "-script:Run.sct", "project.vxc2", "-noform", "-INIFile:my.ini", "-a:b:c", "",
                         "-script:Other.sct", "\xC3\xA4rger.vxc2"});
  TSLDictionary* options = ProgParamDict();
  ASSERT_EQ(options->GetCount(), 4);
  EXPECT_EQ(options->GetStrWithName(u"NoForm"), u"");
  EXPECT_EQ(options->GetStrWithName(u"SCRIPT"), u"Run.sct");  // the first value stays
  EXPECT_EQ(options->GetStrWithName(u"INIFile"), u"my.ini");
  // Only the first colon separates name and value, so a later one stays in the value.
  EXPECT_EQ(options->GetStrWithName(u"a"), u"b:c");
  TSLArray* positional = ProgParamArray();
  ASSERT_EQ(positional->GetCount(), 3);
  EXPECT_EQ(CheckedCast<TSLString>(positional->GetObjAtIndex(0))->StringValue(), u"project.vxc2");
  EXPECT_EQ(CheckedCast<TSLString>(positional->GetObjAtIndex(1))->StringValue(), u"");
  EXPECT_EQ(CheckedCast<TSLString>(positional->GetObjAtIndex(2))->StringValue(), u"\u00E4rger.vxc2");
  // The message quotes the repeated argument in its own spelling and without its value.
  EXPECT_EQ(messages.Messages, (std::vector<std::string>{"Error: Command Line Parameter Duplication of '-noform'",
                                                         "Error: Command Line Parameter Duplication of '-script'"}));
}

TEST_F(CommandLine, ArgvSkipsTheProgramPath) {
  char prog[] = "/opt/vorlixtalk", opt[] = "-Debug", pos[] = "DEVELOP";
  char* argv[] = {prog, opt, pos, nullptr};
  // The count of 3 covers the program path but not the closing null pointer.
  ReadProgramParameters(3, argv);
  EXPECT_TRUE(ProgParamDict()->NameExists(u"debug"));
  ASSERT_EQ(ProgParamArray()->GetCount(), 1);
  EXPECT_EQ(ProgParamArray()->GetStrAtIndex(0), "DEVELOP");
}

}  // namespace
