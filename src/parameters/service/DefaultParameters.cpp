// The parameter service's defaults: the default procedure of an online drive (the
// archive's script, the reread, the rotary operating-system defaults), the check whether
// all values are defaults and the default of an offline device; see ParameterService.h.
#include <utility>

#include "comm/client/TalkActor.h"
#include "devices/Device.h"
#include "devices/SoftwareInstances.h"
#include "parameters/service/ParameterService.h"
#include "parameters/service/SafetyService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/BoolParameters.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/RadioParameters.h"
#include "parameters/values/StringParameters.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/AskOutsideStep.h"
#include "sl/interpreter/Interpreter.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

constexpr const char* DefaultScriptName = "archive://Archives\\ParameterService\\DefaultParameters.sct";
// The name the script debugger shows for the default script.
constexpr const char* DefaultScriptContextName = "fdfd";
constexpr const char16_t* DefaultFailedText = u"An error occured during the default parameter procedure!";

// The rotary operating-system parameters, defaulted one after the other.
constexpr std::int32_t FirstRotaryUPID = 0x0800;
constexpr int LastRotaryCounter = 8;

constexpr std::int32_t FirstSafetyUPID = siSafety * SoftwareInstanceSpan;

// Whether the master UPID lies in a software instance, but the safety module, that the mask picks.
bool InSoftwareInstance(std::int32_t MasterUPID, std::uint8_t Mask) {
  if (MasterUPID < 0) return false;
  const std::size_t instance = static_cast<std::size_t>(MasterUPID / SoftwareInstanceSpan);
  return instance < siSafety && (Mask & SoftwareInstances[instance].Bit) != 0;
}

bool InSafetyInstance(std::int32_t MasterUPID) {
  return MasterUPID >= FirstSafetyUPID && MasterUPID < FirstSafetyUPID + SoftwareInstanceSpan;
}

// Whether a node that has its value in the stored memory holds its default; classes
// without a compared value count as defaults.
template <class TDir>
bool ChoiceAtDefault(TParameter* Node, std::uint32_t Bits, bool& Known) {
  auto* dir = dynamic_cast<TDir*>(Node);
  if (!dir) return true;
  Known = true;
  return (static_cast<std::uint32_t>(dir->GetValue()) & Bits) ==
         (static_cast<std::uint32_t>(dir->DefaultValue()) & Bits);
}

bool HoldsDefault(TParameter* Node) {
  if (auto* text = dynamic_cast<TStringParameter*>(Node)) return text->GetStrValue() == text->DefaultText();
  if (auto* caption = dynamic_cast<TCapDirParameter*>(Node)) return caption->GetStrValue() == caption->DefaultText();
  if (auto* number = dynamic_cast<TGenericIntParameter*>(Node))
    return number->GetIntValue() == number->GetDefaultValue();
  if (auto* flag = dynamic_cast<TBoolParameter*>(Node)) return flag->GetBoolValue() == flag->DefaultValue();
  bool known = false;
  const bool atDefault = ChoiceAtDefault<TEnumDir16Parameter>(Node, 0xFFFF, known) &&
                         ChoiceAtDefault<TEnumDir32Parameter>(Node, 0xFFFF, known) &&
                         ChoiceAtDefault<TEnumDir8Parameter>(Node, 0xFF, known) &&
                         ChoiceAtDefault<TRadioDir32Parameter>(Node, 0xFFFFFFFF, known) &&
                         ChoiceAtDefault<TRadioDir16Parameter>(Node, 0xFFFF, known) &&
                         ChoiceAtDefault<TRadioDir8Parameter>(Node, 0xFF, known) &&
                         ChoiceAtDefault<TRadioDirBitParameter>(Node, 0xFFFF, known);
  return !known || atDefault;
}

}  // namespace

// ---- The default procedure ----

void TParameterService::DefaultParameters(std::uint8_t Mask, bool Debug) {
  SelInstancesToBeDefaulted = Mask;
  if (FState != stReady || FOwner->DeviceType() != dtOnline) return;
  FState = stDefaultPars;
  DefRotFlag = (Mask & SoftwareInstances[siMC].Bit) && !(Mask & SoftwareInstances[siOS].Bit);
  FDefaultFlag = true;
  try {
    StartDefaultScript(Debug);
  } catch (...) {
    // A script that cannot even start has failed: the service must not stay busy.
    LogError(Format("%s.DefaultParameters: %s", ClassName(), CurrentExceptionText()));
    FState = stReady;
    DefRotFlag = false;
    // Told from the event loop: the callers go on with the drive, which may go meanwhile.
    OutsideThisStep([] { MessageDlg(DefaultFailedText, mtError, MsgDlgButton(mbOK)); });
  }
}

void TParameterService::StartDefaultScript(bool Debug) {
  if (!FDefaultScriptTask) {
    FDefaultScriptTask.reset(TheStorageManager().CreateScriptTask());
    FDefaultScriptTask->SetAutoFree(false);
    FDefaultScriptTask->OnFinished = [this](TScriptTaskInterface* Task) { ScriptTaskResponse(Task); };
  }
  TRef<TSLContextImplementation> context(TheStorageManager().CreateContext(false));
  context->FScriptName = DefaultScriptContextName;
  FDefaultScriptTask->SetContext(context.get());
  FDefaultScriptTask->SetDebug(Debug);
  TRef<TSLStorageObject> script(TheStorageManager().GetObject(DefaultScriptName, saRead, Debug));
  FDefaultScriptTask->SetScript(CheckedCast<TSLBlock>(script->GetData()));
  FDefaultScriptTask->PushParameter(MakeRef<TSLString>(AnsiToWide(FOwner->Name())).get());
  FDefaultScriptTask->PushParameter(MakeRef<TSLLongint>(SelInstancesToBeDefaulted).get());
  FDefaultScriptTask->Start();
}

