// See ParameterTreeFixture.h.
#include "ParameterTreeFixture.h"

#include <algorithm>

#include "parameters/values/ParameterManager.h"
#include "platform/Dialogs.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/Scalars.h"

namespace vt::test {

// Value is read unconditionally, while the other keys are asked for with NameExists first, so a
// record may leave them out. Without Valid the constructor does not set AttrValid, and without
// Float or Toggle these become false.
TValueParameter::TValueParameter(TParameterService* AOwner, const TSLNamedCollection* ARecord)
    : TParameter(AOwner, ARecord), Value(ARecord->GetIntWithName(u"Value")) {
  if (ARecord->NameExists(u"Valid") && ARecord->GetBoolWithName(u"Valid")) SetAttrFlag(AttrValid);
  Float = ARecord->NameExists(u"Float") && ARecord->GetBoolWithName(u"Float");
  Toggle = ARecord->NameExists(u"Toggle") && ARecord->GetBoolWithName(u"Toggle");
  if (ARecord->NameExists(u"SetVFlag"))
    SetVFlag = AOwner->VisibilityController().GetFlag(ARecord->GetStrWithName(u"SetVFlag"));
}

// With Toggle each call flips the flag whatever Value holds. Without it a nonzero Value sets the
// flag, and a zero leaves it as it was instead of clearing it.
void TValueParameter::UpdateSetVFlags() {
  if (!SetVFlag) return;
  if (Toggle)
    SetVFlag->SetValue(!SetVFlag->Value());
  else if (Value != 0)
    SetVFlag->SetValue(true);
}

namespace {

// A nested dictionary may be passed as the get() of a temporary, since that lives until the full
// expression ends, after AddObject has run.
TRef<TSLDictionary> Settings(std::initializer_list<std::pair<const char16_t*, TSLObject*>> Items) {
  auto dict = MakeRef<TSLDictionary>();
  for (const auto& [name, value] : Items) dict->AddObject(name, value);
  return dict;
}

TSLString* SlString(const char16_t* Value) { return new TSLString(false, Value); }

}  // namespace

// The order matters: the service and parameter classes are registered before the device creates
// its services, whose Name setting picks the class. That is how the device's TalkService becomes a
// FixtureTalk.
void ParameterTreeTest::SetUp() {
  RuntimeTest::SetUp();
  Start();
  SetShowMessageHandler([this](const std::u16string& Text) { Shown.push_back(WideToUtf8(Text)); });
  auto profiles = Settings({{u"VorlixOnline", Settings({{u"DeviceType", SlString(u"Online")}}).get()}});
  Devices = Settings({{u"Profiles", profiles.get()}});
  CreateDeviceManager(Devices.get());
  DeviceManager()->RegisterServiceClass("FixtureTalk", DeviceServiceClassOf<TFixtureTalkService>());
  DeviceManager()->RegisterServiceClass("UnitService", DeviceServiceClassOf<TUnitService>());
  DeviceManager()->RegisterServiceClass("ParameterService", DeviceServiceClassOf<TParameterService>());
  CreateParameterManager();
  RegisterParameterClasses(*ParameterManager());
  ParameterManager()->RegisterParameterClass(ParameterClassOf<TValueParameter>(), "Value");

  Device = DeviceManager()->CreateDevice("BOX1", "VorlixOnline");
  Device->CreateService("TalkService", Settings({{u"Name", SlString(u"FixtureTalk")}}).get());
  Units = static_cast<TUnitService*>(
      Device->CreateService("UnitService", Settings({{u"Name", SlString(u"UnitService")}}).get()));
  Service = static_cast<TParameterService*>(Device->CreateService(
      "ParameterService",
      Settings({{u"Name", SlString(u"ParameterService")}, {u"Caption", SlString(u"Parameters")}}).get()));
}

// The managers go before Devices, whose settings the device manager was created on. Protocol,
// CommandSet and UPIDDispMode outlive the fixture, so a test's changes to them would otherwise
// reach the next one.
void ParameterTreeTest::TearDown() {
  FreeDeviceManager();
  FreeParameterManager();
  Devices.reset();
  TFixtureTalkService::Protocol = 0x80;
  TFixtureTalkService::CommandSet = 2;
  ApplicationState().UPIDDispMode = "HEX";
  SetShowMessageHandler(nullptr);
  Stop();
  RuntimeTest::TearDown();
}

// Record("Value", 4096, 2, "Gain", {{"UseVFlag", ""}, {"Value", "7"}}) gives "[R [D:Value /UPID
// 4096 /Level 2 /Caption 'Gain' /Permission 85 /AddrUsage 5 /Value 7] [A 4096 2 'Gain' 85 5 7]]".
std::string ParameterTreeTest::Record(const std::string& Type, int UPID, int Level, const std::string& Caption,
                                      const std::vector<TField>& Fields) {
  std::vector<TField> fields = {{"UPID", std::to_string(UPID)},
                                {"Level", std::to_string(Level)},
                                {"Caption", "'" + Caption + "'"},
                                {"Permission", "85"},
                                {"AddrUsage", "5"},
                                {"UseVFlag", "''"}};
  // A field given replaces the common one of its key; an empty value leaves the key out.
  for (const TField& field : Fields) {
    // The search runs over the merged list, so a replaced field keeps its place and the last of
    // two equal keys wins.
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const TField& f) { return f.first == field.first; });
    if (it != fields.end())
      it->second = field.second;
    else
      fields.push_back(field);
  }
  std::string keys, values;
  for (const auto& [key, value] : fields) {
    // Skipped in both lists, which must stay in step entry by entry.
    if (value.empty()) continue;
    keys += " /" + key + " " + value;
    values += " " + value;
  }
  return "[R [D:" + Type + keys + "] [A" + values + "]]";
}

// Extra goes in verbatim, so it has to be SL text of whole key and value pairs.
std::string ParameterTreeTest::Module(const std::vector<std::string>& Records, const std::string& Extra) {
  std::string text = "[D " + Extra + " /ParameterArray [A";
  for (const std::string& record : Records) text += " " + record;
  return text + "]]";
}

// Unlike LoadBundled this does not check Shown, so a test can load a faulty tree and examine the
// messages.
void ParameterTreeTest::Load(const std::vector<std::string>& Records, const std::string& Extra, const char* Name) {
  Service->LoadTree(Name, Dict(Module(Records, Extra)));
}

}  // namespace vt::test
