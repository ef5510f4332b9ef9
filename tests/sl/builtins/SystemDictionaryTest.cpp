// The System dictionary: names, order and classes of the built-ins, the shared system
// values, object handles and abort.
#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "StorageFixture.h"
#include "sl/builtins/MathBuiltins.h"
#include "sl/builtins/SystemDictionary.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/storage/StorageManager.h"

namespace vt::test {
namespace {

class SystemDict : public ScriptTest {};

// The table is compared by position, so a new built-in has to be entered at the place where
// CreateSystemProcedures registers it. Put elsewhere, it makes the rows between the two places
// fail as well.
TEST_F(SystemDict, EntriesInRegistrationOrderWithTheirClasses) {
  struct Entry {
    const char* name;
    const char* className;
  } expected[] = {
      {"abort", "TSLAbortProcedure"}, {"abs", "TSLAbsProcedure"}, {"add", "TSLAddProcedure"},
      {"and", "TSLAndProcedure"}, {"assign", "TSLAssignProcedure"}, {"atan", "TSLAtanProcedure"},
      {"begin", "TSLBeginProcedure"}, {"beep", "TSLBeepProcedure"}, {"carr", "TSLCreateArrayProcedure"},
      {"case", "TSLCaseProcedure"}, {"ceil", "TSLCeilProcedure"}, {"cdict", "TSLCreateDictProcedure"},
      {"chdir", "TSLChDirProcedure"}, {"chfileext", "TSLChFileExtProcedure"}, {"chki", "TSLChkiProcedure"},
      {"chkr", "TSLChkrProcedure"}, {"cnamespace", "TSLCreateNamespaceProcedure"}, {"chr", "TSLChrProcedure"},
      {"cos", "TSLCosProcedure"}, {"count", "TSLCountProcedure"}, {"createdir", "TSLCreateDirProcedure"},
      {"crec", "TSLCreateRecordProcedure"}, {"currentdict", "TSLCurrentdictProcedure"},
      {"cvi", "TSLCviProcedure"}, {"cvn", "TSLCvnProcedure"}, {"cvr", "TSLCvrProcedure"},
      {"cvri", "TSLCvriProcedure"}, {"cvrli", "TSLCvrliProcedure"}, {"cvrls", "TSLCvrlsProcedure"},
      {"cvrs", "TSLCvrsProcedure"}, {"cvs", "TSLCvsProcedure"}, {"date", "TSLDateProcedure"},
      {"datetime", "TSLDateTimeProcedure"}, {"daysuntilnow", "TSLDaysUntilNowProcedure"},
      {"def", "TSLDefProcedure"}, {"del", "TSLDelProcedure"}, {"deletefile", "TSLDeleteFileProcedure"},
      {"dict", "TSLDictProcedure"}, {"directoryexists", "TSLDirectoryExistsProcedure"},
      {"div", "TSLDivProcedure"}, {"dup", "TSLDupProcedure"}, {"end", "TSLEndProcedure"},
      {"eq", "TSLEqProcedure"}, {"exch", "TSLExchProcedure"}, {"exec", "TSLExecProcedure"},
      {"exitblock", "TSLExitBlockProcedure"}, {"exitloop", "TSLExitLoopProcedure"},
      {"exitproc", "TSLExitProcProcedure"}, {"exp", "TSLExpProcedure"}, {"extfileext", "TSLExtFileExtProcedure"},
      {"extfilename", "TSLExtFileNameProcedure"}, {"extfilepath", "TSLExtFilePathProcedure"},
      {"fileexist", "TSLFileExistProcedure"}, {"filegetattr", "TSLFileGetAttrProcedure"},
      {"filesearch", "TSLFileSearchProcedure"}, {"floor", "TSLFloorProcedure"}, {"for", "TSLForProcedure"},
      {"forall", "TSLForallProcedure"}, {"forcedirectories", "TSLForceDirectoriesProcedure"},
      {"ge", "TSLGeProcedure"}, {"get", "TSLGetProcedure"}, {"getcurrentdir", "TSLGetCurrentDirProcedure"},
      {"getdir", "TSLGetDirProcedure"}, {"getdircontents", "TSLGetDirContentsProcedure"},
      {"getident", "TSLGetCompositeIdentProcedure"}, {"getrectype", "TSLGetRecordTypeProcedure"},
      {"getsubarr", "TSLGetSubArrProcedure"}, {"getsubstr", "TSLGetSubStrProcedure"},
      {"gknown", "TSLGKnownProcedure"}, {"gt", "TSLGtProcedure"}, {"idiv", "TSLIDivProcedure"},
      {"if", "TSLIfProcedure"}, {"ifelse", "TSLIfElseProcedure"}, {"import", "TSLImportProcedure"},
      {"index", "TSLIndexProcedure"}, {"ins", "TSLInsertProcedure"}, {"inttoobj", "TSLIntToObjProcedure"},
      {"known", "TSLKnownProcedure"}, {"loadobj", "TSLLoadObjProcedure"},
      {"loadstoobj", "TSLLoadStoObjProcedure"}, {"le", "TSLLeProcedure"}, {"length", "TSLLengthProcedure"},
      {"ln", "TSLLnProcedure"}, {"log2", "TSLLog2Procedure"}, {"log10", "TSLLog10Procedure"},
      {"logx", "TSLLogXProcedure"}, {"loop", "TSLLoopProcedure"}, {"lt", "TSLLtProcedure"},
      {"mod", "TSLModProcedure"}, {"msgdlg", "TSLMsgDlgProcedure"}, {"mul", "TSLMulProcedure"},
      {"ne", "TSLNeProcedure"}, {"neg", "TSLNegProcedure"}, {"nknown", "TSLNKnownProcedure"},
      {"not", "TSLNotProcedure"}, {"objtoint", "TSLObjToIntProcedure"}, {"or", "TSLOrProcedure"},
      {"ord", "TSLOrdProcedure"}, {"pad", "TSLPadProcedure"}, {"padr", "TSLPadrProcedure"},
      {"pop", "TSLPopProcedure"}, {"power", "TSLPowerProcedure"}, {"put", "TSLPutProcedure"},
      {"puts", "TSLPutsProcedure"}, {"putsubarr", "TSLPutSubArrProcedure"},
      {"putsubstr", "TSLPutSubStrProcedure"}, {"raise", "TSLRaiseProcedure"}, {"raisese", "TSLRaiseSEProcedure"},
      {"removedir", "TSLRemoveDirProcedure"}, {"renamefile", "TSLRenameFileProcedure"},
      {"repeat", "TSLRepeatProcedure"}, {"round", "TSLRoundProcedure"}, {"saveobj", "TSLSaveObjProcedure"},
      {"search", "TSLSearchProcedure"}, {"setcurrentdir", "TSLSetCurrentDirProcedure"},
      {"shl", "TSLShlProcedure"}, {"shr", "TSLShrProcedure"}, {"sin", "TSLSinProcedure"},
      {"sqrt", "TSLSqrtProcedure"}, {"sub", "TSLSubProcedure"}, {"test", "TSLTestProcedure"},
      {"time", "TSLTimeProcedure"}, {"trunc", "TSLTruncProcedure"}, {"tryexcept", "TSLTryExceptProcedure"},
      {"tryfinally", "TSLTryFinallyProcedure"}, {"undef", "TSLUndefProcedure"},
      {"uppercase", "TSLUppercaseProcedure"}, {"wait", "TSLWaitProcedure"}, {"xor", "TSLXorProcedure"},
      {"cf32i", "TSLCf32iProcedure"}, {"cif32", "TSLCif32Procedure"}, {"InstallRelease", "TSLInstRelProcedure"},
      {"crcfromfile", "TSLCRCFromFileProcedure"}, {"encrstr", "TSLEncrStrProcedure"},
      {"decrstr", "TSLDecrStrProcedure"}, {"true", "TSLBoolean"}, {"false", "TSLBoolean"},
  };
  // A dictionary of its own shows just what the two functions add. The procedures have to go in
  // first: the check of the executable flag below counts on true and false being the last two
  // entries.
  auto dict = MakeRef<TSLDictionary>();
  CreateSystemProcedures(dict.get());
  CreateSystemValues(dict.get());
  // Must be an ASSERT: the loop runs to the dictionary's count and reads expected at the same
  // index, so a longer dictionary would read past the end of the table.
  ASSERT_EQ(dict->GetCount(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < dict->GetCount(); ++i) {
    EXPECT_EQ(WideToUtf8(dict->GetNameAtIndex(i)), expected[i].name) << i;
    EXPECT_STREQ(dict->GetObjAtIndex(i)->ClassName(), expected[i].className) << expected[i].name;
    // The built-ins are executable, the two values are not. With N entries true is at N - 2 and
    // false at N - 1, where the comparison gives false.
    EXPECT_EQ(dict->GetObjAtIndex(i)->GetExecutable(), i < dict->GetCount() - 2) << expected[i].name;
  }
  EXPECT_TRUE(dict->GetBoolWithName(u"true"));
  EXPECT_FALSE(dict->GetBoolWithName(u"false"));
  // Names must be unique. Registering the built-ins again stops at the first one, which is why the
  // message names abort.
  EXPECT_THROW_MSG(CreateSystemProcedures(dict.get()),
                   "TSLDictionary.AddObject: object with name 'abort' already exists");
}

TEST_F(SystemDict, TrueAndFalseAreSharedAndCannotBeChanged) {
  TSLObject* shared = System->GetObjWithName(u"true");
  RunBlock(B({X("true"), X("true")}));
  EXPECT_EQ(Ctx->OperandStackObj()->GetObjAtIndex(0), shared);
  EXPECT_EQ(Ctx->OperandStackObj()->GetObjAtIndex(1), shared);

  // assign would change true for every script: refused, catchable like any failure.
  Ctx->OperandStackObj()->Clear();
  // assign writes to the lower operand, here true. The refusal leaves neither operand behind, the
  // handler adds the text, and the true after it still prints as #1, so nothing was altered before
  // the failure.
  RunBlock(B({B({X("true"), X("false"), X("assign")}), B({X("getmsg")}), X("tryexcept"), X("true")}));
  EXPECT_EQ(Operands(), "'TSLBoolean.AssignObject: the system value true cannot be changed' #1");
  auto* constant = static_cast<TSLBoolean*>(shared);
  EXPECT_THROW_MSG(constant->SetBooleanValue(false),
                   "TSLBoolean.SetBooleanValue: the system value true cannot be changed");
  EXPECT_THROW_MSG(constant->SetStringValue("FALSE"),
                   "TSLBoolean.SetStringValue: the system value true cannot be changed");
  EXPECT_TRUE(constant->BooleanValue());

  // A copy is an ordinary value.
  Ctx->OperandStackObj()->Clear();
  // dup puts a copy on top of the shared false and assign turns that copy into true. The result is
  // #0 below and #1 on top: the shared false has kept its value.
  RunBlock(B({X("false"), X("dup"), X("true"), X("assign")}));
  EXPECT_EQ(Operands(), "#0 #1");
}

TEST_F(SystemDict, ObjectHandlesRoundTripAndRefuseOtherNumbers) {
  auto dict = MakeRef<TSLDictionary>();
  Global->AddObject(u"d", dict.get());
  // The same object gets the same handle while it holds one.
  RunBlock(B({X("d"), X("objtoint"), X("dup"), X("d"), X("objtoint"), X("eq")}));
  TSLStack* ops = Ctx->OperandStackObj();
  // Trace: d objtoint leaves h, dup makes h h, the second objtoint adds another h, and eq replaces
  // the top two by a boolean. Index 0 is the top of the stack, so the boolean is there and the
  // handle at 1.
  ASSERT_EQ(ops->GetCount(), 2);
  EXPECT_TRUE(CheckedCast<TSLBoolean>(ops->GetObjAtIndex(0))->BooleanValue());
  const std::int64_t handle = CheckedCast<TSLLongint>(ops->GetObjAtIndex(1))->GetLongintValue();
  // Takes the boolean off so that the handle lies on top, where the next script's inttoobj finds
  // it; the operand stack keeps its content from one RunBlock to the next.
  ops->Pop(false);
  RunBlock(B({X("inttoobj"), X("d"), X("eq")}));
  EXPECT_EQ(Operands(), "#1");

  // The handle holds the object: it outlives every other holder.
  const int count = dict->GetRefCount();
  Global->RemoveObject(u"d");
  EXPECT_EQ(dict->GetRefCount(), count - 1);
  // Both objtoint calls gave the same number, yet each has to be matched by a GiveBack. After the
  // second one the handle is no longer known.
  ObjectHandles().GiveBack(handle);
  ObjectHandles().GiveBack(handle);  // objtoint ran twice
  Ctx->OperandStackObj()->Clear();
  // Three kinds of wrong number: a handle given back, zero, and one that objtoint did not return
  // here. They must fail as catchable script errors rather than yield an object.
  for (std::int64_t stale : {handle, std::int64_t{0}, std::int64_t{123456789}}) {
    Ctx->OperandStackObj()->Clear();
    RunBlock(B({B({I(stale), X("inttoobj")}), B({X("getmsg")}), X("tryexcept")}));
    EXPECT_EQ(Operands(), "'TSLObjectHandles.Find: no object with handle " + std::to_string(stale) + "'");
  }
  // Two objtoint calls allow two returns, so the third is refused.
  EXPECT_THROW_MSG(ObjectHandles().GiveBack(handle),
                   "TSLObjectHandles.GiveBack: no object with handle " + std::to_string(handle));
}


TEST_F(SystemDict, AbortAsksTheTaskOrEndsTheRun) {
  TFakeScriptTask task;
  Ctx->FScriptTask = &task;
  // With a task set, abort just passes the request on and the script continues, so the 1 behind it
  // is still pushed.
  RunBlock(B({X("abort"), I(1)}));
  EXPECT_EQ(task.Aborts, 1);  // the task ends the script at its next step
  EXPECT_EQ(Operands(), "1");
  // Without a task abort ends the run itself. Clearing the pointer also matters because task is a
  // local that ends with this test.
  Ctx->FScriptTask = nullptr;
  // The handler would push 2, but abort is not a failure that tryexcept catches: the run ends with
  // its own message.
  ExpectRunFails(B({B({X("abort")}), B({I(2)}), X("tryexcept")}), "script task aborted");
}

class SystemWithStorage : public StorageTest {};

TEST_F(SystemWithStorage, TheStorageManagerFillsSystemAndImportReadsDictionaries) {
  TSLDictionary* system = StorageManager->SystemDict();
  EXPECT_EQ(system->GetNameAtIndex(0), u"abort");
  EXPECT_EQ(system->GetNameAtIndex(system->GetCount() - 1), u"false");
  // A file holding a dictionary literal. The script imports it by path without the extension and
  // reaches its entry through the last part of that path, as Consts:Pi.
  WriteFile("Lib\\Consts.stx", "[D /Pi 3.14]");
  auto ctx = TRef<TSLContextImplementation>(StorageManager->CreateContext(false));
  // Leaves three operands: the imported 3.14, then the texts of two failed imports. A handler
  // finds the exception object on the operand stack and reads its Msg entry.
  const TRef<TSLObject> script(
      Sl("[B 'Lib\\Consts' import Consts:Pi "
         "[B 'Lib\\None' import] [B /Msg get] tryexcept [B 5 import] [B /Msg get] tryexcept]"));
  ctx->PushBlock(script.get());
  // Run returns false when a time slice is used up, so it is called until it reports the end. A
  // failure that escapes the script would leave by exception, not by another false.
  while (!StorageManager->Interpreter()->Run(ctx.get())) {
  }
  TSLStack* ops = ctx->OperandStackObj();
  ASSERT_EQ(ops->GetCount(), 3);
  // Index 0 is the top, so the results are read in reverse: 3.14 was pushed first and lies at 2.
  EXPECT_EQ(CheckedCast<TSLDouble>(ops->GetObjAtIndex(2))->GetDoubleValue(), 3.14);
  EXPECT_EQ(CheckedCast<TSLString>(ops->GetObjAtIndex(1))->StringValue(),
            u"TStorageManager.ImportIntoContext: No storage object with name:Lib\\None found");
  EXPECT_EQ(CheckedCast<TSLString>(ops->GetObjAtIndex(0))->StringValue(), u"Invalid class typecast");
}

}  // namespace
}  // namespace vt::test
