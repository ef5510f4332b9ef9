// The firmware release catalogue and the names it gives; see ReleaseCatalogue.h.
#include "config/ReleaseCatalogue.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Works out, from the block of a firmware script, which parameter trees and version numbers belong
// to a chosen drive type, interface and application. Initialize has to come first: it keeps the
// block and lists the drive types on offer, whose dictionaries are then passed to Compute. Compute
// resets the earlier results and takes one of two paths by script version, one reading single
// block values, the other dictionaries keyed by the drive's type extension. Both build names from
// file name, extensions and version and collect them through AddName in FIniFileList, while the
// version members are filled along the way.
const char* const WrongFileType = "Wrong file type!";

AnsiString Str(const TSLDictionary& Dict, const char16_t* Key) { return WideToAnsi(Dict.GetStrWithName(Key)); }
AnsiString Num(const TSLDictionary& Dict, const char16_t* Key) { return std::to_string(Dict.GetIntWithName(Key)); }
std::int32_t Int(const TSLDictionary& Dict, const char16_t* Key) {
  return CheckedIntWithName<std::int32_t>(Dict, Key);
}

// A text entry, empty when the dictionary does not hold it.
AnsiString OptionalStr(const TSLDictionary* Dict, const char16_t* Key) {
  // Accepts a null dictionary as well, so that the callers can pass an interface that was not
  // chosen.
  return Dict && Dict->NameExists(Key) ? Str(*Dict, Key) : AnsiString();
}

// Keys the catalogue must hold: "Wrong file type!" for any that is missing.
void Require(const TSLDictionary& Dict, std::initializer_list<const char16_t*> Keys) {
  // Stops at the first missing key, so callers run it before they read or store anything that
  // depends on these keys.
  for (const char16_t* key : Keys)
    if (!Dict.NameExists(key)) throw Exception(WrongFileType);
}

const TSLDictionary& RequiredDict(const TSLDictionary& Dict, const char16_t* Key) {
  Require(Dict, {Key});
  return *CheckedCast<TSLDictionary>(Dict.GetObjWithName(Key));
}

// "_V" + version + "S" + sub version, then "_" + beta: always, or only when not empty.
AnsiString VersionPart(const AnsiString& Version, const AnsiString& SubVersion, const AnsiString& Beta,
                       bool BetaAlways) {
  // Version 6, sub version 8 and no beta text give "_V6S8", or "_V6S8_" with BetaAlways; the beta
  // text "B1" gives "_V6S8_B1" either way.
  AnsiString part = "_V" + Version + "S" + SubVersion;
  if (BetaAlways || !Beta.empty()) part += "_" + Beta;
  return part;
}

AnsiString Versioned(const TSLDictionary& Entry, const char16_t* Version, const char16_t* SubVersion,
                     const char16_t* Beta, bool BetaAlways = false) {
  return VersionPart(Num(Entry, Version), Num(Entry, SubVersion), Str(Entry, Beta), BetaAlways);
}

// "S" + the drive type's last supported rotary-unit revision in upper-case hexadecimal:
// the motion-control trees and software differ by it.
AnsiString Revision(const TSLDictionary& Drive) {
  const auto* revisions = CheckedCast<TSLArray>(Drive.GetObjWithName(u"SupportedRURVersions"));
  // Only the last element of the list counts, so the order of the revisions in the catalogue
  // matters: a list ending in 26 gives "S1A".
  const std::int64_t last =
      CheckedCast<TSLLongint>(revisions->GetObjAtIndex(revisions->GetCount() - 1))->GetLongintValue();
  char hex[24];
  // A 64-bit value has at most 16 hexadecimal digits, which fit the buffer with the terminator.
  std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(last));
  return "S" + AnsiString(hex);
}

// A block value that must be there, as text or number.
const TSLObject& BlockValue(const TSLBlock& Block, const char* Name) {
  const TSLObject* value = TReleaseCatalogue::GetObjectFromBlock(Block, Name);
  if (!value) throw Exception(WrongFileType);
  return *value;
}
AnsiString BlockStr(const TSLBlock& Block, const char* Name) {
  return WideToAnsi(CheckedCast<TSLString>(&BlockValue(Block, Name))->StringValue());
}
std::int32_t BlockInt(const TSLBlock& Block, const char* Name) {
  const std::int64_t value = CheckedCast<TSLLongint>(&BlockValue(Block, Name))->GetLongintValue();
  return CheckedInt<std::int32_t>(value, AnsiToWide(Name));
}

