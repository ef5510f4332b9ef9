// What the commander window decides without a window: the device selector's items and
// the tree path it selects, the close question, the enabling rules of its actions, the
// hints of the decimal-places buttons, the image sizes by scale and the option window's
// edit ranges. The window (forms/CommanderWindow.h) gathers the facts and applies these.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "devices/DeviceTypes.h"
#include "platform/TextConversion.h"

namespace vt {

// The user levels of a device's permission.
inline constexpr std::int32_t LevelGuest = 1, LevelUser = 3, LevelService = 7, LevelDeveloper = 15;

// ---- Device selector ----

struct TSelectorDevice {
  AnsiString Caption;
  AnsiString Path;  // in the tree below the root: through its module group, if any
  TDeviceType Type = dtUnknown;
  bool ControlPanelStarted = false;  // a "ControlPanelService" in state dsStarted
};

struct TSelectorItems {
  std::vector<AnsiString> Captions;
  std::vector<AnsiString> Paths;  // each caption's device path
  // The view suffix of the last device listed: "\Control Panel", "\Parameters" or empty.
  AnsiString Suffix;
};

// Online and connection-lost devices with a suffix, offline ones without; others are not listed.
TSelectorItems SelectorItems(const std::vector<TSelectorDevice>& Devices);
// The item to select after a rebuild from OldCount to NewCount items: while the device
// manager's update is pending the last item when the count changed, else the old one
// when there was one, else the last; without a pending update the old index.
int SelectorIndex(bool UpdatePending, int OldIndex, int OldCount, int NewCount);
// "Project:\\" + the device's path + the rest of OldPath past the device path of
// DevicePaths it begins with (else past its first part below the root), so the same
// service entry of the newly chosen device is shown.
AnsiString PathForDevice(const AnsiString& OldPath, const std::vector<AnsiString>& DevicePaths,
                         const AnsiString& Device);
// The drop-down's width for the widest item text (pixels at the current scale), with room
// for the scroll bar from 9 items on.
int DropDownWidth(int WidestText, int Count, double Scale, double OriginalScale);

// ---- Closing ----

// Whether closing a commander must ask first: the last one while devices exist and the
// exit warning is 1.
bool NeedsCloseQuestion(int Commanders, int Devices, std::int32_t ExitWarning);

// ---- Actions ----

// The facts the actions' enabling follows, for the current device of a commander.
struct TCommanderState {
  bool DeviceSelected = false;  // the status client is connected
  bool Online = false;          // the status service reports online
  std::int32_t Level = 0;
  bool Reading = false;  // the parameter service reads the whole tree
  TDeviceType Type = dtUnknown;
  TDeviceState State = dstStopped;
  // Of the services the rules ask about, those the current device has: one bit each, so
  // that the facts, taken whenever the events are served, cost no allocation.
  std::uint32_t Services = 0;
  bool SafetyStarted = false;  // its "SafetyService" is in state dsStarted
  bool SafetyChecking = false;  // its "SafetyService" is ready for verification or validation
  bool Running = false;         // the status service's running bit
  bool PnPRunning = false;      // the status service's plug-and-play bit
  std::uint8_t ProtocolVersion = 0;    // of the talk service's login
  std::uint8_t CommandSetVersion = 0;
  bool BlinkPort = false;  // the port is Ethernet or a serial port
  bool ProcessMonitor = false;  // the drive's application is the process monitor's
  bool SwitchFamily = false;    // the drive's family may switch its interface
  bool SwitchIntfRunning = false;  // the commander switches a drive's interface
  bool WizardFinishing = false;    // the motor wizard writes its result
  bool OnlineDeviceExists = false;
  bool Beautifulview = false;
  bool ScanPossible = false;  // the main state machine can start an Ethernet scan
  bool CorrectionTables = false;  // the device's parameter 6253 is there and not 0
  // The service is not disabled for the drive and the user may read or write it.
  bool CurvesOffered = false;
  bool CommandTableOffered = false;
  // The tree's selection.
  bool RootSelected = true;
  bool PreviousPath = false;
  bool HasChildren = false;
  bool Expanded = false;

