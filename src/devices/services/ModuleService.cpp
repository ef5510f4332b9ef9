// The module service's start, its module data and the answers it gives the other
// services; the identification of the trees is in ModuleIdentification.cpp.
#include "devices/services/ModuleService.h"

#include <algorithm>

#include "comm/client/BasicTalkService.h"
#include "devices/Device.h"
#include "devices/LoginWindows.h"
#include "devices/services/InfoNodes.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/Compatibility.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Info node file types.
constexpr std::uint16_t ProgramNode = 2;
constexpr std::uint16_t TreeNode = 5;

// Numbered keys of the descriptions: "Document_1" to "Document_19", oscilloscope
// channels "Ch_1" to "Ch_8", triggers "Trig_1" and "Trig_2".
constexpr int DocumentKeys = 19;
constexpr int ChannelKeys = 8;
constexpr int TriggerKeys = 2;

// Adds the value of Key, checked to be a T, under ToKey; the dictionary refuses a name
// it holds already.
template <class T, class V>
void Copy(const TSLDictionary& From, const WideString& Key, V (TSLNamedCollection::*Get)(const WideString&) const,
          TSLDictionary& To, const WideString& ToKey) {
  // A missing Key adds nothing to To, so whoever reads To must allow for the entry not being
  // there. The new value is held only by a temporary here, so SetObjWithName has to take its own
  // reference before this statement ends.
  if (From.NameExists(Key)) To.SetObjWithName(ToKey, MakeRef<T>((From.*Get)(Key)).get());
}

// Integers get a separate ToKey because ReadCurveInfo stores two of them under another name;
// strings and booleans keep the key they had.
void CopyInt(const TSLDictionary& From, const WideString& Key, TSLDictionary& To, const WideString& ToKey) {
  Copy<TSLLongint>(From, Key, &TSLNamedCollection::GetIntWithName, To, ToKey);
}

void CopyStr(const TSLDictionary& From, const WideString& Key, TSLDictionary& To) {
  Copy<TSLString>(From, Key, &TSLNamedCollection::GetStrWithName, To, Key);
}

void CopyBool(const TSLDictionary& From, const WideString& Key, TSLDictionary& To) {
  Copy<TSLBoolean>(From, Key, &TSLNamedCollection::GetBoolWithName, To, Key);
}

// A missing key leaves Field as it was, so a default or the value from an earlier description
// survives; when several descriptions give the key, the last one read wins.
void ReadStr(const TSLDictionary& Dict, const char16_t* Key, WideString& Field) {
  if (Dict.NameExists(Key)) Field = Dict.GetStrWithName(Key);
}

void ReadInt(const TSLDictionary& Dict, const char16_t* Key, std::int32_t& Field) {
  if (Dict.NameExists(Key)) Field = CheckedBitsWithName<std::int32_t>(Dict, Key);
}

// For example, Numbered(u"Ch_", 3, u"_Dir") gives "Ch_3_Dir", and without a suffix
// Numbered(u"Document_", 12) gives "Document_12".
WideString Numbered(const char16_t* Prefix, int Number, const char16_t* Suffix = u"") {
  return Prefix + AnsiToWide(std::to_string(Number)) + Suffix;
}

// Returns the pointer by reference, so that the setter and the getter below share this one
// variable.
TOfflineTreeChoice*& TheOfflineTreeChoice() {
  static TOfflineTreeChoice* wizard = nullptr;
  return wizard;
}

}  // namespace

// Only the pointer is kept: the wizard must be withdrawn with nullptr before it is destroyed, or
// the next "CREATEOFFLINE" start would call into a dead object.
void SetOfflineTreeChoice(TOfflineTreeChoice* Wizard) { TheOfflineTreeChoice() = Wizard; }

TOfflineTreeChoice* OfflineTreeChoice() { return TheOfflineTreeChoice(); }

// ---- Module items ----

void TModuleItem::SetData(TSLDictionary* AData) {
  // The data is replaced before the fields are read. With null data, or data without "ModuleInfo",
  // the fields keep their earlier values and only Data() changes.
  FData.Assign(AData);
  const auto* info = AData ? As<TSLDictionary>(AData->FindObject(u"ModuleInfo")) : nullptr;
  if (!info) return;
  ReadStr(*info, u"BaseName", FBaseName);
  ReadStr(*info, u"SubName", FSubName);
  ReadStr(*info, u"BetaInfo", FBetaInfo);
  ReadInt(*info, u"Version", FVersion);
  ReadInt(*info, u"SubVersion", FSubVersion);
  ReadInt(*info, u"TreeID", FTreeID);
  ReadInt(*info, u"TreeLevel", FTreeLevel);
}

