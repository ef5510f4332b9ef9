// The commander window's decisions; see CommanderRules.h.
#include "shell/commander/CommanderRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "config/SafetyService.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/SiblingServices.h"
#include "devices/services/StatusService.h"
#include "logs/ProcessMonitor.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/NumberText.h"
#include "shell/ShellLimits.h"
#include "shell/devices/SwitchInterface.h"

namespace vt {

namespace {

// Turns facts about devices, services and display scale into plain answers for the commander
// window. FactSources walks a device's services once and keeps typed pointers; AddDeviceFacts
// reads through them into a TCommanderState; RuleHolds then answers for one action from that state
// alone. The pointers hold only while TDeviceFactSources::Of is true for the device, so a kept set
// must be checked before it is read. Facts of the window itself, such as DeviceSelected and the
// tree's selection, are not filled here and have to be set by the caller. The remaining functions
// keep nothing between calls and work from their arguments.
constexpr char TreeRoot[] = "Project:\\\\";

// Image sizes by the first bound (per cent) not exceeded.
struct TImageRow {
  int UpToPercent;
  TImageSizes Sizes;
};
// Rows must stay in rising order, because the search takes the first bound that is not exceeded:
// 130 per cent passes the 100 and 125 rows and stops at 150, giving 24 and 36.
constexpr TImageRow ImageRows[] = {
    {100, {16, 28}}, {125, {20, 32}}, {150, {24, 36}}, {175, {28, 40}}, {200, {32, 48}}, {225, {36, 56}},
    {250, {40, 64}}, {300, {48, 72}}, {350, {56, 80}}, {400, {64, 80}}, {450, {72, 80}}, {500, {80, 80}},
};

// The services the rules ask about.
constexpr std::array<const char*, 6> RuleServices = {"ParameterService", "VariableService", "ControlPanelService",
                                                     "OsciService",      "MessagesService", "ErrorsService"};

// The bit of a service the rules ask about, or 0.
std::uint32_t ServiceBit(std::string_view Service) {
  // The position in RuleServices is the bit number, so "ErrorsService" at index 5 yields 32.
  // Setting and testing both come through here, so the table may be reordered, but it cannot
  // outgrow the 32 bits.
  for (std::size_t i = 0; i < RuleServices.size(); ++i)
    if (SameTextAnsi(Service, RuleServices[i])) return std::uint32_t{1} << i;
  // With no bit for an unknown name, AddService changes nothing and Has answers false.
  return 0;
}

// A service whose entry the user can open: not disabled for the drive (inactive in its
// modules or instance), and readable or writable at the user's level.
bool ServiceOffered(const TDeviceService* Service) {
  return Service && Service->ServiceStatus() != dsDisabled &&
         (Service->GetHasReadPermission() || Service->GetHasWritePermission());
}

std::int64_t SafetyDefaultOf(const TParameterService* Parameters) {
  return Parameters && Parameters->ParameterExists(SafetyDefaultUPID) ? Parameters->GetIntValue(SafetyDefaultUPID) : 0;
}

// Unlike SafetyDefaultOf, which looks a parameter up by UPID, this searches by device UPID; a
// missing service or parameter counts as no tables.
bool CorrectionTablesIn(const TParameterService* Parameters) {
  TParameter* flag = Parameters ? Parameters->FindParameterWithDeviceUPID(CorrectionTablesUPID) : nullptr;
  return flag && flag->GetIntValue() != 0;
}

}  // namespace

TSelectorItems SelectorItems(const std::vector<TSelectorDevice>& Devices) {
  TSelectorItems items;
  for (const TSelectorDevice& device : Devices) {
    if (device.Type == dtOnline || device.Type == dtConnectionLost) {
      items.Captions.push_back(device.Caption);
      items.Paths.push_back(device.Path);
      // Each listed device overwrites the suffix, so the last one decides; device types that are
      // not listed leave it as it was.
      items.Suffix = device.ControlPanelStarted ? "\\Control Panel" : "\\Parameters";
    } else if (device.Type == dtOffline) {
      items.Captions.push_back(device.Caption);
      items.Paths.push_back(device.Path);
      items.Suffix.clear();
    }
  }
  return items;
}

// The result is -1 when nothing can be selected: a pending update with NewCount 0 gives 0 - 1, and
// without one an old index of 4 no longer fits into 3 items.
int SelectorIndex(bool UpdatePending, int OldIndex, int OldCount, int NewCount) {
  if (!UpdatePending) return OldIndex < NewCount ? OldIndex : -1;
  if (NewCount != OldCount || OldIndex < 0) return NewCount - 1;
  return OldIndex;
}

AnsiString PathForDevice(const AnsiString& OldPath, const std::vector<AnsiString>& DevicePaths,
                         const AnsiString& Device) {
  AnsiString rest;
  const std::size_t root = OldPath.find(TreeRoot);
  if (root != AnsiString::npos) {
    // std::size counts the terminating zero, hence the - 1: the root has 10 characters, so a path
    // that starts with it has its device part at index 10.
    const std::size_t below = root + std::size(TreeRoot) - 1;
    std::size_t end = OldPath.find('\\', below);
    std::size_t matched = 0;
    // The longest matching path wins, so a device listed as "M\D" is preferred to one listed as
    // "M". The end-or-backslash test keeps "Drive1" from matching "Drive10\Parameters"; it may
    // index OldPath because the compare before it has already proved the text reaches that far.
    for (const AnsiString& path : DevicePaths) {
      const std::size_t after = below + path.size();
      if (path.size() > matched && OldPath.compare(below, path.size(), path) == 0 &&
          (after == OldPath.size() || OldPath[after] == '\\')) {
        matched = path.size();
        end = after;
      }
    }
    // With no backslash after the first part there is nothing to carry over, and the new path ends
    // at the device.
    if (end != AnsiString::npos) rest = OldPath.substr(end);
  }
  return TreeRoot + Device + rest;
}

// For a text of 100, 12 items, Scale 1.5 and OriginalScale 1 this is 150 + 33 = 183; with 8 items
// the margin is 6 and the width 156. OriginalScale must not be 0.
int DropDownWidth(int WidestText, int Count, double Scale, double OriginalScale) {
  const int text = static_cast<int>(std::lround(WidestText * Scale / OriginalScale));
  return text + static_cast<int>(std::lround(Scale * (Count < 9 ? 4 : 22)));
}

bool NeedsCloseQuestion(int Commanders, int Devices, std::int32_t ExitWarning) {
  return Commanders <= 1 && Devices > 0 && ExitWarning == 1;
}

void TCommanderState::AddService(const AnsiString& Service) { Services |= ServiceBit(Service); }

bool TCommanderState::Has(const char* Service) const { return (Services & ServiceBit(Service)) != 0; }

// Most device rules also need DeviceSelected, but some, such as arParameterService and
// arDeveloperOnline, look only at the other facts. Defaults matter: a device without a safety
// service leaves SafetyChecking false, which keeps arDefault available.
bool RuleHolds(TActionRule Rule, const TCommanderState& S) {
  const bool selected = S.DeviceSelected;
  const bool notGuest = S.Level != LevelGuest;
  const bool notLost = S.Type != dtConnectionLost;
  // Joins the selection with the presence of the service, which the show-service rules need; the
  // plain parameter rules call S.Has directly and so hold without a selection.
  const auto service = [&](const char* Name) { return selected && S.Has(Name); };
  switch (Rule) {
    case arAlways: return true;
    case arNever: return false;
    case arDeviceSelected: return selected;
    case arSelectedOnline: return selected && S.Online;
    case arSelectedOnlineNotGuest: return selected && S.Online && notGuest;
    case arSelectedOnlineNotReading: return selected && S.Online && !S.Reading;
    case arLogout: return selected && S.State == dstStarted && !S.Reading;
    case arImport: return selected && notLost && !S.Reading;
    case arExport: return selected && !S.Reading;
    case arGoOffline: return selected && (S.Type == dtOnline || S.Type == dtConnectionLost) && !S.Reading;
    case arMotorWizard: return selected && notLost && notGuest && !S.Reading && !S.WizardFinishing;
    case arReadDrive: return selected && notLost && notGuest && !S.Reading;
    case arDeveloperOnline: return S.Level == LevelDeveloper && S.Online;
    case arOnlineDeviceExists: return S.OnlineDeviceExists;
    case arCanStartScanning: return S.ScanPossible;
    case arParameterService: return S.Has("ParameterService");
    case arParameterNotGuest: return S.Has("ParameterService") && notGuest;
    case arParameterOrVariable: return S.Has("ParameterService") || S.Has("VariableService");
    case arServiceOrDeveloper: return S.Level == LevelService || S.Level == LevelDeveloper;
    case arDeveloper: return S.Level == LevelDeveloper;
    case arBeautifulview: return S.Beautifulview;
    case arNotRoot: return !S.RootSelected;
    case arPreviousPath: return S.PreviousPath;
    case arHasChildren: return S.HasChildren;
    case arExpanded: return S.Expanded;
    case arControlPanel: return service("ControlPanelService");
    case arParameters: return service("ParameterService");
    case arVariables: return service("VariableService");
    case arOscilloscope: return service("OsciService");
    case arMessages: return service("MessagesService");
    case arErrors: return service("ErrorsService");
    case arCurves: return selected && S.CurvesOffered;
    case arCommandTable: return selected && S.CommandTableOffered;
    case arSafety: return selected && S.SafetyStarted;
    case arBlink: return selected && BlinkOffered(S);
    case arDefault: return selected && !S.SafetyChecking;
    case arProcessMonitor: return selected && S.ProcessMonitor;
    case arSwitchIntfFamily:
      return selected && S.Online && (S.Level == LevelService || S.Level == LevelDeveloper) && S.SwitchFamily;
    // Built on the family rule so that the two cannot drift apart: whatever withdraws the family
    // also disables this action.
    case arSwitchIntf: return RuleHolds(arSwitchIntfFamily, S) && !S.Reading && !S.SwitchIntfRunning;
    case arRelFrict: return selected && S.CorrectionTables;
  }
  return false;
}

// Only the address of the kept device is compared, never read through, and the revision is taken
// from ADevice. A changed service list therefore shows as a mismatch before the old service
// pointers are used.
bool TDeviceFactSources::Of(const TDevice& ADevice) const {
  return Device == &ADevice && Revision == ADevice.ServicesRevision();
}

TDeviceFactSources FactSources(const TDevice& Device) {
  TDeviceFactSources found;
  found.Device = &Device;
  found.Revision = Device.ServicesRevision();
  // In the order of the slots below.
  constexpr const char* kept[] = {"SafetyService",    "StatusService", "TalkService",
                                  "ParameterService", "CurveService",  "CommandTableService"};
  // Slot k takes the first service named kept[k] and stays null if there is none. The numeric
  // indices below rely on the order of kept, so a name inserted in the middle shifts them.
  TDeviceService* named[std::size(kept)] = {};
  for (int i = 0; i < Device.GetServiceCount(); ++i) {
    TDeviceService* service = Device.GetServiceWithIndex(i);
    found.Services |= ServiceBit(service->ServiceName());
    for (std::size_t k = 0; k < std::size(kept); ++k)
      if (!named[k] && SameTextAnsi(service->ServiceName(), kept[k])) named[k] = service;
  }
  found.Safety = named[0];
  // A service with the right name but another class gives null here while Safety stays set, so its
  // started state can still be read without the verification checks. A dynamic_cast of an empty
  // slot is null too.
  found.SafetyChecks = dynamic_cast<const TSafetyService*>(named[0]);
  found.Status = dynamic_cast<TStatusService*>(named[1]);
  found.Talk = dynamic_cast<const TTalkServiceLink*>(named[2]);
  found.Parameters = dynamic_cast<TParameterService*>(named[3]);
  found.Curves = named[4];
  found.CommandTable = named[5];
  return found;
}

// State should come in fresh: service bits are added with OR, and facts of an absent service are
// not reset, so a reused state would keep the previous device's Online, Reading or protocol
// version.
void AddDeviceFacts(const TDevice& Device, const TDeviceFactSources& Sources, TCommanderState& State) {
  State.Level = Device.GetUserPermission();
  State.Type = Device.DeviceType();
  State.State = Device.State();
  State.Services |= Sources.Services;
  // A drive without the module keeps the service, stopped.
  if (Sources.Safety) State.SafetyStarted = Sources.Safety->ServiceStatus() == dsStarted;
  if (const TSafetyService* safety = Sources.SafetyChecks)
    State.SafetyChecking = safety->ReadyForVerification() || safety->ReadyForValidation();
  TStatusService* status = Sources.Status;
  if (status) {
    State.Online = status->GetOnline();
    State.Running = status->GetRunning();
    State.PnPRunning = status->GetPnPRunning();
  }
  if (const TTalkServiceLink* talk = Sources.Talk) {
    State.ProtocolVersion = talk->ProtocolVersion();
    State.CommandSetVersion = talk->CommandSetVersion();
  }
  State.BlinkPort = BlinkPortName(WideToAnsi(Device.GetStrVar(u"PortName")));
  TParameterService* parameters = Sources.Parameters;
  if (parameters) State.Reading = parameters->ReadFlag;
  State.ProcessMonitor = ProcessMonitorApplies(status, parameters);
  // Parameter 1377 names the drive family as well.
  State.SwitchFamily = SwitchFamilySupported(SafetyDefaultOf(parameters));
  State.CorrectionTables = CorrectionTablesIn(parameters);
  State.CurvesOffered = ServiceOffered(Sources.Curves);
  State.CommandTableOffered = ServiceOffered(Sources.CommandTable);
}

void AddDeviceFacts(const TDevice& Device, TCommanderState& State) {
  AddDeviceFacts(Device, FactSources(Device), State);
}

// The shift drops the low four bits, so version 0x62 is judged as 6. Version 5 ignores the port
// and asks for the command set instead; version 0, the default without a talk service, never
// blinks.
bool BlinkOffered(const TCommanderState& S) {
  switch (S.ProtocolVersion >> 4) {
    case 0x3:
    case 0x6:
    case 0x7:
    case 0x8:
    case 0x9:
    case 0xA: return S.Online && S.BlinkPort;
    case 0x5: return S.Online && S.CommandSetVersion >= 1;
    default: return false;
  }
}

bool BlinkPortName(const AnsiString& PortName) {
  // Every port but the CAN bus's is Ethernet ("ETH", "ETH_v6") or serial (a device path).
  return !PortName.empty() && !SameTextAnsi(PortName, "CAN");
}

// Higher bytes are masked off before the comparison: 0x1229 is judged as 0x29 and offered.
bool SafetyDefaultOffered(std::int64_t Value) {
  switch (Value & 0xFF) {
    case 0x21:
    case 0x29:
    case 0x51:
    case 0x59: return true;
    default: return false;
  }
}

std::int64_t SafetyDefaultValue(const TDevice* Device) {
  return SafetyDefaultOf(Device ? Device->Sibling<TParameterService>("ParameterService") : nullptr);
}

bool CorrectionTablesOffered(const TDevice* Device) {
  return CorrectionTablesIn(Device ? Device->Sibling<TParameterService>("ParameterService") : nullptr);
}

bool RangeCheckSuppressed(const TDevice* Device) {
  const auto* parameters = Device ? Device->Sibling<TParameterService>("ParameterService") : nullptr;
  return parameters && parameters->SuppressParRangeCheck;
}

// The device can be const because the setting lives in its parameter service, which Sibling hands
// out as changeable.
void SetRangeCheckSuppressed(const TDevice* Device, bool Suppressed) {
  if (auto* parameters = Device ? Device->Sibling<TParameterService>("ParameterService") : nullptr)
    parameters->SuppressParRangeCheck = Suppressed;
}

// The caller keeps Counter and Image between calls. Starting from 0, 81 calls return the image
// unchanged and the 82nd swaps it and restarts the count; while plug and play is off, Counter is
// left where it stands.
int NextRebootImage(bool PnPRunning, int& Counter, int Image) {
  if (!PnPRunning) return RebootImage;
  if (Counter <= 80) {
    ++Counter;
    return Image;
  }
  Counter = 0;
  return Image == RebootImage ? RebootImagePnP : RebootImage;
}

void RedrawValueViews(TDeviceManager& Manager) {
  // The other services' views join here as those services come.
  for (int i = 0; i < Manager.GetDeviceCount(); ++i) {
    TDevice* device = Manager.GetDeviceAtIndex(i);
    if (!device->ServiceExists("ModuleService")) continue;
    if (auto* parameters = device->Sibling<TParameterService>("ParameterService")) {
      // Declared before SetChangeFlags so that the flags are set while the bracket is open; it
      // closes at the end of the scope, separately for each device.
      const TUpdateBracket<TServiceProvider> bracket(&parameters->Provider());
      parameters->SetChangeFlags();
    }
  }
}

TZeroHints ZeroHints(const AnsiString& MoreCaption, const AnsiString& LessCaption, std::int32_t Zeros,
                     const AnsiString& ZerosHint) {
  const auto head = [&](std::int32_t Count) {
    // A negative count would become a huge length when cast to size_t, so it is raised to 0 first.
    return ZerosHint.substr(0, static_cast<std::size_t>(std::max(Count, 0)));
  };
  // With the hint text "0.000000", Zeros = 2 shows "0.000" for more and "0.0" for less. At Zeros =
  // 1 the less hint is cut to "0", as Zeros + 1 would leave a bare "0.".
  return {MoreCaption + " (" + head(Zeros + 3) + ")", LessCaption + " (" + head(Zeros > 1 ? Zeros + 1 : 1) + ")"};
}

std::optional<TImageSizes> ImageSizesForScale(double Scale) {
  const double percent = Scale * 100;
  // The small tolerance keeps a product such as 1.1 * 100, which may land just above the whole
  // number, from slipping into the next row at a bound.
  for (const TImageRow& row : ImageRows)
    if (percent <= row.UpToPercent + 1e-9) return row.Sizes;
  return std::nullopt;
}

// The fraction is cut off, not rounded: 16 gives 18.72 and so 18.
int TreeItemHeight(int ListImageSize) { return static_cast<int>(ListImageSize * 1.17); }

int TopPanelHeight(double Scale) {
  // Rounds up so that the row is not clipped; the subtraction stops floating-point noise just
  // above a whole number from adding a pixel.
  return static_cast<int>(std::ceil(Scale * CommanderToolBarHeight - 1e-9));
}

// Parsing in 64 bits lets a number beyond the 32-bit range still be clamped to High or Low instead
// of falling back to Current. A value in range returns the text exactly as typed.
AnsiString ClampedNumberText(const AnsiString& Text, std::int32_t Low, std::int32_t High, std::int32_t Current) {
  const std::optional<std::int64_t> value = TryStrToInt64(Text);
  if (!value) return std::to_string(Current);
  if (*value > High) return std::to_string(High);
  if (*value < Low) return std::to_string(Low);
  return Text;
}

}  // namespace vt
