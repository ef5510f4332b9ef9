// Finding the definition file of a run and checking it against the drive's firmware:
// the file the drive names (its module file, else its actuator file, the newest dated
// one that suits the firmware), or one the user chooses, a composite actuator's part
// included; see MotorWizardManager.h.
#include <algorithm>
#include <utility>

#include "devices/Device.h"
#include "motorwizard/DefinitionFiles.h"
#include "motorwizard/MotorWizardLimits.h"
#include "motorwizard/MotorWizardManager.h"
#include "parameters/service/ParameterService.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/Translations.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

constexpr const char16_t* MissingSoftwareText =
    u"Missing or incompatible software! The motor wizard cannot be started!";

// The language text; the keyword itself while there is no table.
WideString LangText(std::u16string_view KeyWord, std::initializer_list<FormatArg> Args = {}) {
  return GetInfoSysTextFmt(KeyWord, Args, KeyWord);
}

void ErrorBox(const WideString& Text) { MessageDlg(Text, mtError, MsgDlgButton(mbOK)); }

// The extension with its dot. A dot before the last slash belongs to a folder, so "a.b/file" has
// none.
WideString Ext(const WideString& Path) {
  const auto dot = Path.find_last_of(u'.');
  const auto slash = Path.find_last_of(u"/\\");
  return dot == WideString::npos || (slash != WideString::npos && dot < slash) ? WideString() : Path.substr(dot);
}

// The first file of Folder (not its subfolders) matching Pattern, in sorted order.
WideString FirstMatchIn(const WideString& Folder, const WideString& Pattern) {
  // The empty pattern collects the whole tree; the FolderOf test below drops what lies in
  // subfolders.
  std::vector<WideString> found;
  SearchAllFileWithExt(Folder, u"", found);
  // The slash is needed because FolderOf returns the folder with its separator, and the two are
  // compared as text.
  const WideString base = Folder.empty() || Folder.back() == u'/' ? Folder : Folder + u"/";
  for (const WideString& path : found)
    if (FolderOf(path) == base && MatchesFilePattern(path.substr(base.size()), Pattern)) return path;
  return {};
}

// A key that is absent or holds something other than a number gives Default, so a wrongly typed
// entry counts as a missing one.
std::int64_t IntOr(const TSLDictionary& Dict, const char16_t* Key, std::int64_t Default) {
  if (!Dict.NameExists(Key)) return Default;
  const auto* number = dynamic_cast<const TSLNumber*>(Dict.GetObjWithName(Key));
  return number ? number->GetLongintValue() : Default;
}

}  // namespace

// Wraps a step during which the drive may go, such as an open dialog. Callers take an empty result
// as the drive being gone and give up, most of them by replacing it with the cancel answer.
template <class TStep>
auto TMotWizManager::OnDrive(TStep&& Step) -> std::optional<std::invoke_result_t<TStep>> {
  return TLookAgain(FDevice.get()).Run(std::forward<TStep>(Step));
}

bool TMotWizManager::ToldOnDrive(const WideString& Text) {
  return OnDrive([&] {
           ShowMessage(Text);
           return true;
         }).has_value();
}

// Tries the sources in turn: the user's choice if a change was asked for, the drive's module name,
// its actuator name, and the user again if that name is empty. An empty result ends the search
// without a file.
std::optional<WideString> TMotWizManager::LocateDefinitionFile() {
  // ChooseActuator sets this flag when it succeeds; while it is set, the names stored in the drive
  // are not read.
  if (FChangeActuator) {
    WideString path;
    if (!ChooseActuator(path)) return std::nullopt;
    return path;
  }
  TParameterService& service = *ParameterService();
  if (DriveHasParameter(ModuleFileUPID)) {
    const WideString module = AnsiToWide(service.GetTextValue(ModuleFileUPID));
    // An empty module name falls through to the actuator file, just as a drive without the
    // parameter does.
    if (!module.empty()) return LocateModuleFile(module);
  }
  if (!DriveHasParameter(ActuatorFileUPID)) {
    ErrorBox(MissingSoftwareText);
    return std::nullopt;
  }
  const WideString actuator = AnsiToWide(service.GetTextValue(ActuatorFileUPID));
  if (actuator.empty()) {
    WideString path;
    if (!ChooseActuator(path)) return std::nullopt;
    return path;
  }
  return LocateActuatorFile(actuator);
}

