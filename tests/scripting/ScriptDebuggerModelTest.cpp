// The debugger's model on a script read with debug positions: which changes it announces,
// the next-instruction mark's states and the breakpoints that the caret toggles.
#include <gtest/gtest.h>

#include "ScriptingFixture.h"
#include "TestUtil.h"
#include "scripting/ScriptDebuggerModel.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"

namespace vt::test {

namespace {

// "[B" and a line of names; positions as the decoder counts them (a line end is one).
const std::string kScript = "[B\r\n  1 dup add\r\n  pop\r\n]\r\n";

// The raw offset of Token's first occurrence, less one for each "\r\n" before it. "dup" starts at
// offset 8 with one line end ahead, so 7; "pop" at 19 with two ahead, so 17. When no further line
// end is found, npos ends the loop.
std::int32_t PosOf(const std::string& Text, const std::string& Token) {
  const std::size_t at = Text.find(Token);
  std::int32_t breaks = 0;
  for (std::size_t i = Text.find("\r\n"); i < at; i = Text.find("\r\n", i + 1)) ++breaks;
  return static_cast<std::int32_t>(at) - breaks;
}

class ScriptDebuggerModelTest : public ScriptingTest {
 protected:
  void SetUp() override {
    ScriptingTest::SetUp();
    Name = WriteScript("model.sct", kScript);
    TRef<TSLStorageObject> object(TheStorageManager().GetObject(Name, saRead, true));
    // The same parsed objects the model works on: a breakpoint that the model toggles shows in the
    // debug records reached from here.
    Script = TRef<TSLObject>(object->GetData());
    StorageIDManager().NameExist(Name, ID);
    Model.OnChange = [this](TScrModel* Sender) {
      EXPECT_EQ(Sender, &Model);
      States.push_back(Sender->GetState());
    };
    Model.Clear();
    Model.AddScript(Name, ID);
    States.clear();
  }
  void TearDown() override {
    // The model keeps the parsed scripts: they go before the fixture counts the objects.
    Model.OnChange = nullptr;
    Model.Clear();
    Script.reset();
    ScriptingTest::TearDown();
  }

  // The debug record of the first name Token in the parsed script.
  TDbgInfo* TokenInfo(const std::string& Token) {
    auto* block = CheckedCast<TSLCollection>(Script.get());
    // The block's own elements are searched, not those of nested blocks; an element that is no
    // name, such as the number 1, is passed over.
    for (int i = 0; i < block->GetCount(); ++i)
      if (auto* ident = As<TSLIdent>(block->GetObjAtIndex(i)); ident && ident->IdentValue() == Token)
        return ident->DbgInfo();
    return nullptr;
  }

