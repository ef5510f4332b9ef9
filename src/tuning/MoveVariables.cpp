// The move's variables on the variable service; see MoveVariables.h.
#include "tuning/MoveVariables.h"

#include <string>

#include "platform/Exceptions.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

// Turns a missing variable into an exception, so Read, Write and ValueStr can use the result
// without a null check.
TVarItem* TServiceMoveVariables::Find(std::int32_t UPID) const {
  TVarItem* v = FService.FindVarWithDeviceUPID(UPID);
  if (!v) throw Exception("TRelFrictWizardForm: variable " + std::to_string(UPID) + " not found");
  return v;
}

// The lookup comes before PrepareValueRequest, so a missing variable raises while no batch is
// open. The outcome isn't checked here: a failed transfer shows up in ValueStr.
void TServiceMoveVariables::Read(std::int32_t UPID) {
  TVarItem* v = Find(UPID);
  FService.PrepareValueRequest();
  v->RequestRead();
  FService.ExecuteValueRequest();
}

void TServiceMoveVariables::Write(std::int32_t UPID, const AnsiString& Text) {
  TVarItem* v = Find(UPID);
  v->SetValueStr(Text);
  FService.PrepareValueRequest();
  v->RequestWrite();
  FService.ExecuteValueRequest();
}

AnsiString TServiceMoveVariables::ValueStr(std::int32_t UPID) const {
  const TVarItem* v = Find(UPID);
  if (!v->GetValid()) throw Exception("The drive did not take or answer variable " + std::to_string(UPID));
  return v->GetValueStr();
}

// Asks the service directly instead of through Find, so a missing variable gives false and no
// exception. One request or execution flag still set, for reading or writing, is enough for false.
bool TServiceMoveVariables::Served(std::int32_t UPID) const {
  const TVarItem* v = FService.FindVarWithDeviceUPID(UPID);
  return v && !v->CheckFlag(vfReadReq) && !v->CheckFlag(vfWriteReq) && !v->CheckFlag(vfReadExe) &&
         !v->CheckFlag(vfWriteExe);
}

}  // namespace vt
