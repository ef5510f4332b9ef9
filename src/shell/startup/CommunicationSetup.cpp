// The start-up of the drive link and the device world; see CommunicationSetup.h.
#include "shell/startup/CommunicationSetup.h"

#include <memory>

#include "comm/SharedLinkState.h"
#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkClient.h"
#include "comm/client/TalkInterface.h"
#include "comm/client/TelegramPatterns.h"
#include "comm/ports/SerialPortList.h"
#include "comm/ports/UdpDriver.h"
#include "comm/server/TalkServer.h"
#include "config/ConfigManagers.h"
#include "config/ConfigService.h"
#include "config/SafetyService.h"
#include "controlpanel/CommandTableService.h"
#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/ControlPanelService.h"
#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "curves/ObjectLoaderManager.h"
#include "devices/DeviceManager.h"
#include "devices/objects/DataObjectTypes.h"
#include "devices/services/ModuleService.h"
#include "devices/services/RealTimeClock.h"
#include "devices/services/StatusService.h"
#include "logs/ErrorsService.h"
#include "logs/LogManagers.h"
#include "logs/MessagesService.h"
#include "motorwizard/MotorWizardManager.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "oscilloscope/OscilloscopeService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitManager.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/ParameterManager.h"
#include "platform/Exceptions.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/CommandLine.h"
#include "runtime/settings/SettingsTree.h"
#include "runtime/settings/Translations.h"
#include "shell/ShellLimits.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"
#include "update/LoaderService.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

