// The identification parameters of a configuration created offline; see OfflineCreation.h.
#include "shell/devices/OfflineCreation.h"

#include <string>
#include <utility>

#include "config/ReleaseCatalogue.h"
#include "devices/Device.h"
#include "devices/MasterUPIDs.h"
#include "devices/SoftwareInstances.h"
#include "devices/services/ModuleService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/StringParameters.h"

namespace vt {

namespace {

// The UPIDs of one module's identification.
struct TModuleUPIDs {
  // The tables below fill these members by position, so their order must not change alone.
  // BetaInfo and TreeID stand before the versions although their UPIDs are higher: for the OS,
  // MainVersion is 1330 and BetaInfo 1332.
  std::int32_t FileName, BaseName, SubName, BetaInfo, TreeID, MainVersion, SubVersion;
};

// The file name is the tree's name.
constexpr TModuleUPIDs OSUPIDs{SoftwareInstances[siOS].TreeUPID, 1320, 1325, 1332, 1337, 1330, 1331};
constexpr TModuleUPIDs MCUPIDs{SoftwareInstances[siMC].TreeUPID, 1360, 1365, 1372, 1377, 1370, 1371};
constexpr TModuleUPIDs IntfUPIDs{SoftwareInstances[siIntf].TreeUPID, 1400, 1405, 1412, 1417, 1410, 1411};
constexpr TModuleUPIDs ApplUPIDs{SoftwareInstances[siAppl].TreeUPID, 1440, 1445, 1452, 1457, 1450, 1451};
constexpr TModuleUPIDs SafetyUPIDs{SoftwareInstances[siSafety].TreeUPID, 1482, 1487, 1494, 1499, 1492, 1493};

constexpr std::int32_t ReleaseVersionUPID = 52;
constexpr std::int32_t ReleaseSubVersionUPID = 53;

// Writes single values into the parameters of one service. It neither opens nor closes the modify
// transaction: the caller has to call PrepareModify before the first write and ExecuteModify after
// the last. It keeps only a reference, so the service must outlive it.
class TWriter {
 public:
  explicit TWriter(TParameterService& Service) : FService(Service) {}

  // Texts as a user enters them, numbers as integer values; each marked right away.
  void Text(std::int32_t UPID, const AnsiString& Value) {
    // A parameter that is not found is skipped silently, which lets the caller write the full set
    // whatever trees the device has.
    if (TParameter* node = FService.FindParameter(UPID)) {
      node->SetScaledValue(Value, usSI, "");
      node->Modify(nullptr);
    }
  }
  void Number(std::int32_t UPID, std::int64_t Value) {
    if (TParameter* node = FService.FindParameter(UPID)) {
      node->SetIntValue(usSI, Value);
      node->Modify(nullptr);
    }
  }
  // The module's names and tree ID; InnerVersions, when given, go between the sub and
  // beta names.
  void Module(const TSLDictionary* Info, const TModuleUPIDs& UPIDs,
              const std::pair<std::int32_t, std::int32_t>* InnerVersions = nullptr) {
    // A null Info means that the module is absent. Nothing is written then, not even the inner
    // versions, so a device without a safety module gets no safety versions.
    if (!Info) return;
    Text(UPIDs.FileName, WideToAnsi(Info->GetStrWithName(u"FileName")));
    Text(UPIDs.BaseName, WideToAnsi(Info->GetStrWithName(u"BaseName")));
    Text(UPIDs.SubName, WideToAnsi(Info->GetStrWithName(u"SubName")));
    // Only the safety module passes these; the versions of the other modules are written later
    // through direct calls of Versions.
    if (InnerVersions) Versions(UPIDs, InnerVersions->first, InnerVersions->second);
    Text(UPIDs.BetaInfo, WideToAnsi(Info->GetStrWithName(u"BetaInfo")));
    Number(UPIDs.TreeID, Info->GetIntWithName(u"TreeID"));
  }
  // Does not ask whether the module is present; that is left to the caller and to the parameter
  // lookup in Number.
  void Versions(const TModuleUPIDs& UPIDs, std::int32_t Main, std::int32_t Sub) {
    Number(UPIDs.MainVersion, Main);
    Number(UPIDs.SubVersion, Sub);
  }

 private:
  TParameterService& FService;
};

}  // namespace

void SetParameterForCreateOffline(TDevice& Device, const TReleaseCatalogue& Choice) {
  auto* parameters = Device.Sibling<TParameterService>("ParameterService");
  auto* modules = Device.Sibling<TModuleService>("ModuleService");
  // Both services are needed, and the return comes before PrepareModify so that no transaction is
  // left open.
  if (!parameters || !modules) return;
  parameters->PrepareModify(nullptr);
  TWriter write(*parameters);
  // Names and tree IDs come from the modules the device has loaded, the version numbers further
  // down from the user's choice.
  write.Module(modules->OSModuleInfo(), OSUPIDs);
  write.Module(modules->MCModuleInfo(), MCUPIDs);
  write.Module(modules->IntfModuleInfo(), IntfUPIDs);
  write.Module(modules->ApplModuleInfo(), ApplUPIDs);
  // The choice offers no safety versions: the safety module takes the application's.
  const std::pair<std::int32_t, std::int32_t> safety{Choice.ApplMainVersion(), Choice.ApplSubVersion()};
  write.Module(modules->TwoSModuleInfo(), SafetyUPIDs, &safety);
  // OS, interface and application versions are written without asking for the module; only motion
  // control is made to depend on its presence.
  write.Versions(OSUPIDs, Choice.OSMainVersion(), Choice.OSSubVersion());
  if (modules->MCModuleInfo()) write.Versions(MCUPIDs, Choice.MCMainVersion(), Choice.MCSubVersion());
  write.Versions(IntfUPIDs, Choice.IntfMainVersion(), Choice.IntfSubVersion());
  write.Versions(ApplUPIDs, Choice.ApplMainVersion(), Choice.ApplSubVersion());
  // Release 3, sub-release 2 and build info "B1" give "3.2 B1". The two numbers are also stored on
  // their own below.
  write.Text(FirmwareReleaseUPID, std::to_string(Choice.ReleaseVersion()) + "." +
                                  std::to_string(Choice.ReleaseSubVersion()) + " " + Choice.ReleaseBuildInfo());
  write.Number(ReleaseVersionUPID, Choice.ReleaseVersion());
  write.Number(ReleaseSubVersionUPID, Choice.ReleaseSubVersion());
  write.Text(DeviceTypeUPID, Choice.DeviceType());
  // The drive name starts out as the same text as the device type.
  write.Text(DriveNameUPID, Choice.DeviceType());
  // Completes the transaction for all parameters marked above together, so it has to stay behind
  // the last write.
  parameters->ExecuteModify(nullptr);
}

}  // namespace vt