void TParameterService::ScriptTaskResponse(TScriptTaskInterface* Task) {
  if (FState != stDefaultPars) return;
  FState = stReady;
  const auto goOn = [this] { DefRotFlag ? DefaultRotativeOSParameterReq() : RereadAfterDefaults(); };
  if (Task->Result == 0) return goOn();
  // The instances the drive defaulted before the failure are read back all the same, once
  // the failure was told (outside the script's step: a log-out may come meanwhile).
  DefRotFlag = false;
  const AnsiString reason = Task->GetErrorMsg();
  LogError(Format("%s.ScriptTaskResponse: %s", ClassName(), reason));
  const WideString text = DefaultFailedText + (reason.empty() ? u"" : u"\n" + AnsiToWide(reason));
  AskOutsideStep(
      this, [text] { return MessageDlg(text, mtError, MsgDlgButton(mbOK)); }, [goOn](TModalResult) { goOn(); });
}

void TParameterService::RereadAfterDefaults() {
  try {
    RereadDefaults();
  } catch (...) {
    LogError(Format("%s.RereadAfterDefaults: %s", ClassName(), CurrentExceptionText()));
    ParameterDefaulted = ReadFlag = false;
  }
}

// Marked only when a reread begins: only the reread's end clears the mark, and windows
// wait while it is set.
void TParameterService::RereadDefaults() {
  if (!IsReady()) return;
  if (SelInstancesToBeDefaulted & DefaultSoftwareInstances) {
    ParameterDefaulted = ReadFlag = true;
    LoadPreloadParameters();
  }
  if (!(SelInstancesToBeDefaulted & SoftwareInstances[siSafety].Bit)) return;
  auto* service = FOwner->Sibling<TDeviceService>("SafetyService");
  auto* safety = dynamic_cast<TSafetyServiceInterface*>(service);
  if (safety && service->ServiceStatus() == dsStarted) safety->RequestData();
}

// ---- The rotary operating-system defaults ----

void TParameterService::DefaultRotativeOSParameterReq() {
  if (FState != stReady) return;
  // A parameter the tree lacks is passed over: nothing would answer for it.
  while (OSParCounter <= LastRotaryCounter && !FindParameter(FirstRotaryUPID + OSParCounter)) ++OSParCounter;
  if (OSParCounter > LastRotaryCounter) return EndRotaryDefaults();
  const std::int32_t upid = FirstRotaryUPID + OSParCounter;
  FState = stDefaultPars;
  const std::string payload{static_cast<char>(SetModeDefault), static_cast<char>(upid & 0xFF),
                            static_cast<char>(upid >> 8)};
  if (SetRequest(payload, [this](TTalkActor* AActor) { DefaultRotativeOSParameterRec(AActor); })) return;
  FState = stReady;
  EndRotaryDefaults();
}

void TParameterService::DefaultRotativeOSParameterRec(TTalkActor* AActor) {
  if (FState != stDefaultPars) return;
  FState = stReady;
  if (const std::uint8_t result = AActor->GetResult(); result != ParStatusOk)
    FRotaryFailures.push_back({FindParameter(FirstRotaryUPID + OSParCounter), result});
  if (OSParCounter < LastRotaryCounter) {
    ++OSParCounter;
    return DefaultRotativeOSParameterReq();
  }
  EndRotaryDefaults();
}

// What the drive holds now, defaulted or not, is read back; after failures once they were
// told, as after a failed script: a reread allows no log-out, and the box would hold it.
void TParameterService::EndRotaryDefaults() {
  OSParCounter = 0;
  DefRotFlag = false;
  WideString message;
  for (const TParameterFailure& failure : std::exchange(FRotaryFailures, {}))
    message += (message.empty() ? u"" : u"\n") +
               AnsiToWide(ParameterFailureText(*failure.Parameter, "was not set to its default", failure.Status));
  if (message.empty()) return RereadAfterDefaults();
  const auto tell = [message] {
    ShowMessage(message);
    return true;
  };
  AskOutsideStep(this, tell, [this](bool) { RereadAfterDefaults(); });
}

// ---- Defaults without telegrams ----

bool TParameterService::AreAllDefaultValues(std::uint8_t Mask) const {
  for (int i = 0; i < FParameterList.Count(); ++i) {
    TParameter* node = FParameterList.At(i).Node;
    if (!(node->AddrUsage() & AddrRomWrite) || !InSoftwareInstance(node->MasterUPID(), Mask)) continue;
    if (!HoldsDefault(node)) return false;
  }
  return true;
}

void TParameterService::DefaultParameterOffline(std::uint8_t Mask) {
  const auto* units = FOwner->Sibling<TUnitService>("UnitService");
  const TUnitSystem system = units ? units->GetUnitSystem() : usMetric;
  for (int i = 0; i < FParameterList.Count(); ++i) {
    TParameter* node = FParameterList.At(i).Node;
    const std::int32_t upid = node->MasterUPID();
    const bool software = (node->AddrUsage() & AddrRomWrite) && InSoftwareInstance(upid, Mask);
    if (software || (InSafetyInstance(upid) && (Mask & SoftwareInstances[siSafety].Bit))) node->SetDefaultValue(system);
  }
}

}  // namespace vt
