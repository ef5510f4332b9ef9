// What "Show / Switch Interface" decides without a window: the drive families that may
// switch, the release list and a release's description with the interfaces and
// applications a drive type may carry, the names they would give the drive's software
// and trees, the one installed now, whether a choice changes anything, the motion
// control's tree the choice expects, the install script's parameters and the temporary
// workspace the drive logs in from again. GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/TextConversion.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"
#include "sl/values/RefCounting.h"

namespace vt {

class TDevice;

// The drive family is parameter 1377's low byte.
inline constexpr std::int32_t SwitchFamilyUPID = 1377;
bool SwitchFamilySupported(std::int64_t Value);

// The drive's software as its parameters name it.
struct TDriveSoftware {
  AnsiString Release;  // 1060, trailing blanks removed
  AnsiString IntfSW, IntfTree, ApplSW, ApplTree, MCTree;  // the software instances' names
  std::int64_t TypeID = 0;  // 8
};
// From the device's parameter service; a parameter it lacks leaves its entry empty.
TDriveSoftware DriveSoftware(TDevice& Device);

// "Firmware\ReleaseInfoList.stx" of the data folder in use.
WideString ReleaseListFile();

// A release of the list: its name and the full paths of its install script and description.
struct TReleaseFiles {
  AnsiString Name;
  WideString Script, Description;
};
// The entry of "Releases" named exactly Release; none for an empty name or none listed.
std::optional<TReleaseFiles> FindRelease(const TSLDictionary& List, const AnsiString& Release);

// An interface or application a drive type may carry. "None" has empty names.
struct TSwitchEntry {
  AnsiString Name, Caption;
  AnsiString Software, Tree;  // the composite names the drive would carry
  AnsiString MCTreeExt;       // an interface's "IntfMCTreeExt", empty when absent
};

struct TSwitchOffer {
  std::vector<TSwitchEntry> Interfaces, Applications;
  // The last entry whose names equal the drive's, without regard to case; -1 for none.
  int InstalledIntf = -1, InstalledAppl = -1;
  AnsiString ExpectedMCTreeBase;  // the expected MC tree's name before the interface's extension
  AnsiString ExpectedMCTreeVersion;  // and after it
};
// The offer of Description's "Init" for the drive's type: the extended lists for a
// developer, the plain ones otherwise, "NOCHANGE" (any case) left out. None when no
// controller has the drive's type; an entry the description lacks raises the
// dictionary's error.
std::optional<TSwitchOffer> ReadSwitchOffer(const TSLDictionary& Description, const TDriveSoftware& Drive,
                                            bool Developer);
// The MC tree the drive carries after the switch to Interface.
AnsiString ExpectedMCTree(const TSwitchOffer& Offer, const TSwitchEntry& Interface);
// Whether the chosen interface and application are what the drive carries already.
bool SwitchChangesNothing(const TSwitchEntry& Interface, const TSwitchEntry& Application, const TDriveSoftware& Drive);

// What the install script is handed ("MI_" fields of the commander).
struct TSwitchHandOver {
  AnsiString PortName, PortType, UserName, Password, BaudRate, ReleaseVersion;
  AnsiString SelectedIntf, SelectedAppl;  // names; "None" for none
  WideString SCTFileName, STXFileName;
};
// The script's parameter: "MI_PortName", "MI_PortType", "MI_SelectedIntf",
// "MI_SelectedAppl" (identifiers), "MI_UserName", "MI_Password", "MI_BaudRate",
// "MI_ReleaseVersion", in this order.
TRef<TSLDictionary> SwitchScriptParameters(const TSwitchHandOver& HandOver);

// The temporary workspace of the drive on Port: "Temp\_logintemp_" + port + ".vws" of the
// data folder in use; a port that is a device path gives its separators as "_".
WideString SwitchWorkspaceFile(const AnsiString& Port);

}  // namespace vt