namespace vt {

// InitVorlixCommander builds the program's shared objects from the bottom up: the talk server with
// its port drivers, the talk client, the device manager with its service classes and feature
// managers, then the motor wizard, the languages and the parameters. Most end up in globals that
// the rest of the program reads, so the order of the calls is the order in which they become
// usable. The command line, ProgramRegistry and ViewConfigRegistry must be loaded before. Unusable
// "Variable" or "Parameter" settings are logged and passed over, while a bad baud rate option
// raises out of the start-up.
TTalkProgramType TalkProgramType = tptLocal;

namespace {

std::unique_ptr<TTalkServer> GTalkServer;
// Owned here and lent out by UnitManager as a plain pointer, which is null until
// RegisterDeviceServices has run. DoneVorlixCommander does not release it.
std::unique_ptr<TUnitManager> GUnitManager;

// Just the first argument counts, in any letter case: "develop" gives true, but as the second
// argument it does nothing. No arguments, or a first one that is no string, give false.
bool StartedAsDeveloper() {
  TSLArray* args = ProgParamArray();
  if (!args || args->GetCount() == 0) return false;
  const auto* first = dynamic_cast<const TSLString*>(args->GetObjAtIndex(0));
  return first && UpperCaseAnsi(WideToAnsi(first->StringValue())) == "DEVELOP";
}

// The settings' dictionary Name, nil when the file has none.
TSLDictionary* SettingsSection(const char* Name) {
  // An entry of that name that is not a dictionary gives nil as well, so callers treat it like a
  // missing section.
  return dynamic_cast<TSLDictionary*>(ProgramRegistry->RegData()->FindObjectAnsi(Name));
}

// The oscilloscope manager starts from the user's default recording settings.
void CreateOsciManager() {
  OsciManager = std::make_unique<TOsciManager>();
  // These settings come from the view configuration, not from ProgramRegistry. Without them
  // Initialize is not called and the manager stays as constructed.
  if (auto* settings =
          dynamic_cast<TSLDictionary*>(ViewConfigRegistry->RegData()->FindObjectAnsi("OscilloscopeSettings")))
    OsciManager->Initialize(settings);
}

void CreateDataObjectRegistries() {
  // No main image list exists yet: the curve views' images start at 0.
  ObjCntManager = std::make_unique<TObjCntManager>(0);
  ObjLoaderManager = std::make_unique<TObjLoaderManager>();
  // Without its catalogue the loader finds no scripts; the program goes on.
  try {
    ObjLoaderManager->Initialize("archive://Archives\\ObjectLoader\\ObjectLoaderManagerInfo.stx");
  } catch (const std::exception& e) {
    LogError(std::string("object loader catalogue not loaded: ") + e.what());
  }
  VxDataTypeList = std::make_unique<TVxDataTypeList>();
  // The list has to exist before a class can be registered in it; TCurve is the one registered
  // here.
  VxDataTypeList->RegisterVxDataTypeClass(VxDataTypeClassOf<TCurve>());
}

// The managers of the feature subsystems, each beside its device service class.
void CreateFeatureManagers() {
  MessagesManager = std::make_unique<TMessagesManager>();
  ErrorsManager = std::make_unique<TErrorsManager>();
  ControlPanelManager = std::make_unique<TControlPanelManager>();
  CommandTableManager = std::make_unique<TCommandTableManager>();
  // Unlike the object loader's catalogue, these two are not guarded: an exception from here leaves
  // InitVorlixCommander.
  CurveManager = CreateCurveManager("archive://Archives\\CurveCreator\\CurveTypes.stx",
                                    "archive://Archives\\CurveCreator\\CurveInfo.stx");
  SafetyManager = std::make_unique<TSafetyManager>();
  ConfigManager = std::make_unique<TConfigManager>();
}

// The variable manager from the settings' "Variable": settings it cannot take leave its
// defaults, and the classes are registered all the same, so that every drive's
// variables can be made.
void CreateVariableWorld() {
  CreateVariableManager();
  try {
    // Only the settings are inside the try, and only Exception is caught; any other exception type
    // passes on to the caller.
    if (const TSLDictionary* settings = SettingsSection("Variable")) VariableManager()->Initialize(settings);
  } catch (const Exception& e) {
    LogWarning(std::string("Variable settings not taken: ") + e.what());
  }
  RegisterVariableClasses(*VariableManager());
}

// The names are lookup keys: TProjectSave, for one, finds its module service as the sibling
// "ModuleService". A name changed here must be changed at its lookups too. The managers are
// created between the registrations, so all of them exist when this returns.
void RegisterDeviceServices(TDeviceManager& Manager) {
  Manager.RegisterServiceClass("ModuleService", DeviceServiceClassOf<TModuleService>());
  Manager.RegisterServiceClass("StatusService", DeviceServiceClassOf<TStatusService>());
  Manager.RegisterServiceClass("TalkService", DeviceServiceClassOf<TBasicTalkService>());
  InitTalkInterfaceServer();
  Manager.RegisterServiceClass("ParameterService", DeviceServiceClassOf<TParameterService>());
  CreateOsciManager();
  CreateDataObjectRegistries();
  Manager.RegisterServiceClass("UnitService", DeviceServiceClassOf<TUnitService>());
  Manager.RegisterServiceClass("VariableService", DeviceServiceClassOf<TVariableService>());
  CreateVariableWorld();
  GUnitManager = std::make_unique<TUnitManager>();
  // The global is set before the catalogue is read, so UnitManager already answers during
  // Initialize. An error in the catalogue is not caught here.
  GUnitManager->Initialize("archive://Archives\\UnitService\\Units.stx");
  CreateFeatureManagers();
  Manager.RegisterServiceClass("MessagesService", DeviceServiceClassOf<TMessagesService>());
  Manager.RegisterServiceClass("ErrorsService", DeviceServiceClassOf<TErrorsService>());
  Manager.RegisterServiceClass("RTCService", DeviceServiceClassOf<TRTCService>());
  Manager.RegisterServiceClass("SafetyService", DeviceServiceClassOf<TSafetyService>());
  Manager.RegisterServiceClass("OsciService", DeviceServiceClassOf<TOsciService>());
  Manager.RegisterServiceClass("CurveService", DeviceServiceClassOf<TCurveService>());
  Manager.RegisterServiceClass("ControlPanelService", DeviceServiceClassOf<TControlPanelService>());
  Manager.RegisterServiceClass("CommandTableService", DeviceServiceClassOf<TCommandTableService>());
  Manager.RegisterServiceClass("LoaderService", DeviceServiceClassOf<TLoaderService>());
  Manager.RegisterServiceClass("ConfigService", DeviceServiceClassOf<TConfigService>());
}

// The same pattern as CreateVariableWorld: the manager is created first because ParameterManager
// returns it, and the classes are registered whether or not the settings were taken.
void CreateParameterWorld() {
  CreateParameterManager();
  try {
    if (const TSLDictionary* settings = SettingsSection("Parameter")) ParameterManager()->Initialize(settings);
  } catch (const Exception& e) {
    // Settings the manager cannot take leave its built-in defaults.
    LogWarning(e.what());
  }
  RegisterParameterClasses(*ParameterManager());
}

}  // namespace

// Three sources in rising order of precedence: the built-in default, the option ZI2BAUD, then
// ZI2BAUD in the "COMMUNICATION" settings. With 9600 as the option and 115200 in the settings the
// result is 115200.
std::uint32_t SerialBaudRate() {
  std::uint32_t baud = DefaultSerialBaudRate;
  if (TSLDictionary* options = ProgParamDict(); options && options->NameExists(u"ZI2BAUD")) {
    const auto* value = dynamic_cast<const TSLString*>(options->FindObject(u"ZI2BAUD"));
    const AnsiString text = value ? WideToAnsi(value->StringValue()) : AnsiString();
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str(), &end, 10);
    // The whole text must be a number: for "9600x" the parse stops at the "x", so *end is not zero
    // and the option is refused. "0" and an option without a string value are refused too, even
    // when the settings would override the option.
    if (text.empty() || *end || number == 0 || number > 0xFFFFFFFFul)
      throw Exception("'" + text + "' is not a valid integer value (option -ZI2BAUD)");
    baud = static_cast<std::uint32_t>(number);
  }
  if (TSLDictionary* comm = SettingsSection("COMMUNICATION"); comm && comm->NameExists(u"ZI2BAUD"))
    baud = CheckedIntWithName<std::uint32_t>(*comm, u"ZI2BAUD");
  return baud;
}

