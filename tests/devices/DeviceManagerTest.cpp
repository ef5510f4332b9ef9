// Devices and the device manager: profiles, string variables, services by name and from
// the program settings, captions of offline devices, removal from the tree, the sync
// trigger, the relogin flags, device clients, and the errors of every look-up.
#include "devices/DeviceManager.h"

#include <gtest/gtest.h>

#include "DeviceModelTest.h"
#include "TestUtil.h"
#include "runtime/settings/SettingsTree.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

// The tests drive the one global device manager, which the DeviceTest fixture makes before each
// test and frees afterwards. Devices come from the profiles in the fixture's dictionary, services
// from the classes registered there or from paths in the program settings. Within a test the steps
// build on each other: counts, indices, captions and tree nodes depend on the devices created and
// destroyed before them. Failing calls are checked by their message, mostly followed by a check
// that the manager's lists did not change. Changes that reach the tree or a provider's clients are
// seen only after the tasks have been stepped.
class DeviceManagerTest : public DeviceTest {
 protected:
  TDeviceManager* Manager() const { return DeviceManager(); }
  // Built with the fixture object, before SetUp makes the manager. "Name" picks the registered
  // service class; the name a service bears on its device is the first argument of CreateService.
  TRef<TSLDictionary> FixtureSettings = TextDict({{u"Name", u"FixtureService"}, {u"Caption", u"Fixture"}});
};

TEST_F(DeviceManagerTest, DevicesFromProfiles) {
  TDevice* box = Manager()->CreateDevice("BOX1", "vorlixonline");  // any letter case
  TDevice* file = Manager()->CreateDevice("BOX2", "VorlixOffline");
  // The device keeps the spelling the caller gave, not the profile's own "VorlixOnline".
  EXPECT_EQ(box->ProfileName(), "vorlixonline");
  EXPECT_EQ(box->DeviceType(), dtOnline);
  EXPECT_EQ(file->DeviceType(), dtOffline);
  EXPECT_EQ(box->PropertyList().FObjType, "Drive (Online)");
  EXPECT_EQ(file->PropertyList().FObjType, "Offline Drive Configuration");
  EXPECT_EQ(box->Model()->Caption(), "BOX1");
  EXPECT_EQ(box->Model()->Data().As<TDevice>(), box);
  EXPECT_EQ(Manager()->GetDeviceCount(), 2);
  // Indices start at 0 and follow the order of creation, so the second device is at 1.
  EXPECT_EQ(Manager()->GetDeviceAtIndex(1), file);
  EXPECT_EQ(Manager()->GetDevice("box2"), file);
  EXPECT_TRUE(Manager()->GetDeviceOnlineExists());

  // Names clash without regard to letter case: "Box1" meets "BOX1". The message quotes the name as
  // it was asked for.
  EXPECT_THROW_MSG(Manager()->CreateDevice("Box1", "VorlixOffline"),
                   "TDeviceManager.CreateDevice: device with name 'Box1' already exists");
  EXPECT_THROW_MSG(Manager()->CreateDevice("BOX3", "Nowhere"),
                   "TDeviceManager.CreateDevice: profile with name 'Nowhere' doesn't exist");
  EXPECT_THROW_MSG(Manager()->GetDevice("BOX3"), "TDeviceManager.GetDevice: device with name 'BOX3' not found");
  // With two devices the valid indices are 0 and 1; -1 and 2 are the nearest ones outside.
  EXPECT_THROW_MSG(Manager()->GetDeviceAtIndex(-1), "TDeviceManager.GetDeviceAtIndex: index out of bounds");
  EXPECT_THROW_MSG(Manager()->GetDeviceAtIndex(2), "TDeviceManager.GetDeviceAtIndex: index out of bounds");
  // A local manager beside the global one. Its settings have no "Profiles" entry at all, which is
  // reported differently from a profile name that isn't found.
  TDeviceManager bare(TextDict({}).get());
  EXPECT_THROW_MSG(bare.CreateDevice("BOX1", "VorlixOnline"),
                   "TDeviceManager.CreateDevice: no device profiles defined in registry");
  EXPECT_THROW_MSG(CreateDeviceManager(Devices.get()), "CreateDeviceManager: device manager already exists");
  EXPECT_EQ(Manager()->GetDevice("BOX1"), box);  // the one in place stays

  Manager()->DestroyDevice(box);
  EXPECT_EQ(Manager()->GetDeviceCount(), 1);
  EXPECT_FALSE(Manager()->DeviceExists("BOX1"));
  // The device that is left is the offline one, so the answer changes with the removal.
  EXPECT_FALSE(Manager()->GetDeviceOnlineExists());
  EXPECT_TRUE(Manager()->UpdateRequest);
  Manager()->DestroyDevice(box);  // no longer listed: nothing happens
}