// ---- The service ----

void TModuleService::StartUp(bool& Wait) {
  // Two separate tests, not an else: BeginStart may set dsStarting, and the start then goes on
  // within the same call. After dsError or dsStarted the second test fails and nothing more
  // happens.
  if (FServiceStatus == dsStopped) BeginStart();
  if (FServiceStatus == dsStarting) ContinueStart(Wait);
}

void TModuleService::BeginStart() {
  // Puts back the defaults of the member declarations. The readers leave a field alone when its
  // key is missing, so without this a restart would keep values from the descriptions of the
  // previous start.
  FStartAddrOfCmdTabEntries = -1;
  FNumOfCmdTabEntries = -1;
  FCmdTabEraseFlash = 3;
  FADFFileExt = u"adf";
  FMDFFileExt.clear();
  switch (FOwner->DeviceType()) {
    case dtOnline:
      FCurveInfo = MakeRef<TSLDictionary>();
      FOsciInfo = MakeRef<TSLDictionary>();
      FTalkService = FOwner->Sibling<TBasicTalkService>("TalkService");
      FStatusService = FOwner->ServiceExists("StatusService") ? FOwner->GetService("StatusService") : nullptr;
      // ContinueStart uses FTalkService without a null test, so dsStarting may be set only after
      // both services were found.
      if (FTalkService && FStatusService) {
        SetServiceStatus(dsStarting);
      } else {
        LogError("couldn't start module service: a required service is missing");
        SetServiceStatus(dsError);
      }
      break;
    case dtOffline:
    case dtArchive:
      // Both dictionaries must exist before IdentifyOffline, which can load the descriptions
      // within this call; ReadInstanceInfo passes over the oscilloscope and curve keys when they
      // are absent. They are made anew because they refuse a name they already hold.
      FCurveInfo = MakeRef<TSLDictionary>();
      FOsciInfo = MakeRef<TSLDictionary>();
      IdentifyOffline();
      break;
    default:
      LogError("couldn't start module service: unknown device type");
      SetServiceStatus(dsError);
  }
}

void TModuleService::ContinueStart(bool& Wait) {
  if (FOwner->DeviceType() == dtOnline) {
    if (FTalkService->ServiceStatus() != dsStarted) return;  // the device calls again
    // Wait keeps the caller's value until the talk service has started; from here on every online
    // pass sets it.
    Wait = true;
    if (!FInfoNodeList) FInfoNodeList = std::make_unique<TInfoNodeList>();
    // StartUp can come here again during the walk, and a walk from before a stop may still be
    // running. ReadInfoNodes raises in both cases, so the call just returns.
    if (FInfoNodeList->Busy()) return;
    AddLoginInfoLine(u"Search for parameter trees in the drive.");
    FInfoNodeList->ReadInfoNodes(FTalkService, 0, [this](TInfoNodeList* Sender) { ReadInfoNodesResponse(Sender); });
  } else if (FOwner->DeviceType() == dtOffline) {
    SetServiceStatus(dsStarted);
  } else {
    LogError("couldn't start module service: startup sequence error");
    SetServiceStatus(dsError);
  }
}

// Ends at once and leaves Wait alone. The modules and their data stay; an online restart empties
// the module list when its walk ends. The status dsStopped also makes ReadInfoNodesResponse ignore
// a walk that is still running.
void TModuleService::ShutDown(bool& Wait) {
  FCurveInfo.reset();
  FOsciInfo.reset();
  SetServiceStatus(dsStopped);
}

void TModuleService::DoGetStrVar(const AnsiString& VarName, AnsiString& Value, bool& Found) {
  if (VarName != "ProgramStartAddr" || !FInfoNodeProgram) return;
  Value = std::to_string(FInfoNodeProgram->GetStartAddress());
  Found = true;
}