// The first three characters of a drive type's name stand for its family.
AnsiString FamilyPrefix(const AnsiString& Name) { return Name.substr(0, 3); }

// With 0 for a missing key, a drive type without "TypeSupported" is not offered, while one without
// "HideOffline" is not hidden.
std::int64_t IntOrZero(const TSLDictionary& Dict, const char16_t* Key) {
  return Dict.NameExists(Key) ? Dict.GetIntWithName(Key) : 0;
}

const TSLDictionary& BlockDict(const TSLBlock& Block, const char* Name) {
  return *CheckedCast<TSLDictionary>(&BlockValue(Block, Name));
}

// The "OSInfoDict" entry of the drive type's "VxTypeExt".
const TSLDictionary& OSEntry(const TSLBlock& Block, const TSLDictionary& Drive) {
  // The entry is looked up by "VxTypeExt" even where the drive type has another extension for its
  // OS tree name.
  return *CheckedCast<TSLDictionary>(BlockDict(Block, "OSInfoDict").GetObjWithName(Drive.GetStrWithName(u"VxTypeExt")));
}

// The block's entry of the name that a drive type's list holds at Index; a name the
// block lacks is an error.
TSLDictionary* ListedEntry(const TSLBlock& Block, const TSLArray& Names, int Index) {
  // The list holds names only; the dictionary itself is the value that follows the identifier of
  // that name in the block.
  const AnsiString name = WideToAnsi(CheckedCast<TSLString>(Names.GetObjAtIndex(Index))->StringValue());
  TSLObject* entry = TReleaseCatalogue::GetObjectFromBlock(Block, name);
  // The name is converted to UTF-8 because the message is read back as UTF-8 where
  // Get2STreeAndSWNames shows it.
  if (!entry) throw Exception(Format("no entry named %s in the release catalogue", AnsiToUtf8(name)));
  return CheckedCast<TSLDictionary>(entry);
}

// An interface's or application's tree and software names and its software version.
struct TModuleNames {
  AnsiString Tree, Software;
  std::int32_t Version, SubVersion;
};

// Tree and software carry separate versions in their names, but the numbers returned are those of
// the software. Script version 2 does not come through here and reports the tree versions instead.
TModuleNames ModuleNames(const TSLDictionary& Entry, const char16_t* TreeFile, const AnsiString& TreeExt,
                         const char16_t* SoftwareFile, const AnsiString& SoftwareExt) {
  return {Str(Entry, TreeFile) + TreeExt + Versioned(Entry, u"TreeVersion", u"TreeSubVersion", u"TreeBetaInfo"),
          Str(Entry, SoftwareFile) + SoftwareExt + Versioned(Entry, u"SWVersion", u"SWSubVersion", u"SWBetaInfo"),
          Int(Entry, u"SWVersion"), Int(Entry, u"SWSubVersion")};
}

bool IsNone(const TSLDictionary& Entry, std::int32_t ScriptVersion) {
  const AnsiString caption = Str(Entry, u"Caption");
  // Version 2 scripts must spell the placeholder exactly "None"; in later ones "NONE" or "none"
  // count as well.
  return ScriptVersion == 2 ? caption == "None" : UpperCaseAnsi(caption) == "NONE";
}

}  // namespace

// ---- The catalogue ----

void TReleaseCatalogue::Initialize(TSLBlock* InfoBlock, std::int32_t FirmwareScriptVersion) {
  FFirmwareScriptVersion = FirmwareScriptVersion;
  // The reference kept here holds the block whose dictionaries FDriveTypeList points to, so those
  // pointers must not be used after another block has been assigned.
  FInfoBlock.Assign(InfoBlock);
  FControllers.reset();
  // Emptied before the checks below, so that a catalogue that is refused does not leave the drive
  // types of the previous one on offer.
  FDriveTypeList.clear();
  TSLObject* controllers = GetObjectFromBlock(*InfoBlock, "Controllers");
  if (!controllers) throw Exception(WrongFileType);
  if (FirmwareScriptVersion < 2 || FirmwareScriptVersion > 4)
    throw Exception("Unknown firmware script version! Create offline function disabled!");
  FControllers.Assign(CheckedCast<TSLArray>(controllers));
  for (int i = 0; i < FControllers->GetCount(); ++i) {
    auto* drive = CheckedCast<TSLDictionary>(FControllers->GetObjAtIndex(i));
    // The supported flag must be exactly 1, and a "HideOffline" other than 0 keeps the type out of
    // the list.
    if (IntOrZero(*drive, u"TypeSupported") == 1 && IntOrZero(*drive, u"HideOffline") == 0)
      FDriveTypeList.push_back({Str(*drive, u"Name"), drive});
  }
}

