// The interface switch's decisions; see SwitchInterface.h.
#include "shell/devices/SwitchInterface.h"

#include <algorithm>
#include <iterator>

#include "config/ReleaseCatalogue.h"
#include "devices/Device.h"
#include "devices/MasterUPIDs.h"
#include "devices/SoftwareInstances.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/Format.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Works out which interface and application software a drive can be switched to and which of it is
// installed. DriveSoftware collects the names the drive reports and FindRelease looks up its
// release's files. ReadSwitchOffer then builds each candidate's full software and tree names in
// the form the drive reports them, so that everything later is a comparison of texts. A chosen
// pair is judged by ExpectedMCTree and SwitchChangesNothing, and SwitchScriptParameters packs the
// hand-over for the script.
constexpr char NoneName[] = "None";

AnsiString Str(const TSLDictionary& Dict, const char16_t* Name) { return WideToAnsi(Dict.GetStrWithName(Name)); }
AnsiString Int(const TSLDictionary& Dict, const char16_t* Name) { return Format("%d", Dict.GetIntWithName(Name)); }

// "_V" + version + "S" + sub-version + "_" + beta of the software ("SW") or tree ("Tree").
AnsiString Versioned(const TSLDictionary& Dict, const char16_t* Version, const char16_t* SubVersion,
                     const char16_t* Beta) {
  // Version 2, sub-version 5 and beta "B3" give "_V2S5_B3".
  return "_V" + Int(Dict, Version) + "S" + Int(Dict, SubVersion) + "_" + Str(Dict, Beta);
}
AnsiString SoftwareVersion(const TSLDictionary& Dict) {
  return Versioned(Dict, u"SWVersion", u"SWSubVersion", u"SWBetaInfo");
}
AnsiString TreeVersion(const TSLDictionary& Dict) {
  return Versioned(Dict, u"TreeVersion", u"TreeSubVersion", u"TreeBetaInfo");
}

// For entries that must exist: a missing one raises with its name instead of returning null.
TSLDictionary& BlockDict(const TSLBlock& Init, const AnsiString& Name) {
  TSLObject* entry = TReleaseCatalogue::GetObjectFromBlock(Init, Name);
  if (!entry) throw Exception(Format("no entry named %s in the release description", AnsiToUtf8(Name)));
  return *CheckedCast<TSLDictionary>(entry);
}

// The names of a drive type's list, "NOCHANGE" left out.
std::vector<AnsiString> ListedNames(const TSLDictionary& Controller, const char16_t* Key) {
  // The order of the list is kept, and with it the order of the offered entries, to which the
  // installed indexes refer.
  const auto* names = CheckedCast<TSLArray>(Controller.GetObjWithName(Key));
  std::vector<AnsiString> result;
  for (int i = 0; i < names->GetCount(); ++i) {
    AnsiString name = WideToAnsi(CheckedCast<TSLString>(names->GetObjAtIndex(i))->StringValue());
    if (!SameTextAnsi(name, "NOCHANGE")) result.push_back(std::move(name));
  }
  return result;
}

bool Same(const AnsiString& A, const AnsiString& B) { return SameTextAnsi(A, B); }

// The last entry whose names are the drive's.
int Installed(const std::vector<TSwitchEntry>& Entries, const AnsiString& Software, const AnsiString& Tree) {
  // Stays -1 when nothing matches. Software and tree must both agree, so the right software with
  // another tree is not taken as installed. An entry without software has two empty names and thus
  // matches a drive that reports neither.
  int found = -1;
  for (std::size_t i = 0; i < Entries.size(); ++i)
    if (Same(Entries[i].Software, Software) && Same(Entries[i].Tree, Tree)) found = static_cast<int>(i);
  return found;
}

// A missing service and a missing parameter both give an empty text, so callers cannot tell them
// from an empty value.
AnsiString TextOf(TDevice& Device, std::int32_t UPID) {
  auto* parameters = Device.Sibling<TParameterService>("ParameterService");
  TParameter* parameter = parameters ? parameters->FindParameterWithDeviceUPID(UPID) : nullptr;
  return parameter ? parameter->GetStrValue() : AnsiString();
}

}  // namespace

bool SwitchFamilySupported(std::int64_t Value) {
  static constexpr int Families[] = {34, 35, 36, 37, 41, 42, 43, 64, 65, 66, 67, 82, 83, 84, 85, 89, 90, 91};
  // Only the low byte names the family: 290 is 0122 in hex, its low byte 22 is 34, and it is
  // supported.
  return std::find(std::begin(Families), std::end(Families), static_cast<int>(Value & 0xFF)) != std::end(Families);
}

