// See DeviceModelTest.h.
#include "DeviceModelTest.h"

#include "runtime/settings/ApplicationState.h"
#include "sl/values/Scalars.h"

using namespace vt;

// Builds settings in memory, scripts how services start, stop and go offline, and sets up the
// manager they run under. A scripted service either sets its status within the call or stores a
// pending one and wakes its own task, which sets it on a later step. Every call lands in one
// journal shared by all services, so tests can check the order across them. The fixture's helpers
// start an operation and step the tasks until its completion callback has been counted.
TRef<TSLDictionary> TextDict(std::initializer_list<std::pair<const char16_t*, const char16_t*>> Items) {
  auto dict = MakeRef<TSLDictionary>();
  for (const auto& [name, text] : Items) dict->AddObject(name, new TSLString(false, text));
  return dict;
}

// ---- TScriptedService ----

std::vector<std::string>& TScriptedService::Calls() {
  // Lives until the program ends, so SetUp has to empty it for each test.
  static std::vector<std::string> calls;
  return calls;
}

TScriptedService::TScriptedService(TDevice* AOwner, TSLDictionary* AProfDict) : TDeviceService(AOwner, AProfDict) {
  FTask = std::make_unique<TMxTask>("ScriptedService");
  FTask->OnExecute = [this](TMxTask* Sender) {
    if (FPending) {
      // The status is taken out and the pending one cleared first, so each request is applied
      // once.
      const TDeviceServiceStatus status = *FPending;
      FPending.reset();
      SetServiceStatus(status);
    }
    // Lowered before the wait; a signal still raised would end the wait at once.
    FSignal.SetReady(false);
    Sender->WaitFor(&FSignal, MxNoTimeout);
  };
  // On its first run nothing is pending and the task goes straight to waiting, until Later wakes
  // it.
  FTask->Start();
}

TScriptedService::~TScriptedService() = default;

std::string TScriptedService::Setting(const char16_t* Key) const {
  // A key left out of the settings counts as "Now".
  return FProfDict->NameExists(Key) ? WideToAnsi(FProfDict->GetStrWithName(Key)) : "Now";
}

void TScriptedService::Later(TDeviceServiceStatus AStatus) {
  // Stored before the signal is raised, so the woken task finds it.
  FPending = AStatus;
  FSignal.SetReady(true);
}

void TScriptedService::StartUp(bool& Wait) {
  Journal("start");
  ++StartCalls;
  const std::string how = Setting(u"Start");
  // Thrown before any status is set: the call is in the journal and counted, but the status is
  // unchanged.
  if (how == "Raise") throw Exception("refuses to start");
  if (how == "Disabled") return SetServiceStatus(dsDisabled);
  if (how == "Never") return SetServiceStatus(dsStarting);
  // The number follows the six letters of "Passes". With "Passes2" calls 1 and 2 leave the service
  // starting, and call 3 starts it, as 3 > 2.
  if (how.rfind("Passes", 0) == 0)
    return SetServiceStatus(StartCalls > std::stoi(how.substr(6)) ? dsStarted : dsStarting);
  if (how == "Wait" || how == "WaitError") {
    SetServiceStatus(dsStarting);
    Wait = true;
    return Later(how == "Wait" ? dsStarted : dsError);
  }
  SetServiceStatus(dsStarted);
}

void TScriptedService::ShutDown(bool& Wait) {
  Journal("stop");
  const std::string how = Setting(u"Stop");
  if (how == "Raise") throw Exception("refuses to stop");
  if (how == "Wait") {
    SetServiceStatus(dsStopping);
    Wait = true;
    return Later(dsStopped);
  }
  SetServiceStatus(dsStopped);
}

// Like the talk service: once offline, a second call (after the status change that
// ended the wait) returns at once.
void TScriptedService::ChangeToOffline(bool& Wait) {
  Journal("offline");
  // The flag is touched only when the setting is "Wait". The first call finds it false, sets it
  // and goes on to wait; the second finds it true and leaves Wait as it was.
  if (Setting(u"Offline") != "Wait" || std::exchange(FOffline, true)) return;
  Wait = true;
  Later(dsStarted);
}