std::vector<AnsiString> TReleaseCatalogue::Families() const {
  std::vector<AnsiString> families;
  for (const TDriveType& type : FDriveTypeList) {
    const AnsiString family = FamilyPrefix(type.Name) + "xx";
    // The linear search keeps the order of first appearance: types ABC1, XYZ1 and ABC2 give
    // "ABCxx" and "XYZxx".
    if (std::find(families.begin(), families.end(), family) == families.end()) families.push_back(family);
  }
  return families;
}

std::vector<TReleaseCatalogue::TDriveType> TReleaseCatalogue::TypesOfFamily(const AnsiString& Family) const {
  std::vector<TDriveType> types;
  // The family is cut to three characters again, so "ABCxx" from Families works as well as a full
  // type name. An empty family matches all types.
  for (const TDriveType& type : FDriveTypeList)
    if (type.Name.starts_with(FamilyPrefix(Family))) types.push_back(type);
  return types;
}

std::vector<TSLDictionary*> TReleaseCatalogue::ListedEntries(const TSLDictionary& Drive, const char16_t* Key) const {
  std::vector<TSLDictionary*> entries;
  if (!Drive.NameExists(Key)) return entries;
  const auto* names = CheckedCast<TSLArray>(Drive.GetObjWithName(Key));
  // One listed name that the block lacks raises an error for the whole list instead of being
  // skipped.
  for (int i = 0; i < names->GetCount(); ++i) entries.push_back(ListedEntry(*FInfoBlock, *names, i));
  return entries;
}

TSLObject* TReleaseCatalogue::GetObjectFromBlock(const TSLBlock& ABlock, const AnsiString& AName) {
  // Looks at each position rather than at pairs, so an identifier that is itself a value can match
  // too. The bound keeps i + 1 inside the block, and with duplicate names the first one wins.
  for (int i = 0; i + 1 < ABlock.GetCount(); ++i) {
    const auto* ident = As<TSLIdent>(ABlock.GetObjAtIndex(i));
    if (ident && ident->IdentValue() == AName) return ABlock.GetObjAtIndex(i + 1);
  }
  return nullptr;
}

// ---- The choice ----

void TReleaseCatalogue::Compute(const TSLDictionary* Drive, const TSLDictionary* Interface,
                                const TSLDictionary* Application) {
  // Zeros and empty texts stand for parts that are not there: an interface or application that was
  // not chosen, or a drive type without motion control, keeps them.
  FOSMainVersion = FOSSubVersion = FMCMainVersion = FMCSubVersion = 0;
  FIntfMainVersion = FIntfSubVersion = FApplMainVersion = FApplSubVersion = 0;
  FReleaseVersion = FReleaseSubVersion = 0;
  FReleaseBuildInfo.clear();
  FDeviceType.clear();
  // A release text of an earlier choice must not name this one.
  FFirmwareRelease.clear();
  // Without a drive the numbers and texts are cleared but the tree names stay; ClearList empties
  // those.
  if (!Drive) return;
  if (!Drive->NameExists(u"VxTypeExt")) throw Exception(WrongFileType);
  // Has to precede the version branches, which only append.
  FIniFileList.clear();
  if (FFirmwareScriptVersion == 2)
    ComputeVersion2(*Drive, Interface, Application);
  else if (FFirmwareScriptVersion == 3 || FFirmwareScriptVersion == 4)
    ComputeVersion3(*Drive, Interface, Application);
  // Set after the names, so the device type stays empty when building them raises an error.
  FDeviceType = Str(*Drive, u"Name");
  // Version 2 has read its release numbers in ComputeVersion2 already and has no release text, so
  // FFirmwareRelease stays empty for it.
  if (FFirmwareScriptVersion == 3 || FFirmwareScriptVersion == 4) ReadRelease(*Drive);
}