void TModuleService::ReadInfoNodesResponse(TInfoNodeList* Sender) {
  // A walk that outlived the start (the device was stopped meanwhile) changes nothing.
  if (FServiceStatus != dsStarting) return;
  // The two lists are matched by index, so they are emptied together before SearchTreeFiles
  // appends the files again.
  FModuleList.clear();
  FAvaiableModule.clear();
  FInfoNodeProgram = nullptr;
  for (int i = 0; i < Sender->GetCount(); ++i) {
    TInfoNodeItem* node = Sender->GetItem(i);
    // The first program node in the list's sub type order wins. The pointer refers to a node owned
    // by FInfoNodeList, so it is valid only as long as that list keeps its nodes.
    if (node->GetFileType() == ProgramNode && !FInfoNodeProgram) FInfoNodeProgram = node;
    if (node->GetFileType() != TreeNode) continue;
    const WideString name = AnsiToWide(node->GetCompleteName());
    // The first node of a name is kept and a repeated one is reported and dropped, so each tree is
    // searched and loaded once.
    if (ModuleExists(name)) {
      ShowMessage(name + u" already exists in the module list");
      continue;
    }
    AddLoginInfoLine(u"Parameter tree found: " + name + u".IN2");
    FModuleList.push_back(std::make_unique<TModuleItem>(name));
  }
  AddLoginInfoLine(u"");
  AddLoginInfoLine(u"Search disk for the requested in2 files: ");
  // The trees count as known even when the walk found none: a search over no modules reports all
  // of them as exact, and the start goes on with an empty module list.
  Identify(true, FTalkService->ReleaseInfo(), false, true);
}

bool TModuleService::ModuleExists(const WideString& AName) const {
  return std::any_of(FModuleList.begin(), FModuleList.end(),
                     [&](const auto& m) { return SameTextWide(m->Name(), AName); });
}

// ---- Module data ----

bool TModuleService::LoadModuleData(bool AReload) {
  FMotionCmdListFiles.clear();
  std::fill(FModuleInfo.begin(), FModuleInfo.begin() + 4, nullptr);
  // Module i is described by file i. This holds only when every module had a hit, as
  // SearchTreeFiles adds no entry for a miss; Identify therefore accepts the trees only in that
  // case.
  for (std::size_t i = 0; i < FModuleList.size(); ++i) {
    TModuleItem& module = *FModuleList[i];
    // Data() doubles as the mark of a loaded module.
    if (module.Data() && !AReload) continue;
    try {
      TRef<TSLStorageObject> file(TheStorageManager().GetObject(WideToAnsi(FAvaiableModule.at(i))));
      // Data of another type raises and counts as a damaged file, whereas the two sections below
      // are optional and passed over when absent.
      TSLDictionary* data = CheckedCast<TSLDictionary>(file->GetData());
      if (const auto* info = As<TSLDictionary>(data->FindObject(u"InstanceInfoDict"))) ReadInstanceInfo(*info);
      SelectModuleInfo(As<TSLDictionary>(data->FindObject(u"ModuleInfo")));
      // Comes last, so a description that raised above never marks its module as loaded. The
      // module's reference also keeps alive the "ModuleInfo" that FModuleInfo points to once the
      // file reference goes at the end of this pass.
      module.SetData(data);
    } catch (const std::exception& e) {
      // The user learns which file to mend; the device's start ends here.
      const AnsiString text = Format("The parameter tree description '%s' is damaged: %s",
                                     WideToAnsi(FAvaiableModule.at(i)), AnsiString(e.what()));
      LogError(text);
      ShowMessage(AnsiToWide(text));
      FModuleList.clear();
      SetServiceStatus(dsError);
      return false;
    }
  }
  return true;
}

void TModuleService::SelectModuleInfo(TSLDictionary* Info) {
  if (!Info || !Info->NameExists(u"TreeLevel")) return;
  const std::int64_t level = Info->GetIntWithName(u"TreeLevel");
  // Level 1 goes to index 0 and level 5 to index 4; levels such as 0 or 6 are ignored. Of two
  // trees with the same level, the one loaded later stays.
  if (level >= 1 && level <= static_cast<std::int64_t>(FModuleInfo.size())) FModuleInfo[level - 1] = Info;
}