  TScrModel Model;
  std::string Name;
  std::uint16_t ID = 0;
  TRef<TSLObject> Script;
  std::vector<TScrMdlState> States;
};

// Five calls give four entries: the second StepDone finds the state unchanged and is silent, while
// the repeated status text is announced again.
TEST_F(ScriptDebuggerModelTest, StatesFireOnChangeAndTheStatusLineAlways) {
  Model.StepDone();
  Model.StepDone();
  Model.SetStatusLine("same");
  Model.SetStatusLine("same");
  Model.WaitForStep();
  EXPECT_EQ(States, (std::vector<TScrMdlState>{smsStepDone, smsSetStatusLine, smsSetStatusLine, smsWaitForStep}));
  EXPECT_EQ(Model.StatusLine(), "same");
}

TEST_F(ScriptDebuggerModelTest, MarkIsSelectedOnceThenMovedAndDisabledOnce) {
  ASSERT_EQ(Model.GetScrSel(ID)->FNISel.UserData, TTextSelection::kMarkNew);
  Model.SelectNextInstruction(ID, 6, 3);
  EXPECT_EQ(States, (std::vector<TScrMdlState>{smsSelectNextInstruction}));
  // The first selection needed no deselection, as the mark was still kMarkNew; a move announces
  // the deselection first, then the new selection.
  Model.SelectNextInstruction(ID, 10, 3);
  EXPECT_EQ(States, (std::vector<TScrMdlState>{smsSelectNextInstruction, smsDeselectNextInstruction,
                                                smsSelectNextInstruction}));
  // A reference to the live selection, so the last check below sees the state that
  // DeselectNextInstruction leaves in UserData.
  const TTextSelection& mark = Model.GetScrSel(ID)->FNISel;
  EXPECT_EQ(mark.Pos, 10);
  EXPECT_EQ(mark.Len, 3);

  States.clear();
  Model.DeselectNextInstruction();
  Model.DeselectNextInstruction();
  EXPECT_EQ(States, (std::vector<TScrMdlState>{smsDisableNextInstruction}));
  EXPECT_EQ(mark.UserData, TTextSelection::kMarkDisabled);
}

TEST_F(ScriptDebuggerModelTest, NestedFileGetsItsTabAtItsFirstInstruction) {
  const std::string nested = WriteScript("nested.sct", "[B 1]");
  TRef<TSLStorageObject> object(TheStorageManager().GetObject(nested, saRead, true));
  std::uint16_t nestedID = 0;
  ASSERT_TRUE(StorageIDManager().NameExist(nested, nestedID));
  // In "[B 1]" the number stands at position 3 with length 1. The model does not list the file
  // yet, so adding it is announced before the mark.
  Model.SelectNextInstruction(nestedID, 3, 1);
  EXPECT_EQ(States, (std::vector<TScrMdlState>{smsAddFile, smsSelectNextInstruction}));
  EXPECT_EQ(Model.FileList().size(), 2u);
  EXPECT_EQ(Model.StorageID(), nestedID);
}

TEST_F(ScriptDebuggerModelTest, ListedFileIsNotAddedAgainWhateverItsCaseOrID) {
  std::string upper = Name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Model.AddScript(upper, static_cast<std::uint16_t>(ID + 1));
  EXPECT_TRUE(States.empty());
  EXPECT_EQ(Model.FileList().size(), 1u);
  // The id given with the upper-case name is not taken over, so it leads to no selection.
  EXPECT_EQ(Model.GetScrSel(static_cast<std::uint16_t>(ID + 1)), nullptr);
}

TEST_F(ScriptDebuggerModelTest, ToggleBreakSetsAndClearsTheNameAtTheCaret) {
  TDbgInfo* dup = TokenInfo("dup");
  ASSERT_NE(dup, nullptr);
  const std::int32_t pos = PosOf(kScript, "dup");
  ASSERT_EQ(dup->GetTokPos(), static_cast<std::uint32_t>(pos));

  // "dup" covers positions 7 to 9, and caret 10 still counts as on it; the entry records the
  // name's start, 7, not the caret.
  Model.ToggleBreak(ID, pos + 3);  // just behind the name
  EXPECT_EQ(States, (std::vector<TScrMdlState>{smsSelectBreak}));
  EXPECT_TRUE(dup->GetBreakpoint());
  TScriptSelection* selection = Model.GetScrSel(ID);
  ASSERT_EQ(selection->GetBrkCount(), 1);
  EXPECT_EQ(selection->GetBrkSel(0)->Pos, pos);
  EXPECT_EQ(selection->GetBrkSel(0)->Len, 3);
  EXPECT_EQ(selection->GetBrkSel(0)->UserData, ID);
  EXPECT_EQ(Model.BrkIndex(), 0);

  Model.ToggleBreak(ID, pos + 1);
  EXPECT_EQ(States, (std::vector<TScrMdlState>{smsSelectBreak, smsDeselectBreak}));
  EXPECT_FALSE(dup->GetBreakpoint());
  EXPECT_EQ(selection->GetBrkCount(), 0);
}

TEST_F(ScriptDebuggerModelTest, CaretOutsideAnyNameChangesNothing) {
  // The carets are on the number 1 (position 5), on the opening bracket, past the end and before
  // the start. The call after the loop has a name's position but an id the model does not hold.
  for (std::int32_t pos : {PosOf(kScript, "1 dup"), 0, 1000, -5}) Model.ToggleBreak(ID, pos);
  Model.ToggleBreak(static_cast<std::uint16_t>(ID + 100), PosOf(kScript, "pop"));
  EXPECT_TRUE(States.empty());
  EXPECT_EQ(Model.GetScrSel(ID)->GetBrkCount(), 0);
}

TEST_F(ScriptDebuggerModelTest, BadBreakpointsRaiseTheirInternalErrors) {
  TokenInfo("pop")->SetBreakpoint(true);  // a flag without an entry
  // The flag in the debug record and the entry in the selection must agree; with the flag alone
  // set, the toggle throws.
  EXPECT_THROW_MSG(Model.ToggleBreak(ID, PosOf(kScript, "pop")), "TScrModel.ToggleBreak: internal error");
  EXPECT_THROW_MSG(Model.GetScrSel(ID)->DelBreakAtPos(7),
                   "TScriptSelection.DelBreakAtPos: no selection at pos: 7 found");
}

}  // namespace

}  // namespace vt::test