void TReleaseCatalogue::ComputeVersion2(const TSLDictionary& Drive, const TSLDictionary* Interface,
                                        const TSLDictionary* Application) {
  const TSLBlock& block = *FInfoBlock;
  const AnsiString type = Str(Drive, u"VxTypeExt");
  // In this layout one OS and one MC version hold for all drive types; the drive type only changes
  // the extensions in the names. The numbers kept are tree versions.
  FOSMainVersion = BlockInt(block, "OSTreeVersion");
  FOSSubVersion = BlockInt(block, "OSTreeSubVersion");
  // A file name "OS_", the extension "T1" and version 3 sub version 4 give "OS_T1_V3S4".
  AddName(BlockStr(block, "OSTreeFileName") + type +
          VersionPart(std::to_string(FOSMainVersion), std::to_string(FOSSubVersion), BlockStr(block, "OSTreeBetaInfo"),
                      false));
  const AnsiString mcFile = BlockStr(block, "MCTreeFileName");
  FMCMainVersion = BlockInt(block, "MCTreeVersion");
  FMCSubVersion = BlockInt(block, "MCTreeSubVersion");
  const AnsiString mcBeta = BlockStr(block, "MCTreeBetaInfo");
  // The interface's extension goes into the MC tree name before the "None" check below, so even a
  // "None" entry contributes it if it has one.
  AddName(mcFile + Revision(Drive) + Str(Drive, u"PowerExtension") + OptionalStr(Interface, u"IntfMCTreeExt") +
          VersionPart(std::to_string(FMCMainVersion), std::to_string(FMCSubVersion), mcBeta, false));
  // A "None" entry is treated like no interface: no tree is added and its versions remain 0.
  if (Interface && !IsNone(*Interface, 2)) {
    FIntfMainVersion = Int(*Interface, u"TreeVersion");
    FIntfSubVersion = Int(*Interface, u"TreeSubVersion");
    AddName(Str(*Interface, u"IntfTreeFileName") + type +
            Versioned(*Interface, u"TreeVersion", u"TreeSubVersion", u"TreeBetaInfo"));
  }
  if (Application && !IsNone(*Application, 2)) {
    FApplMainVersion = Int(*Application, u"TreeVersion");
    FApplSubVersion = Int(*Application, u"TreeSubVersion");
    AddName(Str(*Application, u"ApplTreeFileName") + type +
            Versioned(*Application, u"TreeVersion", u"TreeSubVersion", u"TreeBetaInfo"));
  }
  // The release entries are optional here, unlike the OS and MC values above: where no object of
  // the expected type is found, the values reset by Compute stay.
  if (const auto* n = As<TSLLongint>(GetObjectFromBlock(block, "ReleaseVersion")))
    FReleaseVersion = CheckedInt<std::int32_t>(n->GetLongintValue(), u"ReleaseVersion");
  if (const auto* n = As<TSLLongint>(GetObjectFromBlock(block, "ReleaseSubVersion")))
    FReleaseSubVersion = CheckedInt<std::int32_t>(n->GetLongintValue(), u"ReleaseSubVersion");
  if (const auto* s = As<TSLString>(GetObjectFromBlock(block, "ReleaseBuildInfo")))
    FReleaseBuildInfo = WideToAnsi(s->StringValue());
}

void TReleaseCatalogue::ComputeVersion3(const TSLDictionary& Drive, const TSLDictionary* Interface,
                                        const TSLDictionary* Application) {
  // These only receive what the readers return. The software names are overwritten from call to
  // call and not kept; the trees go into the list, and the readers set the version members
  // themselves.
  AnsiString software, tree, other;
  GetOSTreeAndSWNames(*FInfoBlock, Drive, software, tree, other);
  AddName(tree);
  GetMCTreeAndSWNames(*FInfoBlock, Drive, OptionalStr(Interface, u"IntfMCTreeExt"),
                      OptionalStr(Interface, u"IntfMCSWExt"), software, tree);
  // Empty for a drive type without motion control, in which case AddName adds nothing.
  AddName(tree);
  if (Interface && !IsNone(*Interface, FFirmwareScriptVersion)) {
    GetIntfTreeAndSWNames(Drive, *Interface, software, tree, other);
    AddName(tree);
  }
  if (Application && !IsNone(*Application, FFirmwareScriptVersion)) {
    GetApplTreeAndSWNames(Drive, *Application, software, tree);
    AddName(tree);
  }
  // The safety tree is read for script version 4 only and comes last in the list.
  if (FFirmwareScriptVersion == 4) {
    AnsiString second;
    Get2STreeAndSWNames(*FInfoBlock, Drive, software, second, tree);
    AddName(tree);
  }
}

