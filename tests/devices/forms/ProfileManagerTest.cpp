// The profile service on a device of scripted siblings: its node as its settings ask,
// its start after the module service, and profiles added through the profile manager
// view in a stand-in commander window (offscreen) and the real "New Profile" dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "DeviceModelTest.h"
#include "EventLoopRun.h"
#include "Screenshots.h"
#include "ViewHostWindow.h"
#include "devices/Device.h"
#include "devices/DeviceLimits.h"
#include "devices/forms/ProfileForms.h"
#include "devices/services/ProfileService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

class ProfileManager : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    TestApp();
    DeviceManager()->RegisterServiceClass("ProfileService", DeviceServiceClassOf<TProfileService>());
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToAnsi(Text)); });
    InstallNewProfileDialog();
  }
  void TearDown() override {
    Host.reset();
    SetNewProfileHandler(nullptr);
    SetShowMessageHandler(nullptr);
    DeviceTest::TearDown();
  }

  // A device with a module service (unless WithModule is false) and a profile service
  // of the settings; Visible absent unless given.
  TProfileService* NewService(std::optional<bool> Visible, bool WithModule = true) {
    Device = WithModule ? NewDevice({{"ModuleService"}}) : NewDevice({});
    auto settings = TextDict({{u"Name", u"ProfileService"}, {u"Caption", u"Profiles"}});
    if (Visible) settings->AddObject(u"Visible", new TSLBoolean(false, *Visible));
    return static_cast<TProfileService*>(Device->CreateService("ProfileService", settings.get()));
  }

  // The service's node shown in the host with the profile manager view.
  TProfileManagerMainForm* ShowView(TProfileService* Service) {
    {
      TModelUpdate bracket(&DeviceManager()->ModelManager());
      Device->SetCaption("Drive");
      Device->Model()->SetCaption(Device->GetModelCaption());
      DeviceManager()->ModelManager().Root()->AddChild(Device->Model());
    }
    Service->Model()->View = &Factory;
    Host = std::make_unique<TViewHostWindow>(&DeviceManager()->ModelManager());
    // Not shown: a modal dialog's events would paint it, and Qt paints the list views'
    // scroll bars on its own pool threads, whose locks ThreadSanitizer cannot see.
    Host->resize(640, 360);
    EXPECT_TRUE(StepUntil([] { return !DeviceManager()->ModelManager().Modifying(); }));
    Host->Select(DevicePath() + "\\Profiles");
    EXPECT_NE(Host->CurrentView, nullptr);
    return static_cast<TProfileManagerMainForm*>(Host->FormList.at(0).get());
  }

  AnsiString DevicePath() const { return "Project:\\\\" + Device->GetModelCaption(); }

  // Clicks the tool bar's "Add new Profile"; the dialog, once shown, records its fields
  // and is closed with Button. Steps until the provider has answered.
  void AddThroughTheDialog(TProfileManagerMainForm* Form, TProfileService* Service, const char* Button) {
    Dialog.clear();
    QTimer::singleShot(0, [this, Button] {
      auto* form = dynamic_cast<TProfileTypeSelectForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      Dialog = {form->windowTitle().toStdString(), form->NameEdit->text().toStdString(),
                form->XAxisBox->currentText().toStdString(), form->YAxisBox->currentText().toStdString()};
      KeepScreenshot(form, "new_profile_dialog");
      form->findChild<QPushButton*>(Button)->click();
    });
    Form->AddNewProfile->trigger();
    ASSERT_TRUE(StepUntil([&] { return !Dialog.empty() && Service->Provider().Status() == psIdle; }));
    Steps(6);
  }
  static std::vector<std::string> Rows(const TProfileManagerMainForm* Form) {
    std::vector<std::string> rows;
    for (int i = 0; i < Form->ListView->topLevelItemCount(); ++i)
      rows.push_back((Form->ListView->topLevelItem(i)->text(0) + "|" + Form->ListView->topLevelItem(i)->text(1))
                         .toStdString());
    return rows;
  }

  TDevice* Device = nullptr;
  TProfileManagerFormFactory Factory;
  std::unique_ptr<TViewHostWindow> Host;
  std::vector<std::string> Messages;
  std::vector<std::string> Dialog;
};

TEST_F(ProfileManager, TheNodeIsShownOnlyWhenTheSettingsSaySo) {
  const struct {
    std::optional<bool> Visible;
    bool Shown;
  } cases[] = {{std::nullopt, false}, {false, false}, {true, true}};
  for (const auto& c : cases) {
    TProfileService* service = NewService(c.Visible);
    EXPECT_EQ(service->Model()->Parent(), Device->Model());
    EXPECT_EQ(service->Model()->Caption(), "Profiles");
    EXPECT_EQ(service->Model()->ImageIndex(), ProfileServiceImage);
    EXPECT_EQ(service->Model()->GetVisible(), c.Shown) << c.Visible.value_or(false);
  }
}