TEST_F(DeviceManagerTest, StringVariables) {
  TDevice* box = Manager()->CreateDevice("BOX1", "VorlixOnline");
  EXPECT_EQ(box->GetStrVar(u"LoginData"), u"03040240");  // from the profile
  EXPECT_EQ(box->GetStrVar(u"logindata"), u"03040240");  // any letter case
  EXPECT_EQ(box->GetStrVar(u"DeviceName"), u"BOX1");
  EXPECT_EQ(box->GetStrVar(u"DeviceType"), u"Online");
  EXPECT_EQ(box->GetStrVar(u"devicetype"), u"");  // the computed names are exact
  // A variable nobody has set reads as an empty text and raises no error.
  EXPECT_EQ(box->GetStrVar(u"PortName"), u"");
  box->SetStrVar(u"PortName", u"COM3");
  // Writing ignores letter case too: this replaces the value of "PortName" and adds no second
  // variable.
  box->SetStrVar(u"PORTNAME", u"ETH");
  EXPECT_EQ(box->GetStrVar(u"PortName"), u"ETH");
  // A variable of that name wins over the computed value.
  box->SetStrVar(u"DeviceType", u"Special");
  EXPECT_EQ(box->GetStrVar(u"DeviceType"), u"Special");
  // The variable hides only the text; the type taken from the profile stays as it was.
  EXPECT_EQ(box->DeviceType(), dtOnline);
  // The tree node answers with the device's variables.
  EXPECT_EQ(box->Model()->GetStrVar("PortName"), "ETH");
}

TEST_F(DeviceManagerTest, ServicesByName) {
  // SetUp has registered "FixtureService", and the look-up ignores letter case, so this spelling
  // counts as a duplicate.
  EXPECT_THROW_MSG(Manager()->RegisterServiceClass("fixtureservice", DeviceServiceClassOf<TFixtureService>()),
                   "TDeviceManager.RegisterDeviceService: service with name 'fixtureservice' already registered");
  EXPECT_THROW_MSG(Manager()->GetServiceClass("StatusService"),
                   "TDeviceManager.GetServiceClass: a service with name 'StatusService' ist not registered");

  TDevice* box = Manager()->CreateDevice("BOX1", "VorlixOnline");
  // The cast holds because the settings' "Name" leads to the class registered for TFixtureService.
  auto* service = static_cast<TFixtureService*>(box->CreateService("Fixture", FixtureSettings.get()));
  EXPECT_EQ(service->ServiceName(), "Fixture");
  // CreateService has called Initialize once by the time it returns.
  EXPECT_EQ(service->Initialized, 1);
  EXPECT_EQ(service->Device(), box);
  // TFixtureService itself answers only "Color"; this value is that of the device it belongs to.
  EXPECT_EQ(service->GetStrVar("DeviceName"), "BOX1");
  EXPECT_EQ(box->GetService("FIXTURE"), service);
  EXPECT_EQ(Manager()->GetService("box1", "fixture"), service);
  EXPECT_TRUE(Manager()->ServiceExists("BOX1", "Fixture"));
  // An unknown device is simply a "no" here, while GetService below throws for the same name.
  EXPECT_FALSE(Manager()->ServiceExists("BOX9", "Fixture"));
  EXPECT_EQ(box->GetServiceCount(), 1);
  EXPECT_EQ(box->GetServiceWithIndex(0), service);

  EXPECT_THROW_MSG(box->CreateService("fixture", FixtureSettings.get()),
                   "TDevice.CreateService: device 'BOX1' has already a service with name 'fixture'");
  EXPECT_THROW_MSG(box->CreateService("Status", TextDict({{u"Name", u"StatusService"}}).get()),
                   "TDeviceManager.GetServiceClass: a service with name 'StatusService' ist not registered");
  // Neither failed creation, the duplicate name nor the unknown class, left an entry behind.
  EXPECT_EQ(box->GetServiceCount(), 1);
  EXPECT_THROW_MSG(box->GetService("TalkService"), "TDevice.GetService: service with name 'TalkService' not found");
  EXPECT_THROW_MSG(Manager()->GetService("BOX9", "Fixture"),
                   "TDeviceManager.GetDevice: device with name 'BOX9' not found");
}