std::optional<WideString> TMotWizManager::LocateModuleFile(const WideString& ModuleName) {
  const TWizardFolders folders = CurrentFolders();
  const WideString moduleFile = ModuleName + FMDFFileExt;
  std::vector<WideString> found;
  SearchAllADFFilesWithName(folders.Program + u"Motors/", moduleFile, found);
  // The user's folder is searched only when the program's own has no match, so the program's file
  // wins over one of the same name.
  if (found.empty()) SearchAllADFFilesWithName(folders.UserDefinitions, moduleFile, found);
  WideString actuatorFile;
  if (!found.empty()) {
    FModuleWizard = true;
  } else {
    if (!DriveHasParameter(ActuatorFileUPID)) {
      ErrorBox(MissingSoftwareText);
      return std::nullopt;
    }
    actuatorFile = AnsiToWide(FParameterService->GetTextValue(ActuatorFileUPID)) + FADFFileExt;
    if (!ToldOnDrive(u"Missing " + moduleFile + u" file! The motor wizard will be started with the standard " +
                     actuatorFile + u"."))
      return std::nullopt;
    // From here on the run uses the actuator file in place of the module file, so the flag must
    // not stay set from an earlier run.
    FModuleWizard = false;
    SearchAllADFFilesWithName(folders.Program + u"Motors_7/", actuatorFile, found);
  }
  // One file is checked, the first in search order, with its mismatch shown; if it fails, the
  // search ends without trying another.
  if (!found.empty()) return OpenChecked(found.front(), true);
  const WideString text = LangText(u"ADF_not_Found", {WideToAnsi(actuatorFile.empty() ? moduleFile : actuatorFile)});
  // An empty optional is not equal to mrYes, so a drive that went while the box was open counts as
  // No.
  if (OnDrive([&] { return MessageDlg(text, mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbNo)); }) != mrYes)
    return std::nullopt;
  // Yes: the user picks the file to go on with; the previous run's data are no answer.
  WideString path;
  if (!ChooseActuator(path)) return std::nullopt;
  return path;
}

std::optional<WideString> TMotWizManager::LocateActuatorFile(const WideString& ActuatorName) {
  const WideString fileName = ActuatorName + FADFFileExt;
  std::vector<WideString> found;
  SearchAllADFFilesWithName(CurrentFolders().MotorData, fileName, found);
  if (!found.empty()) {
    // Tries the files from the newest down until one suits the firmware. Each rejected path is
    // erased, so the loop ends.
    while (!found.empty()) {
      const WideString newest = AnalyzeList(found);
      // The check's box may be open while the drive goes.
      const std::optional<std::optional<WideString>> opened = OnDrive([&] { return OpenChecked(newest, false); });
      if (!opened) return std::nullopt;
      if (*opened) return newest;
      std::erase(found, newest);
    }
    // The checks above ran with ShowMismatch off, so for releases 6 to 8 this box is the one that
    // reports the mismatch. The required version is the one CheckForFirmwareCompatibility stored
    // last, which it does for release 6 only.
    CreateMCVersionErrorMsg(static_cast<std::int32_t>(FParameterService->GetIntValue(FirmwareMainUPID)),
                            static_cast<std::int32_t>(FParameterService->GetIntValue(FirmwareSubUPID)),
                            FMotFileMCMainVersion, FMotFileMCSubVersion);
    return std::nullopt;
  }
  // No view and a drive that went both count as cancel, so FView is set wherever the code below
  // uses it.
  const TNoMotorFileChoice choice =
      FView ? OnDrive([&] { return FView->NoMotorFile(fileName); }).value_or(nmfCancel) : nmfCancel;
  if (choice == nmfCancel) return std::nullopt;
  if (choice == nmfUpdate) {
    // Ends the search without a file; the wizard does not go on with the old data.
    FView->CheckForMotorDataUpdates();
    return std::nullopt;
  }
  WideString path;
  if (!ChooseActuator(path)) return std::nullopt;
  return path;
}

