// The device service base: caption, status and its callback, string variables, clients,
// permissions and the property list.
#include "devices/DeviceService.h"

#include <gtest/gtest.h>

#include <vector>

#include "DeviceModelTest.h"
#include "RefCountedTest.h"
#include "TestUtil.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

using DeviceService = RefCountedTest;

// Tests the service base through TFixtureService, built directly with no owning device, so neither
// a manager nor registered classes are needed. Settings go in through the constructor; status
// changes, variables, properties and client notices are then read back from the service. The first
// test sets every status of its table in turn, and the callback stays connected throughout.
TEST_F(DeviceService, CaptionStatusAndVariables) {
  const auto settings = TextDict({{u"Name", u"Fixture"}, {u"Caption", u"Fixture Caption"}});
  TFixtureService service(nullptr, settings.get());
  EXPECT_EQ(service.Caption(), "Fixture Caption");
  EXPECT_EQ(service.ServiceStatus(), dsStopped);

  std::vector<TDeviceServiceStatus> changes;
  service.FOnServiceStatusChange = [&](TDeviceService* Sender, TDeviceServiceStatus Status) {
    EXPECT_EQ(Sender, &service);
    changes.push_back(Status);
  };
  const struct {
    TDeviceServiceStatus status;
    const char* text;
  } cases[] = {{dsStopped, "Stopped"}, {dsStarting, "Starting"}, {dsStarted, "Started"}, {dsStopping, "Stopping"},
               {dsError, "Error"},     {dsDisabled, "Unknown"},  {dsRelogin, "Unknown"}};
  for (const auto& c : cases) {
    service.SetServiceStatus(c.status);
    EXPECT_EQ(service.GetStrVar("ServiceStatus"), c.text);
  }
  // One call for each status set, the first included, although the service was already stopped:
  // setting the same status again is reported too.
  EXPECT_EQ(changes.size(), std::size(cases));

  // The name is given after construction; the service's own variables come first.
  EXPECT_EQ(service.NameInConstructor, "");
  // The constructor saw an empty name, so a service must not rely on its name there.
  service.FName = "Fixture";
  EXPECT_EQ(service.GetStrVar("ServiceName"), "Fixture");
  EXPECT_EQ(service.GetStrVar("Color"), "blue");
  EXPECT_EQ(service.GetStrVar("servicename"), "");  // the computed names are exact
}

TEST_F(DeviceService, PropertyListShowsCaptionAndHelpTexts) {
  auto settings = TextDict({{u"Name", u"Fixture"}, {u"Caption", u"Scope"}});
  settings->AddObject(
      u"HelpTextDict",
      TextDict({{u"English", u"Records<br>signals"}, {u"German", u""}, {u"French", u"Enregistre"}}).get());
  TFixtureService service(nullptr, settings.get());
  TPropertyList& list = service.PropertyList();
  EXPECT_EQ(list.FObjType, "Service");
  EXPECT_EQ(list.GetItemWithName("Name")->GetValue(&service), "Scope");
  EXPECT_TRUE(list.GetItemWithName("Name")->GetReadOnly());
  // Three languages minus the empty one. Those left move up, so French has index 1.
  ASSERT_EQ(list.GetNoOfInfoStr(), 2);  // the empty German text is left out
  EXPECT_EQ(list.GetLanguageWithIndex(1), "French");
  // The mark for a line break in the settings text becomes a carriage return.
  EXPECT_EQ(list.GetInfoStr("English"), "Records\rsignals");

  // Without a "Caption" the caption and the property are empty, with no error.
  TFixtureService bare(nullptr, TextDict({{u"Name", u"Fixture"}}).get());
  EXPECT_EQ(bare.Caption(), "");
  EXPECT_EQ(bare.PropertyList().GetItemWithName("Name")->GetValue(&bare), "");
}

TEST_F(DeviceService, ClientsAreToldAndReleased) {
  auto service = std::make_unique<TFixtureService>(nullptr, TextDict({{u"Name", u"Fixture"}}).get());
  std::vector<int> told;
  // Plain pointers, as the service owns its clients.
  TDeviceServiceClient* clients[3];
  for (int i = 0; i < 3; ++i) {
    clients[i] = service->CreateServiceClient();
    EXPECT_EQ(clients[i]->Service(), service.get());
    // The index is captured by value, so each client reports its own number after the loop.
    clients[i]->OnNotify = [&, i](TDeviceService* Service) {
      EXPECT_EQ(Service, service.get());
      told.push_back(i);
    };
  }
  service->NotifyClients();
  EXPECT_EQ(told, (std::vector<int>{0, 1, 2}));
  clients[1]->Release();
  EXPECT_EQ(service->GetClientCount(), 2);
  service->NotifyClients();
  // The second round adds only 0 and 2: the released client is skipped and the order of the others
  // is kept.
  EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 0, 2}));
  // The service frees the rest (AddressSanitizer sees a leak or a second free).
  service.reset();
}

}  // namespace