// The profile's "Services" name settings in the program settings; a duplicate name or a
// path that leads nowhere is logged and left out.
TEST_F(DeviceManagerTest, ServicesFromTheProgramSettings) {
  ProgramRegistry = std::make_unique<TProgramRegistry>();
  ProgramRegistry->AddObject("Devices\\Services\\Fixture", FixtureSettings.get());
  auto services = MakeRef<TSLArray>();
  // Three entries, of which one can become a service: the second path leads nowhere, and the third
  // repeats the first name in other letters. Hence one service and two logged errors below.
  for (auto [name, path] : {std::pair{u"Fixture", u"Devices\\Services\\Fixture"},
                            std::pair{u"Other", u"Devices\\Services\\Missing"},
                            std::pair{u"FIXTURE", u"Devices\\Services\\Fixture"}})
    services->AddObject(TextDict({{u"Name", name}, {u"Profile", path}}).get());
  auto profile = TextDict({{u"DeviceType", u"Online"}});
  profile->AddObject(u"Services", services.get());
  // The profile is added after the manager was made, and CreateDevice still finds it: the manager
  // works on this dictionary, so tests can extend it at any time before the device is created.
  CheckedCast<TSLDictionary>(Devices->GetObjWithName(u"Profiles"))->AddObject(u"Full", profile.get());

  TDevice* box = Manager()->CreateDevice("BOX1", "Full");
  EXPECT_EQ(box->GetServiceCount(), 0);  // made only on request
  box->CreateServices();
  ASSERT_EQ(box->GetServiceCount(), 1);
  EXPECT_EQ(box->GetServiceWithIndex(0)->Caption(), "Fixture");
  const auto lines = LogLines();
  EXPECT_NE(
      std::find_if(lines.begin(), lines.end(),
                   [](const std::string& l) { return l.find("already a service with name 'FIXTURE'") != l.npos; }),
      lines.end());
  // One line for the missing path and one for the duplicate. Only lines that begin with the mark
  // count, and an error of any other origin would make the number wrong.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("***ERROR") == 0; }), 2);

  // A list of services that is something else names the profile's key: the device would
  // otherwise start with no service at all.
  auto wrong = TextDict({{u"DeviceType", u"Online"}});
  // A number stands where the array of services is expected.
  wrong->AddObject(u"Services", MakeRef<TSLLongint>(3).get());
  CheckedCast<TSLDictionary>(Devices->GetObjWithName(u"Profiles"))->AddObject(u"Wrong", wrong.get());
  // The error comes from CreateServices, not from CreateDevice: a profile's services aren't looked
  // at until they are asked for.
  EXPECT_THROW_MSG(Manager()->CreateDevice("BOX2", "Wrong")->CreateServices(),
                   "TDevice.CreateServices: the value of Devices\\Profiles\\Wrong\\Services in the program settings "
                   "has the wrong type (an array is due)");
  // DeviceTest::TearDown does not reset this global, so the test drops the settings it put there.
  ProgramRegistry.reset();
}