TDriveSoftware DriveSoftware(TDevice& Device) {
  TDriveSoftware drive;
  drive.Release = TextOf(Device, FirmwareReleaseUPID);
  // Trailing blanks would defeat the exact comparison in FindRelease. For a text of blanks only
  // the search gives npos, adding 1 wraps to 0, and the whole text is erased.
  drive.Release.erase(drive.Release.find_last_not_of(' ') + 1);
  drive.IntfSW = TextOf(Device, SoftwareInstances[siIntf].SoftwareUPID);
  drive.IntfTree = TextOf(Device, SoftwareInstances[siIntf].TreeUPID);
  drive.ApplSW = TextOf(Device, SoftwareInstances[siAppl].SoftwareUPID);
  drive.ApplTree = TextOf(Device, SoftwareInstances[siAppl].TreeUPID);
  drive.MCTree = TextOf(Device, SoftwareInstances[siMC].TreeUPID);
  auto* parameters = Device.Sibling<TParameterService>("ParameterService");
  // Without this parameter TypeID keeps its initial value.
  if (TParameter* type = parameters ? parameters->FindParameterWithDeviceUPID(ControllerTypeUPID) : nullptr)
    drive.TypeID = type->GetIntValue();
  return drive;
}

// Nothing is put between the two parts, so AppDataDirLocal has to end with a separator;
// FindRelease relies on the same.
WideString ReleaseListFile() { return AppDataDirLocal + u"Firmware\\ReleaseInfoList.stx"; }

std::optional<TReleaseFiles> FindRelease(const TSLDictionary& List, const AnsiString& Release) {
  // Stops a drive without a release text from matching a list entry whose name is empty.
  if (Release.empty()) return std::nullopt;
  const auto* releases = CheckedCast<TSLArray>(List.GetObjWithName(u"Releases"));
  for (int i = 0; i < releases->GetCount(); ++i) {
    const auto* entry = CheckedCast<TSLDictionary>(releases->GetObjAtIndex(i));
    // The first entry with exactly this name is taken, letter case included.
    if (Str(*entry, u"ReleaseName") != Release) continue;
    return TReleaseFiles{Release, AppDataDirLocal + entry->GetStrWithName(u"SCTFilePath"),
                         AppDataDirLocal + entry->GetStrWithName(u"STXFilePath")};
  }
  return std::nullopt;
}

// No value means just one thing, that the description does not know the drive's type. A missing
// software entry or an empty version list raises instead.
std::optional<TSwitchOffer> ReadSwitchOffer(const TSLDictionary& Description, const TDriveSoftware& Drive,
                                            bool Developer) {
  const auto& init = *CheckedCast<TSLBlock>(Description.GetObjWithName(u"Init"));
  const auto* controllers = CheckedCast<TSLArray>(TReleaseCatalogue::GetObjectFromBlock(init, "Controllers"));
  const TSLDictionary* controller = nullptr;
  // The second condition ends the search at the first controller with the drive's TypeID.
  for (int i = 0; i < controllers->GetCount() && !controller; ++i) {
    const auto* candidate = CheckedCast<TSLDictionary>(controllers->GetObjAtIndex(i));
    if (candidate->GetIntWithName(u"TypeID") == Drive.TypeID) controller = candidate;
  }
  if (!controller) return std::nullopt;
  TSwitchOffer offer;
  // Builds one entry from its name; both lists go through it and differ only in the keys read. The
  // caption is the name itself until the description supplies one.
  const auto entry = [&](const AnsiString& Name, bool Interface) {
    TSwitchEntry result{Name, Name, {}, {}, {}};
    const bool none = Name == NoneName;
    TSLObject* found = TReleaseCatalogue::GetObjectFromBlock(init, Name);
    // "None" needs no entry: it stands for no software.
    if (none && !found) return result;
    // Looks the name up again so that a listed name without a description raises. The result above
    // serves only to let "None" pass.
    const TSLDictionary& dict = BlockDict(init, Name);
    result.Caption = Str(dict, u"Caption");
    // A described "None" gets its caption, but its software and tree names stay empty.
    if (none) return result;
    const AnsiString ext = Str(*controller, Interface ? u"IntfSWTypeExt" : u"ApplTypeExt");
    // Interfaces have separate type extensions for software and tree, while applications use one
    // for both.
    const AnsiString treeExt = Interface ? Str(*controller, u"IntfTreeTypeExt") : ext;
    // File name "A", extension "B", version 1, sub-version 2 and beta "C" give "AB_V1S2_C".
    result.Software = Str(dict, Interface ? u"IntfSWFileName" : u"ApplSWFileName") + ext + SoftwareVersion(dict);
    result.Tree = Str(dict, Interface ? u"IntfTreeFileName" : u"ApplTreeFileName") + treeExt + TreeVersion(dict);
    // Optional: without it the extension is empty and adds nothing in ExpectedMCTree.
    if (Interface && dict.NameExists(u"IntfMCTreeExt")) result.MCTreeExt = Str(dict, u"IntfMCTreeExt");
    return result;
  };
  // The developer flag selects other lists of names; the entries themselves are built alike.
  for (const AnsiString& name : ListedNames(*controller, Developer ? u"InterfacesExtended" : u"Interfaces"))
    offer.Interfaces.push_back(entry(name, true));
  for (const AnsiString& name : ListedNames(*controller, Developer ? u"ApplicationsExtended" : u"Applications"))
    offer.Applications.push_back(entry(name, false));
  // Possible only now that the lists are filled, because the results are positions in them.
  offer.InstalledIntf = Installed(offer.Interfaces, Drive.IntfSW, Drive.IntfTree);
  offer.InstalledAppl = Installed(offer.Applications, Drive.ApplSW, Drive.ApplTree);
  // The controller's "VxTypeExt" is not a value to append but the key of its motion control entry.
  const TSLDictionary& mc = *CheckedCast<TSLDictionary>(
      BlockDict(init, "MCInfoDict").GetObjWithName(controller->GetStrWithName(u"VxTypeExt")));
  const auto* rur = CheckedCast<TSLArray>(controller->GetObjWithName(u"SupportedRURVersions"));
  // Without this test the index below would be -1 for an empty list.
  if (rur->GetCount() == 0) throw Exception("SupportedRURVersions is empty");
  const std::int64_t lastRur = CheckedCast<TSLLongint>(rur->GetObjAtIndex(rur->GetCount() - 1))->GetLongintValue();
  // The last supported version is written in hexadecimal: file name "T", version 26 and power
  // extension "P" give "TS1AP".
  offer.ExpectedMCTreeBase =
      Str(mc, u"TreeFileName") + "S" + Format("%X", lastRur) + Str(*controller, u"PowerExtension");
  // Kept apart from the base because the chosen interface's extension belongs between the two.
  offer.ExpectedMCTreeVersion = TreeVersion(mc);
  return offer;
}

