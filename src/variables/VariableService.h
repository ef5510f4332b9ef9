// The variable service of a device ("VariableService"): the drive's variables in a tree
// of sections, built at start-up from the "VariableArray" of the drive's module
// descriptions, below a section "User Defined" for the user's own. It finds variables by
// device UPID (the number sent to the drive) and by name (the master UPID in decimal),
// and decides by the user's level which sections are shown.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "devices/DeviceService.h"
#include "parameters/ParameterTreeData.h"
#include "platform/TextConversion.h"
#include "runtime/Services.h"

namespace vt {

class TDirItem;
class TParameterService;
class TSLNamedCollection;
class TSLRecord;
class TUnitService;
class TVarItem;

class TVariableService : public TDeviceService, public TVariableUPIDs {
 public:
  // Makes the provider "Variable Service" and the service's node below the device's,
  // captioned by the settings' "Caption", shown only when their "Visible" is true.
  TVariableService(TDevice* AOwner, TSLDictionary* AProfDict);
  // Frees the sections, then takes the node out of the device's.
  ~TVariableService() override;

  const char* ClassName() const override { return "TVariableService"; }

  // While stopped: with the device's talk, module, unit and parameter services present the
  // service is starting; without one it fails ("couldn't start variable service: a
  // required device service is missing" in the debug log). While starting: a firmware
  // that switches the service off disables it and hides its node; a user who may
  // neither read nor write hides the node; once the four have started, the tree is
  // built and the service has started. A failing build is shown in a message box and
  // leaves the service in dsError.
  void StartUp(bool& Wait) override;
  void ShutDown(bool& Wait) override;
  void Kill() override { SetServiceStatus(dsStopped); }

  // ---- Building the tree ----
  // Rebuilds the sections: "User Defined" (level field 5, everybody reads it), then each
  // firmware module's variables in module order (LoadVariables) until a module without
  // "VariableArray".
  void LoadVariableFromTrees();
  // The records of the description's "VariableArray" in order, TreeName naming their
  // module; false (nothing read) without the key. Each record needs "Caption", "UPID",
  // "Level" and "Permission" ("AppFlags" is optional). A section record ("DIRECTORY",
  // "CAPDIR", "RADIODIR16", "RADIODIR8", "RADIODIRBIT", any letter case) makes the
  // current section, named with its UPID; a variable record of a registered type goes
  // into the current section, named with its UPID; any other record is passed over.
  // Runs after LoadVariableFromTrees has made "User Defined", the first current section.
  bool LoadVariables(const TSLNamedCollection& Description, const AnsiString& TreeName);
  // A section at Level (its FLevel): below the nearest section made before it at Level - 1, or at
  // the top for level 1 or when there is none; shown when the user may read it. Raises
  // "%s.CreateDir: variable section with name '%s' allready exists".
  TDirItem* CreateDir(const AnsiString& AName, const AnsiString& ACaption, std::uint8_t APermission,
                      bool AUserDefined, std::int32_t ALevel);

  // ---- Look-ups; none when nothing matches ----
  // By name among the top sections and their direct subsections.
  TDirItem* FindDir(const AnsiString& AName) const;
  bool DirExists(const AnsiString& AName) const { return FindDir(AName) != nullptr; }
  // The first variable of that name in the top sections (not their subsections).
  TVarItem* FindVariable(const AnsiString& AName) const;
  // The first variable with that device UPID, depth first: a section's own variables
  // before its subsections, sections in order.
  TVarItem* FindVarWithDeviceUPID(std::int32_t UPID) const;
  int DirCount() const { return static_cast<int>(FDirList.size()); }
  // Raises "%s.GetDirItem: index (%d) out of bounds (%d)".
  TDirItem* GetDirItem(int Index) const;

  // The masks of the device's user level: a section or variable is readable when its
  // permission shares a bit with the read mask.
  std::uint8_t GetPermissionRead() const;
  std::uint8_t GetPermissionWrite() const;

  // ---- What a UPID-valued parameter asks ----
  bool MasterOfDeviceUPID(std::int32_t DeviceUPID, std::int32_t& MasterUPID) const override;
  bool DeviceOfMasterUPID(std::int32_t MasterUPID, std::int32_t& DeviceUPID) const override;

  TServiceProvider& Provider() { return FServiceProvider; }
  // The sibling services the variables convert with; none while the device lacks them.
  const TUnitService* UnitService() const;
  const TParameterService* ParameterService() const;

 private:
  void LoadVariableRecord(const TSLRecord& Record, const AnsiString& TreeName);
  void ClearDirs();

  TServiceProvider FServiceProvider;
  std::vector<std::unique_ptr<TDirItem>> FDirList;  // the top sections, in tree order
  TDirItem* FLastDir = nullptr;                     // the section made last
};

}  // namespace vt