TEST_F(ProfileManager, StartsAfterTheModuleServiceAndFailsWithoutOne) {
  TProfileService* service = NewService(true);
  StartAndWait(Device);
  EXPECT_EQ(service->ServiceStatus(), dsStarted);
  StopAndWait(Device);
  EXPECT_EQ(service->ServiceStatus(), dsStopped);
  EXPECT_EQ(service->Model()->Parent(), nullptr);

  TProfileService* lone = NewService(true, false);
  bool wait = false;
  lone->StartUp(wait);
  EXPECT_EQ(lone->ServiceStatus(), dsError);
  EXPECT_TRUE(Logged("couldn't start data service: module service does not exist"));
}

TEST_F(ProfileManager, CancelAddsNothingAndOkAddsANamedProfile) {
  TProfileService* service = NewService(true);
  TProfileManagerMainForm* form = ShowView(service);
  EXPECT_EQ(form->AddNewProfile->toolTip(), "Add new Profile");
  EXPECT_EQ(form->ListView->headerItem()->text(5), "Length");

  AddThroughTheDialog(form, service, "CancelBtn");
  EXPECT_EQ(Dialog, (std::vector<std::string>{"New Profile", "NewProfile", "Time", "Position"}));
  EXPECT_EQ(service->GetNumberOfProfiles(), 0);
  EXPECT_EQ(service->GetProfileAtIndex(0), nullptr);
  EXPECT_TRUE(Rows(form).empty());

  AddThroughTheDialog(form, service, "OKBtn");
  AddThroughTheDialog(form, service, "OKBtn");
  ASSERT_EQ(service->GetNumberOfProfiles(), 2);
  EXPECT_EQ(service->GetProfileAtIndex(2), nullptr);
  EXPECT_EQ(service->GetProfileAtIndex(-1), nullptr);
  EXPECT_EQ(Rows(form), (std::vector<std::string>{"NewProfile|1", "NewProfile|2"}));
  TProfile* profile = service->GetProfileAtIndex(1);
  EXPECT_EQ(profile->ProfileService(), service);
  EXPECT_EQ(profile->Model()->Parent(), service->Model());
  EXPECT_EQ(profile->Model()->Caption(), "NewProfile");
  EXPECT_EQ(service->Model()->GetChildCount(), 2);
  KeepScreenshot(Host.get(), "profile_manager");

  // Only adding acts; joining shows its placeholder text.
  form->RemoveProfile->trigger();
  form->JoinProfiles->trigger();
  Steps(6);
  EXPECT_EQ(service->GetNumberOfProfiles(), 2);
  EXPECT_EQ(Messages, std::vector<std::string>{"JoinProfilesExe"});
}

// Whatever fails while a profile is added is shown, and nothing is added.
TEST_F(ProfileManager, AFailureToAddIsShownAndAddsNothing) {
  TProfileService* service = NewService(true);
  SetNewProfileHandler([](AnsiString&) -> TModalResult { throw Exception("Out of system resources"); });
  service->CreateNew();
  EXPECT_EQ(service->GetNumberOfProfiles(), 0);
  EXPECT_EQ(service->Model()->GetChildCount(), 0);
  EXPECT_EQ(Messages, std::vector<std::string>{"Out of system resources"});
}

// The dialog is asked once the provider's step has ended, holding neither the provider nor
// an update of it: a log-out can run meanwhile, and a device that went while it was open
// gets no profile.
TEST_F(ProfileManager, TheDialogHoldsNoStepAndAddsNothingOnceTheDeviceWent) {
  TProfileService* service = NewService(true);
  TProfileManagerMainForm* form = ShowView(service);
  std::optional<TProviderStatus> asked;
  SetNewProfileHandler([&](AnsiString& Name) {
    asked = service->Provider().Status();
    DeviceManager()->DestroyDevice(Device);
    Name = "Late";
    return mrOk;
  });
  form->AddNewProfile->trigger();
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return asked.has_value(); }));
  EXPECT_EQ(*asked, psIdle);
  // The answer reaches nothing of the device (the sanitizer run), and nothing is said.
  test::RunEventLoopUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ProfileManager, AHiddenViewAsksNothing) {
  TProfileService* service = NewService(true);
  TProfileManagerMainForm* form = ShowView(service);
  Host->Select(DevicePath());
  Steps(6);
  form->AddNewProfile->trigger();
  Steps(20);
  EXPECT_EQ(service->GetNumberOfProfiles(), 0);
  EXPECT_EQ(service->Provider().GetClientCount(), 0);
}

}  // namespace