  // Any letter case; a service no rule asks about is not kept.
  void AddService(const AnsiString& Service);
  bool Has(const char* Service) const;
  bool operator==(const TCommanderState&) const = default;
};

enum TActionRule : std::uint8_t {
  arAlways,
  arNever,
  arDeviceSelected,
  arSelectedOnline,
  arSelectedOnlineNotGuest,
  arSelectedOnlineNotReading,
  arLogout,        // selected, started, not reading
  arImport,        // selected, connection not lost, not reading
  arExport,        // selected, not reading
  arGoOffline,     // selected, online or connection lost, not reading
  arMotorWizard,   // selected, connection not lost, not GUEST, not reading, no wizard writing
  arReadDrive,     // the same
  arDeveloperOnline,
  arOnlineDeviceExists,
  arCanStartScanning,
  arParameterService,
  arParameterNotGuest,
  arParameterOrVariable,
  arServiceOrDeveloper,  // level SERVICE or DEVELOPER
  arDeveloper,
  arBeautifulview,
  arNotRoot,
  arPreviousPath,
  arHasChildren,
  arExpanded,
  // The show-service commands: selected and the named service present.
  arControlPanel,
  arParameters,
  arVariables,
  arOscilloscope,
  arMessages,
  arErrors,
  arCurves,        // selected and the service offered to the user (CurvesOffered)
  arCommandTable,  // the same (CommandTableOffered)
  arSafety,  // selected and the safety service started
  arBlink,    // see BlinkOffered
  arDefault,  // selected, the safety service (if any) not checking
  arProcessMonitor,  // selected, see ProcessMonitorApplies
  // Selected, online, SERVICE or DEVELOPER on a drive family that switches its interface;
  // enabled besides while not reading and no switch runs.
  arSwitchIntfFamily,
  arSwitchIntf,
  arRelFrict,  // selected, the device's parameter 6253 not 0 (see CorrectionTablesOffered)
};

bool RuleHolds(TActionRule Rule, const TCommanderState& State);

class TDevice;

// ---- Device commands ----

// Blink by the high four bits of the protocol version: 3, 6 to A online on an Ethernet or
// serial port; 5 online with command set 1 or more; any other never.
bool BlinkOffered(const TCommanderState& State);
// Whether the drive blinks on that port: Ethernet ("ETH…") or a serial port (a device
// path, where other systems name it "COM…"); not the CAN bus.
bool BlinkPortName(const AnsiString& PortName);
// Whether the defaults offer the safety instance: by the low byte of parameter 0x0561.
bool SafetyDefaultOffered(std::int64_t Value);
inline constexpr std::int32_t SafetyDefaultUPID = 0x0561;
// The device's parameter 0x0561; 0 without it or without a parameter service.
std::int64_t SafetyDefaultValue(const TDevice* Device);
// The correction-table wizard's command: the device has the parameter with device UPID
// 6253 and its value is not 0.
inline constexpr std::int32_t CorrectionTablesUPID = 6253;
bool CorrectionTablesOffered(const TDevice* Device);
// The parameter service's switch that accepts values outside their ranges; false and
// nothing set without a parameter service.
bool RangeCheckSuppressed(const TDevice* Device);
void SetRangeCheckSuppressed(const TDevice* Device, bool Suppressed);
// The reboot button's image while the drive passes plug and play: each update counts up
// to 80, the next swaps the image between 51 and 196; without plug and play it is 51.
inline constexpr int RebootImage = 51, RebootImagePnP = 196;
int NextRebootImage(bool PnPRunning, int& Counter, int Image);
// The stop button's image: 52 while the drive runs, else 143.
inline int StopImage(bool Running) { return Running ? 52 : 143; }

class TDeviceManager;
class TDeviceService;
class TSafetyService;
class TStatusService;
class TTalkServiceLink;
class TParameterService;

// The services of a device that its facts read, found by name and type in one pass. The
// commander keeps them while the device's list of services stays the same: a search at
// each check cost more than all the facts.
struct TDeviceFactSources {
  const TDevice* Device = nullptr;
  std::uint64_t Revision = 0;  // the device's ServicesRevision when they were found
  std::uint32_t Services = 0;  // as TCommanderState::Services
  TDeviceService* Safety = nullptr;
  const TSafetyService* SafetyChecks = nullptr;  // the same as its own class, if it is one
  TStatusService* Status = nullptr;
  const TTalkServiceLink* Talk = nullptr;
  TParameterService* Parameters = nullptr;
  TDeviceService* Curves = nullptr;
  TDeviceService* CommandTable = nullptr;

  // Whether these are still Device's services: the same device with the same list.
  bool Of(const TDevice& ADevice) const;
};
TDeviceFactSources FactSources(const TDevice& Device);
// The device's level, type, state, service names, safety service's state, online bit and
// read flag into State; Sources must be the device's own (Sources.Of(Device)).
void AddDeviceFacts(const TDevice& Device, const TDeviceFactSources& Sources, TCommanderState& State);
void AddDeviceFacts(const TDevice& Device, TCommanderState& State);
// Every parameter view of every device with a module service redraws its values (one
// update bracket of its provider with the data-changed flag set).
void RedrawValueViews(TDeviceManager& Manager);

// ---- Display ----

struct TZeroHints {
  AnsiString More, Less;
};
// "More Zeros"/"Less Zeros" hints: caption + " (" + the first Zeros + 3 (more) or Zeros + 1
// (less; 1 at one place or none) characters of ZerosHint + ")".
TZeroHints ZeroHints(const AnsiString& MoreCaption, const AnsiString& LessCaption, std::int32_t Zeros,
                     const AnsiString& ZerosHint);

struct TImageSizes {
  int List;     // tree, menus, pop-up menu, information list
  int ToolBar;
};
// By the scale factor (1.5 for 150 %); none above 500 %.
std::optional<TImageSizes> ImageSizesForScale(double Scale);
// The tree's item height for list images of that size.
int TreeItemHeight(int ListImageSize);
// The top panel's height: one tool-bar row.
int TopPanelHeight(double Scale);

// ---- Option window ----

// The edit's text on leaving it: a number clamped into [Low, High], or Current when the
// text is not a number.
AnsiString ClampedNumberText(const AnsiString& Text, std::int32_t Low, std::int32_t High, std::int32_t Current);

}  // namespace vt
