// The device configuration dictionary: built from the data items of a save and written
// through the storage layer, and checked item by item when a configuration is loaded
// (format version, password, permissions, parameter trees, a running drive); see
// ModuleService.h.
#include <algorithm>
#include <iterator>

#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "devices/Device.h"
#include "devices/ImportWarnings.h"
#include "devices/MasterUPIDs.h"
#include "devices/SoftwareInstances.h"
#include "devices/SiblingServices.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/coding/MD5Digests.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/Compatibility.h"
#include "runtime/settings/Translations.h"
#include "sl/storage/StorageManager.h"

namespace vt {

namespace {

// "Software": the key of each software instance but the safety module's.
constexpr const char16_t* SoftwareKeys[] = {u"OS_Info", u"MC_Info", u"INTF_Info", u"APP_Info"};
// BuildInfo uses one index for this array and for SoftwareInstances, so both must keep the same
// order. An instance added ahead of siSafety without a key here stops the build instead of
// shifting the entries.
static_assert(std::size(SoftwareKeys) == siSafety);

// User levels.
constexpr std::int32_t LevelUser = 3;
constexpr std::int32_t LevelService = 7;

constexpr char16_t ParametersType[] = u"Parameters";

// The function-local static is created on first use, so a handler can be set even while other
// units are still initializing. Until then it is empty, which CheckPassword takes as a refusal.
TConfigPasswordHandler& PasswordHandler() {
  static TConfigPasswordHandler handler;
  return handler;
}

// For blank or empty text the search returns npos, and npos + 1 wraps to 0, so everything is
// erased. With "V12  " the last non-space is at 2, and erasing from 3 leaves "V12".
AnsiString TrimRight(AnsiString Text) {
  Text.erase(Text.find_last_not_of(' ') + 1);
  return Text;
}

// A missing key and an empty value look the same to the caller: no password to ask for, or a
// release that is not known.
AnsiString OptionalText(const TSLDictionary& Dict, const char16_t* Key) {
  return Dict.NameExists(Key) ? WideToAnsi(Dict.GetStrWithName(Key)) : AnsiString();
}

// The reference points into the item itself, so it must not be used after the item has been
// removed from its array.
TSLDictionary& ItemInfo(TSLObject* Item) {
  return *CheckedCast<TSLDictionary>(CheckedCast<TSLDictionary>(Item)->GetObjWithName(u"Info"));
}

WideString ItemType(TSLObject* Item) { return ItemInfo(Item).GetStrWithName(u"Type"); }

bool IsParameters(TSLObject* Item) { return SameTextWide(ItemType(Item), ParametersType); }

// Only parameter items are asked for their tree: callers test IsParameters first, and the order of
// that test must stay.
AnsiString ItemTree(TSLObject* Item) {
  const auto& data =
      *CheckedCast<TSLDictionary>(CheckedCast<TSLDictionary>(Item)->GetObjWithName(u"ParameterTreeData"));
  return WideToAnsi(data.GetStrWithName(u"TreeName"));
}

bool Listed(const std::vector<AnsiString>& List, const AnsiString& Name) {
  return std::find(List.begin(), List.end(), Name) != List.end();
}

// Whether the user refused, or the service went while the question was open: the load
// then ends without touching it.
template <class... TDefault>
bool Refused(const TModuleService* Service, const WideString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
             TModalResult Accept, TDefault... Default) {
  // Run gives an empty optional when the service has gone, and an empty optional is unequal to
  // every value, so that case counts as refused without a test of its own. With no Default passed,
  // the pack is empty and MessageDlg falls back on its own default button.
  return TLookAgain(Service).Run([&] { return MessageDlg(Text, Type, Buttons, Default...); }) != Accept;
}

void ShowError(const AnsiString& Text) { MessageDlg(AnsiToWide(Text), mtError, MsgDlgButton(mbOK)); }

}  // namespace

void SetConfigPasswordHandler(TConfigPasswordHandler Handler) { PasswordHandler() = std::move(Handler); }

AnsiString TModuleService::GetUpdateRequestString() {
  return "Please update " + ProductInfos().Get("ProgramName") + " from " + CompanyInfos().Get("HomePage") + ".";
}

WideString TModuleService::ImportDeviceType() const {
  return FImportDeviceType ? FImportDeviceType->StringValue() : WideString();
}

// A missing service or parameter gives empty text rather than an exception, so loads and optional
// save entries work on drives that lack the parameter. BuildInfo reads its required values
// directly instead.
AnsiString TModuleService::ParameterText(std::uint16_t UPID) const {
  const auto* values = FOwner->Sibling<TParameterValues>("ParameterService");
  return values && values->ParameterExists(UPID) ? values->GetTextValue(UPID) : AnsiString();
}

// Zero stands for "not known" as well as for a real zero; LoadFromDict relies on this when it
// compares controller types.
std::int64_t TModuleService::ParameterInt(std::uint16_t UPID) const {
  const auto* values = FOwner->Sibling<TParameterValues>("ParameterService");
  return values && values->ParameterExists(UPID) ? values->GetIntValue(UPID) : 0;
}

// ---- Saving ----

TRef<TSLDictionary> TModuleService::BuildInfo() const {
  const auto* values = FOwner->Sibling<TParameterValues>("ParameterService");
  if (!values) throw Exception(Format("%s.SaveToFile: the device has no parameter service", ClassName()));
  auto info = MakeRef<TSLDictionary>();
  info->SetStrWithName(u"Type", u"Vorlix configuration");
  info->SetIntWithName(u"Version", ConfigurationVersion);
  auto trees = MakeRef<TSLArray>();
  for (const auto& module : FModuleList) {
    auto tree = MakeRef<TSLDictionary>();
    tree->SetIntWithName(u"TreeLevel", module->TreeLevel());
    tree->SetStrWithName(u"TreeName", module->Name());
    trees->AddObject(tree.get());
  }
  info->SetObjWithName(u"Trees", trees.get());
  // These three are required: a drive without them raises out of the save.
  info->SetStrWithName(u"DeviceType", AnsiToWide(values->GetTextValue(DeviceTypeUPID)));
  info->SetIntWithName(u"ControllerType", values->GetIntValue(ControllerTypeUPID));
  info->SetIntWithName(u"ControllerVersion", values->GetIntValue(ControllerVersionUPID));
  auto software = MakeRef<TSLDictionary>();
  for (std::size_t i = 0; i < std::size(SoftwareKeys); ++i) {
    const TSoftwareInstance& entry = SoftwareInstances[i];
    auto instance = MakeRef<TSLDictionary>();
    // Each value is optional, but the instance dictionary is stored under its key even when it
    // stays empty, so the four keys are present in each save.
    if (values->ParameterExists(entry.SoftwareUPID))
      instance->SetStrWithName(u"SoftwareName", AnsiToWide(values->GetTextValue(entry.SoftwareUPID)));
    if (values->ParameterExists(entry.TreeUPID))
      instance->SetStrWithName(u"TreeName", AnsiToWide(values->GetTextValue(entry.TreeUPID)));
    software->SetObjWithName(SoftwareKeys[i], instance.get());
  }
  info->SetObjWithName(u"Software", software.get());
  info->SetStrWithName(u"Port", AnsiToWide(FOwner->GetPortText()));
  return info;
}

// Runs as step 4 of a save, once the items have their data. The dictionaries are built and given
// to the owner in each case; only an advanced save also writes them to a file.
void TModuleService::SaveToFile() {
  try {
    auto dict = MakeRef<TSLDictionary>();
    // Built before the owner's dictionaries are replaced: if a required value raises here, the
    // owner keeps the ones it had.
    const TRef<TSLDictionary> info = BuildInfo();
    FOwner->SetDataDict(dict.get());
    FOwner->SetInfoDict(info.get());
    dict->SetObjWithName(u"Info", info.get());
    auto items = MakeRef<TSLArray>();
    for (const auto& item : FDataItemList) items->AddObject(item->DataDict());
    dict->SetObjWithName(u"Items", items.get());
    // A drive without this parameter stores an empty text, and CheckPassword asks nothing for an
    // empty entry.
    info->SetStrWithName(u"L1PW", AnsiToWide(ParameterText(UserPasswordUPID)));
    info->SetStrWithName(u"L2PW", AnsiToWide(ParameterText(ServicePasswordUPID)));
    info->SetStrWithName(u"FirmwareRelease", AnsiToWide(TrimRight(ParameterText(FirmwareReleaseUPID))));
    if (FAdvSaveFlag) {
      // The file storage writes a temporary file that replaces the old one only when
      // complete: a failed save leaves the previous configuration as it was.
      const TRef<TSLStorageObject> file(TheStorageManager().CreateObject(FFileName));
      file->SetData(dict.get());
      file->Write();
    }
  } catch (const std::exception& e) {
    // A save that wrote nothing must not be reported as done.
    const AnsiString text = Format("couldn't save file '%s' (%s)", FFileName, AnsiString(e.what()));
    // The exception ends here, so the flag set below is what tells EndSave to report failure to
    // the feedback.
    LogError(text);
    FSaveAbort = true;
    if (FAdvSaveFlag) ShowMessage(AnsiToWide(text));
  }
  // Outside the try block, so the log-out follows a failed save as well as a good one.
  if (FLogoutFlag) FOwner->Logout();
}

// ---- Loading ----

void TModuleService::LoadFromFile() {
  // A file that cannot be read leaves nothing of the configuration loaded before it.
  FImportAborted = true;
  FActionSuccess = false;
  ClearDataItems();
  try {
    if (!TheStorageManager().ObjectExists(FFileName))
      throw Exception("File with name " + FFileName + " doesn't exist!");
    TRef<TSLStorageObject> file;
    try {
      file = TRef<TSLStorageObject>(TheStorageManager().GetObject(FFileName));
    } catch (const std::exception&) {
      // Replaces the storage layer's own message; the outer handler then shows and logs this text
      // with the file name.
      throw Exception("File corrupted!");
    }
    LoadFromDict(CheckedCast<TSLDictionary>(file->GetData()));
  } catch (const std::exception& e) {
    // Nothing is rethrown, so RunOrFail counts the step as done and the sequence goes on to step
    // 3. FImportAborted, still true, carries the failure to EndLoad.
    const AnsiString text = Format("Importing aborted: '%s' (%s)", FFileName, AnsiString(e.what()));
    ShowError(text);
    LogError(text);
  }
}

// The load starts out as aborted, and only the last two lines of the try block change that, so
// each early return leaves it refused without setting anything. The checks run from version to
// password, permissions, trees and items; each one relies on what those before it have removed or
// settled.
void TModuleService::LoadFromDict(TSLDictionary* DataDict) {
  FImportAborted = true;
  // TakeItems may set this again; step 3 of the load reads it to decide whether the drive has to
  // be stopped.
  FStopRequest = false;
  FActionSuccess = false;
  ClearDataItems();
  try {
    const TSLDictionary& info = *CheckedCast<TSLDictionary>(DataDict->GetObjWithName(u"Info"));
    FImportDeviceType = TRef<TSLString>(CheckedCast<TSLString>(info.GetObjWithName(u"DeviceType")));
    const AnsiString driveRelease = TrimRight(ParameterText(FirmwareReleaseUPID));
    const AnsiString configRelease = OptionalText(info, u"FirmwareRelease");
    if (!CheckVersion(info, configRelease)) return;
    // Counts as the same controller unless both sides are known and differ: a drive value of 0
    // passes against 5, while 3 against 5 does not. The result only matters for the question about
    // curves and command tables below.
    bool sameController = true;
    if (info.NameExists(u"ControllerType") && FOwner->ServiceExists("ParameterService")) {
      const std::int64_t drive = ParameterInt(ControllerTypeUPID);
      sameController = drive == 0 || drive == info.GetIntWithName(u"ControllerType");
    }
    if (!CheckPassword(info)) return;
    TSLArray& items = *CheckedCast<TSLArray>(DataDict->GetObjWithName(u"Items"));
    // CheckTrees only appends to these two lists, so names from an earlier load would otherwise be
    // compared and shown again.
    FConfTreeNameList.clear();
    FCompatibleTree.clear();
    // Must come before CheckTrees, so that trees the user may not import raise no questions, and
    // before TakeItems, which needs a known interface for each item.
    FilterByPermission(items);
    if (!CheckTrees(items, configRelease, driveRelease)) return;
    if (!TakeItems(items)) return;
    // Looks at the items actually taken, so curves that were filtered out cause no warning.
    const bool motionData = std::any_of(FDataItemList.begin(), FDataItemList.end(), [](const auto& item) {
      const WideString type = item->GetTypeName();
      return type == u"Curves" || type == u"Command Table";
    });
    if (!LoadAllFlag && !sameController && motionData &&
        Refused(this,
                u"The imported configuration is not from a same drivetype, there could be some problems with Curves "
                u"or Command Tables!",
                mtWarning, MsgDlgButton(mbOK) | MsgDlgButton(mbCancel), mrOk))
      return;
    FActionSuccess = true;
    FImportAborted = false;
  } catch (const std::exception& e) {
    const AnsiString text = Format("Importing aborted: '%s' (%s)", FFileName, AnsiString(e.what()));
    ShowError(text);
    LogError(text);
  }
}

// Only an exact match passes. An older version is refused as old; a newer one is refused with the
// release that wrote it, if the file names one.
bool TModuleService::CheckVersion(const TSLDictionary& Info, const AnsiString& ConfigRelease) {
  const std::int64_t version = Info.GetIntWithName(u"Version");
  if (version == ConfigurationVersion) return true;
  if (version < ConfigurationVersion)
    ShowError("Import aborted!\rOld configuration format version!");
  else if (ConfigRelease.empty())
    ShowError("Import aborted!\rUnknown configuration format version!");
  else
    ShowError("Import aborted!\rThis configuration was set up with the software version: " + ConfigRelease +
              " and cannot be imported.\r" + GetUpdateRequestString());
  return false;
}

// The user's level selects which stored password counts, and `user` stays empty when none has to
// be asked for. Returning false ends the load before any item is looked at.
bool TModuleService::CheckPassword(const TSLDictionary& Info) {
  const AnsiString l1 = OptionalText(Info, u"L1PW");
  const AnsiString l2 = OptionalText(Info, u"L2PW");
  WideString user;
  switch (FOwner->GetUserPermission()) {
    case LevelUser:
      // Three things spare the user the question: no stored password, one equal to the drive's, or
      // one equal to the owner's Password variable. The service level below has only the first
      // two.
      if (!l1.empty() && l1 != ParameterText(UserPasswordUPID) && AnsiToWide(l1) != FOwner->GetStrVar(u"Password"))
        user = u"USER";
      break;
    case LevelService:
      if (!l2.empty() && l2 != ParameterText(ServicePasswordUPID)) user = u"SERVICE";
      break;
    default:
      break;
  }
  if (user.empty()) return true;
  WideString password;
  // Without a handler, or when the question is cancelled or the service goes meanwhile, the load
  // ends with no further message.
  const TConfigPasswordHandler& ask = PasswordHandler();
  if (!ask || !TLookAgain(this)
                   .Run([&] {
                     return ask(u"Configuration Password",
                                u"The configuration is protected by password!\rPlease give the password or log in as "
                                u"\"Guest\" to import it!",
                                user, password);
                   })
                   .value_or(false))
    return false;
  const AnsiString entered = WideToAnsi(password);
  // The name is read back after the question because the handler can change it: DEVELOPER is not
  // set above, so it can only come from there. Upper case makes the comparison independent of how
  // it was typed.
  const AnsiString name = UpperCaseAnsi(WideToAnsi(user));
  if (name == "USER" && entered == l1) {
    // Set before FilterByPermission asks the owner for its level, so a level changed by this name
    // already applies to the items of this load.
    FOwner->SetStrVar(u"UserName", u"USER");
  } else if (name == "SERVICE" && entered == l2) {
    FOwner->SetStrVar(u"UserName", u"SERVICE");
  } else if (name == "DEVELOPER" && CompareMD5(MD5Value(entered), pswDeveloper)) {
    FOwner->SetStrVar(u"UserName", u"DEVELOPER");
  } else {
    ShowError("Import aborted!\rWrong password!");
    return false;
  }
  return true;
}

void TModuleService::FilterByPermission(TSLArray& Items) {
  const std::int32_t level = FOwner->GetUserPermission();
  // Runs backwards because a removal moves only the items behind it, which have been visited:
  // removing 2 of 0 to 3 leaves 0 and 1 in place.
  for (int i = Items.GetCount() - 1; i >= 0; --i) {
    const WideString type = ItemType(Items.GetObjAtIndex(i));
    const TDataInterface* target = GetInterfaceForType(type);
    // What this program cannot load is named, so that the load cannot pass for complete.
    if (!target)
      ImportWarnings().Add(iwWarning, OptionalText(ItemInfo(Items.GetObjAtIndex(i)), u"Name"), 0,
                           "The data type '" + WideToAnsi(type) +
                               "' is unknown to this program! The data has not been imported!");
    // An online device needs both the interface's permission and the user's level; an offline one
    // needs only the permission. For other device types each known item stays.
    bool keep = target != nullptr;
    if (keep && FOwner->DeviceType() == dtOnline)
      keep = HasPermission(target->ImportPermission(), ipOnline) && level >= target->MinUserPermissionImport();
    else if (keep && FOwner->DeviceType() == dtOffline)
      keep = HasPermission(target->ImportPermission(), ipOffline);
    if (!keep) Items.RemoveObject(i);
  }
}

// Three passes: gather the distinct tree names, find those that fit a module of this device, then
// remove the parameter items of the rest. Only then is the user asked, so the messages describe
// the final selection.
bool TModuleService::CheckTrees(TSLArray& Items, const AnsiString& ConfigRelease, const AnsiString& DriveRelease) {
  for (int i = 0; i < Items.GetCount(); ++i) {
    if (!IsParameters(Items.GetObjAtIndex(i))) continue;
    const AnsiString tree = ItemTree(Items.GetObjAtIndex(i));
    // A parameter item without a tree name is not listed, so it cannot become compatible and is
    // removed in the third pass.
    if (!tree.empty() && !Listed(FConfTreeNameList, tree)) FConfTreeNameList.push_back(tree);
  }
  bool anyNewer = false;
  for (const AnsiString& tree : FConfTreeNameList)
    for (const auto& module : FModuleList) {
      bool newer = false;
      if (!AreTreesCompatible(tree, WideToAnsi(module->Name()), FOwner->GetUserPermission(), newer, false)) continue;
      FCompatibleTree.push_back(tree);
      anyNewer = anyNewer || newer;
      // The first fitting module settles the tree. Going on could add the same name twice and
      // spoil the comparison of the two list sizes below.
      break;
    }
  for (int i = Items.GetCount() - 1; i >= 0; --i)
    if (IsParameters(Items.GetObjAtIndex(i)) && !Listed(FCompatibleTree, ItemTree(Items.GetObjAtIndex(i))))
      Items.RemoveObject(i);
  // With no named trees there is nothing to compare, so the load continues without a question.
  if (FConfTreeNameList.empty()) return true;
  if (anyNewer) {
    const char16_t* keyword =
        FOwner->DeviceType() == dtOnline ? u"ImportWarningNewerFirmwareOnline" : u"ImportWarningNewerFirmwareOffline";
    if (Refused(this, GetInfoSysTextFmt(keyword, {ConfigRelease, DriveRelease}), mtWarning,
                MsgDlgButton(mbYes) | MsgDlgButton(mbNo), mrYes, mbNo))
      return false;
  }
  // A newer tree leads to this second question even after the first was accepted. Otherwise it
  // appears only when some trees were dropped, as with 2 compatible out of 3.
  if (anyNewer || FCompatibleTree.size() != FConfTreeNameList.size())
    return !Refused(this, AnsiToWide(TreeMessage(ConfigRelease)), mtConfirmation,
                    MsgDlgButton(mbOK) | MsgDlgButton(mbCancel), mrOk);
  return true;
}

// If each tree is compatible, and the message is shown only because one is newer, neither
// explanation is added and just the three lists follow.
AnsiString TModuleService::TreeMessage(const AnsiString& ConfigRelease) const {
  AnsiString text = "This configuration was set up with the software version: " + ConfigRelease + "!\r\r";
  if (FCompatibleTree.empty())
    text += "The parameter trees in the source system are not compatible with those in the destination system!\r"
            "This configuration cannot be imported!\r" +
            GetUpdateRequestString() + "\r\r";
  else if (FCompatibleTree.size() != FConfTreeNameList.size())
    text += "The parameter trees in the source system are not all compatible with those in the destination system!\r"
            "Only the compatible parameter trees can be imported! Continue?\r\r";
  text += "Source system parameter trees: \r";
  for (const AnsiString& tree : FConfTreeNameList) text += "   " + tree + "\r";
  text += "\rDestination system parameter trees: \r";
  for (const auto& module : FModuleList) text += "   " + WideToAnsi(module->Name()) + "\r";
  text += "\rCompatible parameter trees: \r";
  for (const AnsiString& tree : FCompatibleTree) text += "   " + tree + "\r";
  return text;
}

// Turns the remaining entries into data items and asks at most once whether a running drive may be
// stopped. Nothing is stopped here.
bool TModuleService::TakeItems(TSLArray& Items) {
  const auto* status = FOwner->Sibling<TStatusService>("StatusService");
  for (int i = 0; i < Items.GetCount(); ++i) {
    TSLObject* item = Items.GetObjAtIndex(i);
    if (IsParameters(item) && ItemInfo(item).GetStrWithName(u"Name") != u"Safety" && status && status->GetRunning() &&
        !FStopRequest) {
      // A full load with feedback does not ask: it goes straight on to request the stop.
      if (!(LoadAllFlag && EndOfLoadFeedback) &&
          Refused(this, GetInfoSysText(u"StopBeforeDownload"), mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbCancel),
                  mrYes))
        return false;
      // Keeps later parameter items from asking again. LoadStep stops the drive only after the
      // items have been prepared, and only if the import was not aborted.
      FStopRequest = true;
    }
    // The result is used without a null test because FilterByPermission has already removed each
    // item whose type has no interface.
    GetInterfaceForType(ItemType(item))->SetBackup(false);
    AddDataItem(std::make_unique<TDataItem>(CheckedCast<TSLDictionary>(item)));
  }
  return true;
}

}  // namespace vt