// Base "TS1AP", extension "_X" and version "_V2S5_B3" give "TS1AP_X_V2S5_B3".
AnsiString ExpectedMCTree(const TSwitchOffer& Offer, const TSwitchEntry& Interface) {
  return Offer.ExpectedMCTreeBase + Interface.MCTreeExt + Offer.ExpectedMCTreeVersion;
}

bool SwitchChangesNothing(const TSwitchEntry& Interface, const TSwitchEntry& Application, const TDriveSoftware& Drive) {
  // All four names have to agree; a single different tree already counts as a change. The motion
  // control tree is not considered here. Choosing "None" changes nothing when the drive reports
  // empty names for that part.
  return Same(Interface.Software, Drive.IntfSW) && Same(Interface.Tree, Drive.IntfTree) &&
         Same(Application.Software, Drive.ApplSW) && Same(Application.Tree, Drive.ApplTree);
}

TRef<TSLDictionary> SwitchScriptParameters(const TSwitchHandOver& HandOver) {
  auto dict = MakeRef<TSLDictionary>();
  const auto text = [&](const char* Name, const AnsiString& Value) {
    dict->DefineObjectAnsi(Name, MakeRef<TSLString>(AnsiToWide(Value)).get());
  };
  // The two selected names are passed as identifiers, everything else as strings, the baud rate
  // included. A script reading them depends on these types and on the exact entry names.
  const auto ident = [&](const char* Name, const AnsiString& Value) {
    dict->DefineObjectAnsi(Name, MakeRef<TSLIdent>(Value, false).get());
  };
  text("MI_PortName", HandOver.PortName);
  text("MI_PortType", HandOver.PortType);
  ident("MI_SelectedIntf", HandOver.SelectedIntf);
  ident("MI_SelectedAppl", HandOver.SelectedAppl);
  text("MI_UserName", HandOver.UserName);
  text("MI_Password", HandOver.Password);
  text("MI_BaudRate", HandOver.BaudRate);
  text("MI_ReleaseVersion", HandOver.ReleaseVersion);
  return dict;
}

WideString SwitchWorkspaceFile(const AnsiString& Port) {
  AnsiString name = Port;
  // Separators and colons in a port name would otherwise be read as part of the path: "/dev/ttyS0"
  // becomes "_dev_ttyS0" and the file "_logintemp__dev_ttyS0.vws". The same port gives the same
  // file each time.
  std::replace_if(name.begin(), name.end(), [](char C) { return C == '/' || C == '\\' || C == ':'; }, '_');
  return AppDataDirLocal + u"Temp\\_logintemp_" + AnsiToWide(name) + u".vws";
}

}  // namespace vt