std::optional<WideString> TMotWizManager::OpenChecked(const WideString& Path, bool ShowMismatch) {
  // The drive may have been logged out while the file was chosen.
  TParameterService* service = ParameterService();
  if (!service) return std::nullopt;
  // The path and dictionary are stored only after the check has passed, so a rejected file leaves
  // the previously checked pair in place.
  const TRef<TSLDictionary> dict = ReadDefinitionFile(Path);
  if (!CheckForFirmwareCompatibility(*dict, *service, ShowMismatch)) return std::nullopt;
  FCheckedPath = Path;
  FCheckedDict = dict;
  return Path;
}

// Gets the file from the user and checks it, and for a composite actuator the chosen part as well.
// FileName is written only on success; every cancel returns false and leaves it alone.
bool TMotWizManager::ChooseActuator(WideString& FileName) {
  FModuleWizard = false;
  if (!FView) {
    LogError("motor wizard: no window to choose a definition file in");
    return false;
  }
  const TWizardFolders folders = CurrentFolders();
  // The constants hold the dot, but the filters need the bare extension. The test for empty
  // matters because substr(1) on an empty text throws.
  const WideString ext = FADFFileExt.substr(FADFFileExt.empty() ? 0 : 1);
  const WideString mext = FMDFFileExt.substr(FMDFFileExt.empty() ? 0 : 1);
  const WideString moduleFilter = u"Module Data Files(*." + mext + u" )|*." + mext;
  WideString filter = u"Actuator Data Files(*." + ext + u" )|*." + ext + u"|" + moduleFilter;
  WideString initialDir = folders.MotorData, defaultExt = u"." + ext;
  std::vector<WideString> moduleFiles;
  SearchAllFileWithExt(folders.UserDefinitions, u"." + mext, moduleFiles);
  // The folder question is asked only when the user's folder holds module files; otherwise the
  // dialog opens on the motor data at once.
  if (!moduleFiles.empty() && !mext.empty()) {
    const TDefinitionFolderChoice folder = OnDrive([&] { return FView->ChooseDefinitionFolder(); }).value_or(dfcCancel);
    if (folder == dfcCancel) return false;
    if (folder == dfcUserFolder) {
      FModuleWizard = true;
      filter = moduleFilter;
      initialDir = folders.UserDefinitions;
      defaultExt = u"." + mext;
    }
  }
  // Cancelling the dialog and losing the drive both arrive here as an empty path.
  WideString path = OnDrive([&] { return FView->OpenDefinitionFile(initialDir, filter, defaultExt); }).value_or(u"");
  if (path.empty()) return false;
  // The file picked decides, not the folder, since the general filter offers module files too.
  FModuleWizard = Ext(path) == u"." + mext;
  if (!OpenChecked(path, true)) return false;
  // An own reference keeps the parts array alive while the user chooses, and past the second
  // OpenChecked, which replaces FCheckedDict.
  const TRef<TSLDictionary> dict = FCheckedDict;
  const bool composite = dict->NameExists(u"CompositeType") && dict->GetBoolWithName(u"CompositeType");
  if (composite && dict->NameExists(u"PartsArray")) {
    const auto& parts = *CheckedCast<TSLArray>(dict->GetObjWithName(u"PartsArray"));
    std::vector<WideString> captions;
    for (int i = 0; i < parts.Count(); ++i)
      captions.push_back(CheckedCast<TSLDictionary>(parts.GetObjAtIndex(i))->GetStrWithName(u"PartCaption"));
    const int chosen = OnDrive([&] { return FView->ChoosePart(captions); }).value_or(-1);
    // Also catches the -1 that stands for a lost drive.
    if (chosen < 0 || chosen >= parts.Count()) return false;
    WideString part = CheckedCast<TSLDictionary>(parts.GetObjAtIndex(chosen))->GetStrWithName(u"ADFName");
    // Part names may be written with backslashes; with one kind of slash the folder can be
    // compared in FirstMatchIn.
    std::replace(part.begin(), part.end(), u'\\', u'/');
    // The part's folder is relative to the composite file: "Data/Set" with the part "Parts/P1" is
    // searched in "Data/Parts/". The "*" after the name leaves room for a date.
    const WideString folder = FolderOf(path) + FolderOf(part);
    const WideString partPath = FirstMatchIn(folder, DefinitionFileName(part) + u"*." + ext);
    // The part must pass the check on its own, and it then replaces the composite file as the
    // checked path and dictionary.
    if (partPath.empty() || !OpenChecked(partPath, true)) return false;
    path = partPath;
  }
  FileName = path;
  FChangeActuator = true;
  FInitializing = false;
  return true;
}