// Runs once for each description loaded: single values are overwritten by later modules, while the
// file and document lists grow.
void TModuleService::ReadInstanceInfo(const TSLDictionary& Info) {
  if (Info.NameExists(u"MCDataFile")) FMotionCmdListFiles.push_back(Info.GetStrWithName(u"MCDataFile"));
  ReadInt(Info, u"StartAddrOfCmdTabEntries", FStartAddrOfCmdTabEntries);
  ReadInt(Info, u"NumOfCmdTabEntries", FNumOfCmdTabEntries);
  ReadInt(Info, u"CmdTabEraseFlash", FCmdTabEraseFlash);
  ReadStr(Info, u"ADFFileExt", FADFFileExt);
  ReadStr(Info, u"MDFFileExt", FMDFFileExt);
  // ShutDown drops both dictionaries, so a load after it skips these sections.
  if (FOsciInfo) ReadOsciInfo(Info);
  if (FCurveInfo) ReadCurveInfo(Info);
  ReadInt(Info, u"StartAddrOfAngCorrectionTable", FStartAddrOfAngCorTable);
  ReadInt(Info, u"StartAddrOfAngCorrectionTableRom", FStartAddrOfAngCorTableRom);
  ReadInt(Info, u"StartAddrOfReluctanceTable", FStartAddrOfRelTable);
  ReadInt(Info, u"StartAddrOfReluctanceTableRom", FStartAddrOfRelTableRom);
  ReadInt(Info, u"StartAddrOfFrictionTable", FStartAddrOfFrictTable);
  ReadInt(Info, u"StartAddrOfFrictionTableRom", FStartAddrOfFrictTableRom);
  // Every number is tried, so a gap such as a missing "Document_2" does not hide "Document_3".
  for (int i = 1; i <= DocumentKeys; ++i) {
    const WideString key = Numbered(u"Document_", i);
    if (!Info.NameExists(key)) continue;
    // The name is converted before the comparison, so that a document given once by its old and
    // once by its new name is listed once.
    const WideString doc = ChangeNameIfOldFileNameFormat(Info.GetStrWithName(key));
    if (std::none_of(FRelevantDocList.begin(), FRelevantDocList.end(),
                     [&](const WideString& d) { return SameTextWide(d, doc); }))
      FRelevantDocList.push_back(doc);
  }
  if (Info.NameExists(u"HTMLDocument")) FOwner->SetHTMLHelp(WideToAnsi(Info.GetStrWithName(u"HTMLDocument")));
}

// The info dictionaries refuse a name that another description gave already: the
// module then fails to load.
void TModuleService::ReadOsciInfo(const TSLDictionary& Info) {
  CopyInt(Info, u"NumberOfSampling", *FOsciInfo, u"NumberOfSampling");
  // Each key is copied by itself: a channel may have a "_Var" entry but no "_On" entry.
  for (int i = 1; i <= ChannelKeys; ++i) {
    CopyStr(Info, Numbered(u"Ch_", i, u"_Dir"), *FOsciInfo);
    CopyStr(Info, Numbered(u"Ch_", i, u"_Var"), *FOsciInfo);
    CopyBool(Info, Numbered(u"Ch_", i, u"_On"), *FOsciInfo);
  }
  for (int i = 1; i <= TriggerKeys; ++i) {
    CopyStr(Info, Numbered(u"Trig_", i, u"_Dir"), *FOsciInfo);
    CopyStr(Info, Numbered(u"Trig_", i, u"_Var"), *FOsciInfo);
  }
}

void TModuleService::ReadCurveInfo(const TSLDictionary& Info) {
  // These two keys are stored under new names, so readers of CurveInfo must ask for
  // "MaxNumberOfCurves" and "CurveBlockStartAddr".
  CopyInt(Info, u"NumOfCurves", *FCurveInfo, u"MaxNumberOfCurves");
  CopyInt(Info, u"StartAddrOfCurves", *FCurveInfo, u"CurveBlockStartAddr");
  for (const char16_t* key :
       {u"CurvesBlockSize", u"CurveHeaderSize", u"ProposalCurveLength", u"CurvesEraseFlash", u"CurveOffsetPtrSize"})
    CopyInt(Info, key, *FCurveInfo, key);
}

bool TModuleService::IsServiceActive(const AnsiString& ServiceName, bool Default) const {
  const WideString name = AnsiToWide(ServiceName);
  for (const auto& module : FModuleList) {
    const auto* info = module->Data() ? As<TSLDictionary>(module->Data()->FindObject(u"InstanceInfoDict")) : nullptr;
    // The first module that has the key decides, even with false: if module 0 lacks it, module 1
    // says false and module 2 says true, the answer is false. Modules without loaded data are
    // passed over.
    if (info && info->NameExists(name)) return info->GetBoolWithName(name);
  }
  return Default;
}

}  // namespace vt