std::uint32_t TScriptedService::CloseSerialPort(std::uint32_t ABaudRate) {
  Journal("close at " + std::to_string(ABaudRate));
  // Hands back the rate used so far and keeps the new one: closing at 9600 first returns 115200.
  return std::exchange(Baudrate, ABaudRate);
}

// ---- DeviceTest ----

void DeviceTest::SetUp() {
  RuntimeTest::SetUp();
  TScriptedService::Calls().clear();
  auto profiles = MakeRef<TSLDictionary>();
  auto online = TextDict({{u"DeviceType", u"Online"}});
  online->AddObject(u"DevVars", TextDict({{u"LoginData", u"03040240"}, {u"PortType", u"RS"}}).get());
  profiles->AddObject(u"VorlixOnline", online.get());
  profiles->AddObject(u"VorlixOffline", TextDict({{u"DeviceType", u"Offline"}}).get());
  Devices = MakeRef<TSLDictionary>();
  Devices->AddObject(u"Profiles", profiles.get());
  CreateDeviceManager(Devices.get());
  DeviceManager()->RegisterServiceClass("FixtureService", DeviceServiceClassOf<TFixtureService>());
  DeviceManager()->RegisterServiceClass("ScriptedService", DeviceServiceClassOf<TScriptedService>());
}

void DeviceTest::TearDown() {
  // The manager goes before the settings it was made from and before the runtime's globals, the
  // reverse of SetUp.
  FreeDeviceManager();
  Devices.reset();
  // This state is global and outlives the test, so what a test changed is put back here.
  TApplicationState& state = ApplicationState();
  state.MultiReadActive = true;
  state.ImportSuccessFlag = false;
  state.OnUpdateInfoWindows = nullptr;
  state.OnConfigLoadFinished = nullptr;
  for (const AnsiString& port : state.LostList.Items()) state.LostList.Remove(port);
  RuntimeTest::TearDown();
}

TDevice* DeviceTest::NewDevice(const std::vector<TServiceSpec>& Services, const char* Profile) {
  // Counts from 1, so the names are BOX1, BOX2 and so on; a test that also names devices itself
  // must keep clear of these.
  TDevice* device = DeviceManager()->CreateDevice("BOX" + std::to_string(++FDevices), Profile);
  for (const TServiceSpec& spec : Services) {
    // The converted text is a temporary that lasts to the end of this statement, long enough for
    // TextDict to read it.
    auto settings = TextDict({{u"Name", u"ScriptedService"}, {u"Caption", AnsiToWide(spec.Name).c_str()}});
    settings->AddObject(u"Start", new TSLString(false, AnsiToWide(spec.Start)));
    settings->AddObject(u"Stop", new TSLString(false, AnsiToWide(spec.Stop)));
    settings->AddObject(u"Offline", new TSLString(false, AnsiToWide(spec.Offline)));
    device->CreateService(spec.Name, settings.get());
  }
  return device;
}

TScriptedService* DeviceTest::Scripted(TDevice* Device, const char* Name) const {
  // Null if the service is of another class.
  return dynamic_cast<TScriptedService*>(Device->GetService(Name));
}

void DeviceTest::StartAndWait(TDevice* Device) {
  // Compared with the count before the call, so the helper can be used repeatedly and also notices
  // a callback made within the call itself.
  const int before = Responses;
  Device->StartUpServices([this](TDevice*) { ++Responses; });
  EXPECT_TRUE(StepUntil([&] { return Responses > before; })) << "no end of the start";
}

void DeviceTest::StopAndWait(TDevice* Device) {
  const int before = Responses;
  Device->ShutDownServices([this](TDevice*) { ++Responses; });
  EXPECT_TRUE(StepUntil([&] { return Responses > before; })) << "no end of the stop";
}

void DeviceTest::OfflineAndWait(TDevice* Device, bool SendLogout) {
  const int before = Responses;
  Device->ChangeToOffline([this](TDevice*) { ++Responses; }, SendLogout);
  EXPECT_TRUE(StepUntil([&] { return Responses > before; })) << "no end of the change to offline";
}