// First the file's type and format version, then the rule of the firmware's main version.
// ShowMismatch silences only the mismatches of releases 6 to 8; the other failures show their box
// in any case.
bool TMotWizManager::CheckForFirmwareCompatibility(const TSLDictionary& Dict, TParameterService& Service,
                                                   bool ShowMismatch) {
  const bool typeOk = Dict.NameExists(u"Type") && dynamic_cast<const TSLString*>(Dict.GetObjWithName(u"Type")) &&
                      Dict.GetStrWithName(u"Type") == u"Actuator Definition File";
  const std::int64_t version = IntOr(Dict, u"Version", -1);
  // The range is tested before the cast and the set lookup; the -1 of a missing version fails here
  // as well.
  if (!typeOk || version < 0 || version > 255 ||
      !AcceptedDefinitionFileVersions().test(static_cast<std::size_t>(version))) {
    ErrorBox(LangText(u"ADF_not_compatible_with_PC"));
    return false;
  }
  const auto main = static_cast<std::int32_t>(Service.GetIntValue(FirmwareMainUPID));
  const auto sub = static_cast<std::int32_t>(Service.GetIntValue(FirmwareSubUPID));
  // A feature word the drive does not have stays 0, so every feature the file asks for in it
  // counts as missing.
  std::uint32_t features[3] = {};
  for (int i = 0; i < 3; ++i)
    if (Service.FindParameter(FeatureWord1UPID + i))
      features[i] = static_cast<std::uint32_t>(Service.GetIntValue(static_cast<std::uint16_t>(FeatureWord1UPID + i)));
  switch (main) {
    // These releases are judged by the sub version: with 7 required, sub version 4 fails and 7 or
    // more passes.
    case 3: case 4: case 5: case 6: {
      const WideString key = u"MinMCSubVersionR" + AnsiToWide(std::to_string(main));
      if (!Dict.NameExists(key)) {
        ErrorBox(u"ADF file not compatible with Firmware Release " + AnsiToWide(std::to_string(main)) + u".x");
        return false;
      }
      const auto required = CheckedIntWithName<std::int32_t>(Dict, key);
      if (sub >= required) return true;
      // Kept for LocateActuatorFile, which reports release 6 once, after all its files have
      // failed.
      if (main == 6) {
        FMotFileMCMainVersion = main;
        FMotFileMCSubVersion = required;
      }
      if (main != 6 || ShowMismatch) CreateMCVersionErrorMsg(main, sub, main, required);
      return false;
    }
    case 7: case 8: {
      // The counter tells how many feature bits are in use: at 40, the first two words are
      // compared and the third is ignored.
      const std::int64_t counter = IntOr(Dict, u"ADFFeatureCounter", 0);
      const auto missing = [&](const char16_t* Key, int Word) {
        const auto wanted = static_cast<std::uint32_t>(IntOr(Dict, Key, 0));
        // Bits the file wants and the drive lacks: wanted 6 against 2 leaves 4, so it is missing.
        // Extra bits of the drive do no harm.
        return (wanted & ~features[Word]) != 0;
      };
      const bool incompatible = missing(u"ADFFeatureFlag1", 0) || (counter > 32 && missing(u"ADFFeatureFlag2", 1)) ||
                                (counter > 64 && missing(u"ADFFeatureFlag3", 2));
      if (!incompatible) return true;
      if (ShowMismatch) CreateMCBitErrorMsg();
      return false;
    }
    default:
      ErrorBox(u"Unknown MC Firmware main version!");
      return false;
  }
}

void TMotWizManager::CreateMCVersionErrorMsg(std::int32_t ActualMain, std::int32_t ActualSub,
                                             std::int32_t RequiredMain, std::int32_t RequiredSub) {
  // 0.0 means that no required version was recorded, and the text then stays empty.
  const AnsiString required =
      RequiredMain == 0 && RequiredSub == 0 ? AnsiString() : Format("%d.%d", RequiredMain, RequiredSub);
  ErrorBox(LangText(u"ADF_not_compatible_with_MC", {required, Format("%d.%d", ActualMain, ActualSub)}));
}

void TMotWizManager::CreateMCBitErrorMsg() { ErrorBox(LangText(u"ADF_not_compatible_with_MCBit")); }

}  // namespace vt