void TReleaseCatalogue::ReadRelease(const TSLDictionary& Drive) {
  const TSLDictionary& releases = BlockDict(*FInfoBlock, "RelInfoDict");
  // The release is filed under the drive's type extension, so each type can have its own. The
  // temporary key text lives until the call has returned, and the result refers to the catalogue,
  // not to the key.
  const TSLDictionary& release = RequiredDict(releases, Drive.GetStrWithName(u"VxTypeExt").c_str());
  // Checked before the first assignment, so a missing key leaves the release as Compute reset it.
  Require(release, {u"RelVersion", u"RelSubVersion", u"RelBuildInfo", u"RelString"});
  FReleaseVersion = Int(release, u"RelVersion");
  FReleaseSubVersion = Int(release, u"RelSubVersion");
  FReleaseBuildInfo = Str(release, u"RelBuildInfo");
  FFirmwareRelease = Str(release, u"RelString");
}

// ---- The name readers ----

void TReleaseCatalogue::GetOSTreeAndSWNames(const TSLBlock& InfoBlock, const TSLDictionary& DriveDict,
                                            AnsiString& FSWName, AnsiString& FTreeName, AnsiString& ROSName) {
  FSWName.clear();
  FTreeName.clear();
  ROSName.clear();
  const TSLDictionary& os = OSEntry(InfoBlock, DriveDict);
  Require(os, {u"TreeFileName", u"TreeVersion", u"TreeSubVersion", u"TreeBetaInfo", u"SWVersion", u"SWSubVersion",
               u"SWBetaInfo"});
  const AnsiString osType = OptionalStr(&DriveDict, u"OSTypeExt");
  // A non-empty "OSTypeExt" replaces the type extension in the tree name, which lets drive types
  // with different extensions name the same OS tree.
  FTreeName = Str(os, u"TreeFileName") + (osType.empty() ? Str(DriveDict, u"VxTypeExt") : osType) +
              Versioned(os, u"TreeVersion", u"TreeSubVersion", u"TreeBetaInfo");
  // The software name has a fixed beginning instead of a file name from the catalogue: extension
  // "A" with version 6 sub version 8 gives "EOSSW_A_V6S8".
  FSWName = "EOSSW_" + OptionalStr(&DriveDict, u"OSExt") + Versioned(os, u"SWVersion", u"SWSubVersion", u"SWBetaInfo");
  // The numbers reported are those of the software, while the tree name above carries the tree's
  // own version.
  FOSMainVersion = Int(os, u"SWVersion");
  FOSSubVersion = Int(os, u"SWSubVersion");
}

void TReleaseCatalogue::GetMCTreeAndSWNames(const TSLBlock& InfoBlock, const TSLDictionary& DriveDict,
                                            const AnsiString& IntfMCTreeExt, const AnsiString& /*IntfMCSWExt*/,
                                            AnsiString& FSWName, AnsiString& FTreeName) {
  FSWName.clear();
  FTreeName.clear();
  const TSLDictionary& entries = BlockDict(InfoBlock, "MCInfoDict");
  const WideString type = DriveDict.GetStrWithName(u"VxTypeExt");
  // A drive type without motion control.
  if (!entries.NameExists(type)) return;
  const auto& mc = *CheckedCast<TSLDictionary>(entries.GetObjWithName(type));
  Require(mc, {u"TreeFileName", u"TreeSubVersion", u"TreeBetaInfo", u"MCSWFileName", u"SWVersion", u"SWSubVersion",
               u"SWBetaInfo"});
  const AnsiString revision = Revision(DriveDict);
  // The beta part is always appended to the tree name, so an empty one leaves a trailing
  // underscore. The software name below drops it and also goes without the power and interface
  // extensions.
  FTreeName = Str(mc, u"TreeFileName") + revision + Str(DriveDict, u"PowerExtension") + IntfMCTreeExt +
              Versioned(mc, u"TreeVersion", u"TreeSubVersion", u"TreeBetaInfo", true);
  FSWName = Str(mc, u"MCSWFileName") + revision + Versioned(mc, u"SWVersion", u"SWSubVersion", u"SWBetaInfo");
  FMCMainVersion = Int(mc, u"SWVersion");
  FMCSubVersion = Int(mc, u"SWSubVersion");
}