// Offline devices of one caption are told apart by "(1)", in list order.
TEST_F(DeviceManagerTest, OfflineCaptions) {
  TDevice* a = Manager()->CreateDevice("A", "VorlixOffline");
  TDevice* online = Manager()->CreateDevice("B", "VorlixOnline");
  TDevice* c = Manager()->CreateDevice("C", "VorlixOffline");
  TDevice* d = Manager()->CreateDevice("D", "VorlixOffline");
  Manager()->SetDeviceCaption("B", "Drive");
  Manager()->SetDeviceCaption("A", "Drive");  // the online one does not count
  EXPECT_EQ(a->Caption(), "Drive");
  Manager()->SetDeviceCaption("C", "Drive");
  EXPECT_EQ(c->Caption(), "Drive(1)");
  // "Drive" is A's caption, so it becomes "Drive(1)"; that is C's, so it becomes "Drive(1)(1)".
  // The suffix is added to the whole text and no number is counted up.
  Manager()->SetDeviceCaption("D", "Drive");  // after A and C
  EXPECT_EQ(d->Caption(), "Drive(1)(1)");
  Manager()->SetDeviceCaption("A", "Drive");  // none of the others is "Drive" now
  EXPECT_EQ(a->Caption(), "Drive");
  // "Drive(1)" meets C and grows to "Drive(1)(1)", which meets D and grows once more.
  Manager()->SetDeviceCaption("A", "Drive(1)");  // C's, then D's caption: in list order
  EXPECT_EQ(a->Caption(), "Drive(1)(1)(1)");
  EXPECT_EQ(online->Caption(), "Drive");
  // The tree caption of an offline device is put together from its caption and the variable
  // "UserName", so the user has to be set before the caption changes.
  d->SetStrVar(u"UserName", u"SERVICE");
  Manager()->SetDeviceCaption("D", "Axis");
  EXPECT_EQ(d->Model()->Caption(), "Axis offline (SERVICE)");
  EXPECT_THROW_MSG(Manager()->SetDeviceCaption("E", "x"),
                   "TDeviceManager.ChangeDeviceName: device with name 'E' not found");
}

// A device's node hangs below the root or below a module group node, which goes with
// its last device.
TEST_F(DeviceManagerTest, DestroyRemovesTreeNodes) {
  TModelManager& model = Manager()->ModelManager();
  TModelItem* root = model.Root();
  EXPECT_EQ(root->Caption(), "Project");
  EXPECT_EQ(root->ImageIndex(), 13);
  TDevice* top = Manager()->CreateDevice("TOP", "VorlixOnline");
  TDevice* a = Manager()->CreateDevice("A", "VorlixOnline");
  TDevice* b = Manager()->CreateDevice("B", "VorlixOnline");
  // The group node is obtained through one of its devices; the test then hangs every node into the
  // tree by hand. TOP sits directly below the root, A and B below the group.
  TModelItem* group = a->ModulItem();
  group->ModulCode = 2;
  root->AddChild(top->Model());
  root->AddChild(group);
  group->AddChild(a->Model());
  group->AddChild(b->Model());

  Manager()->DestroyDevice(top);
  EXPECT_EQ(root->GetChildCount(), 1);
  // A still hangs below the group, so the group node stays in the tree.
  Manager()->DestroyDevice(b);
  EXPECT_EQ(group->GetChildCount(), 1);
  EXPECT_EQ(group->ImageIndex(), 186);  // one device left
  // Moves A's node to the group node of another device. The old group is now empty but stays below
  // the root: taking a child out by hand does not remove the parent.
  group->RemoveChild(a->Model());
  TDevice* c = Manager()->CreateDevice("C", "VorlixOnline");
  TModelItem* other = c->ModulItem();
  root->AddChild(other);
  other->AddChild(a->Model());
  // The node that goes is the one A hangs below at this moment, not the one its own ModulItem
  // gave. The root had two children, and the child left is the first group, emptied by hand.
  Manager()->DestroyDevice(a);
  EXPECT_EQ(other->Parent(), nullptr);  // emptied: gone from the root
  EXPECT_EQ(root->GetChildCount(), 1);
  Steps(4);  // the tree is updated and the released nodes freed
}

