// The drive's trees as the login's tree dialog sees them when it looks for a compatible
// release: the tree names read from the dialog's details, their versions, and the
// releases (version and subversion) they group into, each to be installed once under the
// name of its tree with the highest sub-subversion. The installation itself belongs to
// the update functions, which sit above the devices: they install it as one handler.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/TextConversion.h"

namespace vt {

// One tree of the drive: "<base>_<series>_V<version>S<subversion>_<sub-subversion>".
struct TTreeInfo {
  WideString Name;
  std::int32_t Version = 0;
  std::int32_t SubVersion = 0;
  WideString SubSubVersion;  // up to 3 characters
};

// Where a tree name's version begins: the first "_V" followed by a digit (the series
// "_VX2" before it is no version); npos when there is none.
std::size_t FindVersionMark(const WideString& TreeName);

// The name that starts at the first Prefix in Details and ends before the next CR; empty
// when there is no such name.
WideString GetTree(const WideString& Details, const WideString& Prefix);

// Version, subversion and sub-subversion from Tree.Name; all stay 0 and empty unless the
// name has "_V", "S" and "_" in this order. Raises when the version or the subversion is
// no decimal number; what was converted before stays.
void FillVersions(TTreeInfo& Tree);

// The releases of the OS, motion-control, interface and application trees: the OS tree's
// release always (A), then up to three more (B to D) in the order they are met; each is
// named by its tree with the highest sub-subversion. Trees of version 0 join none.
std::vector<TTreeInfo> GroupReleases(const TTreeInfo& OS, const TTreeInfo& MC, const TTreeInfo& Interface,
                                     const TTreeInfo& Application);

// The download bar's position after Counter steps: it creeps on and never reaches 100.
inline std::int32_t ReleaseProgressPosition(std::int32_t Counter) { return Counter * 100 / (Counter + 500); }

// Installs the release a tree names; Step is called after each stage. Found tells whether
// the release list had it; the result is false when the task was abandoned.
using TReleaseInstaller =
    std::function<bool(const WideString& TreeName, const std::function<void()>& Step, bool& Found)>;

// The installer of the update functions; none (the dialog offers no download) until it
// is installed.
const TReleaseInstaller& ReleaseInstaller();
void SetReleaseInstaller(TReleaseInstaller Installer);
// Ends the installer's download under way, if any: the installer then returns false. The
// update functions install it with their installer.
void CancelReleaseInstall();
void SetReleaseInstallCancel(std::function<void()> Cancel);

}  // namespace vt