void TReleaseCatalogue::GetIntfTreeAndSWNames(const TSLDictionary& DriveDict, const TSLDictionary& IntfDict,
                                              AnsiString& FSWName, AnsiString& FTreeName, AnsiString& FModulePar) {
  // Tree and software take different type extensions from the drive. The names are complete before
  // an output is set, so an error in ModuleNames leaves outputs and versions as they were.
  const TModuleNames names = ModuleNames(IntfDict, u"IntfTreeFileName", Str(DriveDict, u"IntfTreeTypeExt"),
                                         u"IntfSWFileName", Str(DriveDict, u"IntfSWTypeExt"));
  FTreeName = names.Tree;
  FSWName = names.Software;
  FModulePar = OptionalStr(&IntfDict, u"IntfModulePar");
  FIntfMainVersion = names.Version;
  FIntfSubVersion = names.SubVersion;
}

void TReleaseCatalogue::GetApplTreeAndSWNames(const TSLDictionary& DriveDict, const TSLDictionary& ApplDict,
                                              AnsiString& FSWName, AnsiString& FTreeName) {
  // Unlike for interfaces, one extension serves both the tree and the software name.
  const AnsiString type = Str(DriveDict, u"ApplTypeExt");
  const TModuleNames names = ModuleNames(ApplDict, u"ApplTreeFileName", type, u"ApplSWFileName", type);
  FTreeName = names.Tree;
  FSWName = names.Software;
  FApplMainVersion = names.Version;
  FApplSubVersion = names.SubVersion;
}

void TReleaseCatalogue::Get2STreeAndSWNames(const TSLBlock& InfoBlock, const TSLDictionary& DriveDict,
                                            AnsiString& FSWNameMCU1, AnsiString& FSWNameMCU2, AnsiString& FTreeName) {
  FSWNameMCU1.clear();
  FSWNameMCU2.clear();
  FTreeName.clear();
  const TSLDictionary& os = OSEntry(InfoBlock, DriveDict);
  const AnsiString type = OptionalStr(&DriveDict, u"_2SOSTypeExt");
  // A safety tree needs both a file name in the OS entry and an extension in the drive type; if
  // either is missing, FTreeName stays empty and no error is raised.
  if (os.NameExists(u"TreeFileName2S") && !type.empty()) {
    // Stands outside the try block, so a missing tree key reaches the caller, whereas errors in
    // the firmware part below are only shown.
    Require(os, {u"TreeVersion2S", u"TreeSubVersion2S", u"TreeBetaInfo2S"});
    FTreeName =
        Str(os, u"TreeFileName2S") + type + Versioned(os, u"TreeVersion2S", u"TreeSubVersion2S", u"TreeBetaInfo2S");
  }
  if (!DriveDict.NameExists(u"SafetyFirmware")) return;
  try {
    const auto* names = CheckedCast<TSLArray>(DriveDict.GetObjWithName(u"SafetyFirmware"));
    // Only the first firmware listed is used; further entries are ignored.
    const TSLDictionary& firmware = *ListedEntry(InfoBlock, *names, 0);
    if (!firmware.NameExists(u"FWFileName")) return;
    // Both controllers share this version text, and their names differ only in the type extension.
    // As BetaAlways is set, the text ends in an underscore when there is no beta text.
    const AnsiString version = Versioned(firmware, u"FWVersion", u"FWSubVersion", u"FWBetaInfo", true);
    FSWNameMCU1 = Str(firmware, u"FWFileName") + Str(firmware, u"MCU1FWSWTypeExt") + version;
    FSWNameMCU2 = Str(firmware, u"FWFileName") + Str(firmware, u"MCU2FWSWTypeExt") + version;
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TReleaseCatalogue::AddName(const AnsiString& Name) {
  // An empty name means that the configuration has no such tree. Skipping it moves later names up,
  // so a position in the list does not tell which kind of tree stands there.
  if (!Name.empty()) FIniFileList.push_back(Name);
}

}  // namespace vt