TEST_F(DeviceManagerTest, ProviderHearsOfChanges) {
  TServiceClient client;
  int updates = 0;
  client.OnUpdate = [&](TServiceClient*) { ++updates; };
  client.Connect(&Manager()->DevManProvider());
  TDevice* box = Manager()->CreateDevice("BOX1", "VorlixOnline");
  Manager()->SetDeviceCaption("BOX1", "Drive");
  // Creation and caption change both happen before the first step and arrive as one update. The
  // count must be seen at exactly 1; if it jumped from 0 to 2 between two looks, the wait would
  // fail.
  EXPECT_TRUE(StepUntil([&] { return updates == 1; }));
  Manager()->DestroyDevice(box);
  EXPECT_TRUE(StepUntil([&] { return updates == 2; }));
  // The callback refers to a local counter while the manager lives until TearDown, so the
  // connection ends before the counter goes out of scope.
  client.Disconnect();
}

TEST_F(DeviceManagerTest, SyncTriggerAndReloginFlags) {
  // The high part comes first, the low part second.
  Manager()->SetGlobalSyncTrig(0, 5);
  Manager()->SetGlobalSyncTrig(0, 7);  // one is set: ignored
  EXPECT_EQ(Manager()->GlobalSyncTrigTimeLow(), 5u);
  // Zero in both parts clears the trigger. Without this the next call would be ignored like the
  // one with 7 above, and the low part would still read 5.
  Manager()->SetGlobalSyncTrig(0, 0);
  Manager()->SetGlobalSyncTrig(3, 7);
  EXPECT_EQ(Manager()->GlobalSyncTrigTimeLow(), 7u);
  EXPECT_EQ(Manager()->GlobalSyncTrigTimeHigh(), 3u);

  TDevice* box = Manager()->CreateDevice("BOX1", "VorlixOnline");
  // Both fields start with values the removal has to change, so that untouched fields would be
  // noticed.
  Manager()->FReloginFlag = true;
  Manager()->FDestroyedFlagCounter = 9;
  Manager()->DestroyDevice(box);
  EXPECT_TRUE(Manager()->FDestroyedFlag);
  EXPECT_EQ(Manager()->FDestroyedFlagCounter, 0);
  EXPECT_FALSE(Manager()->FReloginFlag);
  // The removal has cleared the flag; it is set again to show that creating a device clears it as
  // well.
  Manager()->FReloginFlag = true;
  Manager()->CreateDevice("BOX1", "VorlixOnline");
  EXPECT_FALSE(Manager()->FReloginFlag);
}

TEST_F(DeviceManagerTest, DeviceClients) {
  TDevice* box = Manager()->CreateDevice("BOX1", "VorlixOnline");
  // The caller owns the client object, while the device keeps track of it until it is released.
  std::unique_ptr<TDeviceClient> client = box->GetDeviceClient();
  std::unique_ptr<TDeviceClient> kept = box->GetDeviceClient();
  EXPECT_EQ(client->Device(), box);
  // Release only cuts the tie to the device and raises its release request; the object lives on in
  // the test's pointer.
  client->Release();
  EXPECT_TRUE(box->ClientReleaseRequest());
  EXPECT_EQ(client->Device(), nullptr);
  client->Release();  // unbound: nothing
  // The released client no longer belongs to the device, so even a release request from it is
  // refused.
  EXPECT_THROW_MSG(box->ClientRequest(client.get(), crRelease),
                   "TDevice.ClientRequest: sender isn't client of this device");
  Manager()->DestroyDevice(box);
  EXPECT_EQ(kept->Device(), nullptr);  // let go with the device
  // The client outlives its device and is freed unbound.
  kept.reset();
}

}  // namespace