// The serial ports are listed once, at this call, and all get the same baud rate. "ETH" and
// "ETH_v6" are the names that workspace entries carry; those are compared in upper case, so the
// spelling "ETH_V6" there means the same port.
void AddPortDrivers(TTalkServer& Server, std::uint32_t BaudRate) {
  for (const AnsiString& port : ListSerialPortNames(ProgramRegistry.get())) Server.AddSerialPortDriver(port, BaudRate);
  Server.AddPortDriver("ETH", std::make_unique<TETHDriver>());
  Server.AddPortDriver("ETH_v6", std::make_unique<TETHDriver_v6>());
}

void InitVorlixCommander() {
  TalkProgramType = StartedAsDeveloper() ? tptDevelop : tptLocal;
  // Read before anything is created, so a refused option leaves no half-built server behind.
  const std::uint32_t baud = SerialBaudRate();
  GTalkServer = std::make_unique<TTalkServer>();
  AddPortDrivers(*GTalkServer, baud);
  CreateTalkClient();
  // The patterns go into the client itself, so CreateTalkClient has to come first.
  RegisterTelegramPatterns(*TalkClient());
  // Without a "Devices" section the device manager is created with nil settings.
  CreateDeviceManager(SettingsSection("Devices"));
  RegisterDeviceServices(*DeviceManager());
  MotWizardManager = CreateMotWizManager();
  LanguageManager = std::make_unique<TLanguageManager>();
  // The name is in place before InitWithFile reads the language file.
  LanguageManager->ProgramName = ProductInfos().Get("ProgramName");
  LanguageManager->InitWithFile(WorkDir + u"LanguageDef/LanguageDef.csv");
  CreateParameterWorld();
}

// Only the talk server is released here; the client and the managers stay. A second call, or one
// without a start-up before it, does nothing.
void DoneVorlixCommander() { GTalkServer.reset(); }

TUnitManager* UnitManager() { return GUnitManager.get(); }

}  // namespace vt
