// The scan list's modal results as the main state machine routes them: blink, scan again,
// install on the one ticked drive that is free, log in to the ticked or to every free
// drive, and back to ready for anything else.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OnlineDevicesFixture.h"
#include "comm/forms/AdapterForm.h"
#include "comm/forms/ETHLoginForm.h"
#include "runtime/settings/SettingsTree.h"
#include "shell/forms/startup/MainForm.h"

using namespace vt;

namespace {

class ETHScanStates : public OnlineDevicesTest {
 protected:
  void SetUp() override {
    OnlineDevicesTest::SetUp();
    TestApp();
    ViewConfigRegistry = std::make_unique<TProgramRegistry>();
    ViewConfigRegistry->AddStrKey("InstallConfig\\InstPortName", "COM1");
    Form = std::make_unique<TMainForm>(u"/nonexistent/vorlixtalk", std::vector<std::string>{});
    Form->AdapterForm = std::make_unique<TAdapterForm>(Settings, 4);
    Form->ETHLoginForm = std::make_unique<TETHLoginForm>();
  }
  void TearDown() override {
    Form.reset();
    ViewConfigRegistry.reset();
    OnlineDevicesTest::TearDown();
  }
  // A drive's answer as short as the list takes it: command, login state, protocol.
  void Answer(const char* Address, bool Ticked, bool LoggedElsewhere = false) {
    Form->ScanLists.TakeReply(Address, std::string{'\x05', LoggedElsewhere ? '\xB3' : '\x00', '\x80'});
    Form->ScanLists.ActNoLoggedETHDevices.rbegin()->second->Checked = Ticked;
  }
  std::vector<bool> LoginRequests() const {
    std::vector<bool> requests;
    for (const auto& [key, device] : Form->ScanLists.Current()) requests.push_back(device->LoginReq);
    return requests;
  }

  TProgramRegistry Settings;
  std::unique_ptr<TMainForm> Form;
};

TEST_F(ETHScanStates, TheScanListsResultChoosesTheNextState) {
  using enum TMainState;
  const struct {
    int result;
    TMainState state;
    std::vector<bool> loginRequests;
  } cases[] = {
      {elrBlink, stBlinking, {false, false, false}},
      {elrScanAgain, stSendBroadcast, {false, false, false}},
      {elrInstall, stInstall, {false, false, false}},
      {elrLoginSelected, stETHScanOpenDevice, {true, false, false}},
      {elrLoginAll, stETHScanOpenDevice, {true, true, false}},
      {elrAbort, stReady, {false, false, false}},
      {QDialog::Rejected, stReady, {false, false, false}},
  };
  Answer("10.0.0.1", true);
  Answer("10.0.0.2", false);
  Answer("10.0.0.3", true, true);
  Form->ETHLoginForm->Initialize(Form->ScanLists.Current(), nullptr);
  for (const auto& c : cases) {
    for (const auto& [key, device] : Form->ScanLists.Current()) device->LoginReq = false;
    Form->MainState = stETHScanLogin;
    Form->ScanCounter = 2;
    Form->ScanListResult(c.result);
    EXPECT_EQ(Form->MainState, c.state) << c.result;
    EXPECT_EQ(LoginRequests(), c.loginRequests) << c.result;
  }
  // Scan again: a new round, every line hidden.
  Form->ScanListResult(elrScanAgain);
  EXPECT_EQ(Form->ScanCounter, 0);
  EXPECT_FALSE(Form->ETHLoginForm->GetLine(0).Panel->isVisibleTo(Form->ETHLoginForm.get()));
  // Install: the ticked free drive over the IP version of the interface form.
  Form->ScanListResult(elrInstall);
  EXPECT_EQ(Form->FIpVersion, 4);
  EXPECT_EQ(Form->FIpv4, 0x0A000001u);
  EXPECT_EQ(ViewConfigRegistry->GetStrKey("InstallConfig\\InstPortName"), "ETH");
  Form->ETHLoginForm->hide();
}

TEST_F(ETHScanStates, WithNothingToDoTheMachineIsReady) {
  using enum TMainState;
  Form->ScanListResult(elrLoginAll);  // nobody answered
  EXPECT_EQ(Form->MainState, stReady);
  Answer("10.0.0.1", false);
  Answer("10.0.0.3", true, true);
  Form->ScanListResult(elrInstall);  // no ticked drive is free
  EXPECT_EQ(Form->MainState, stReady);
  EXPECT_EQ(ViewConfigRegistry->GetStrKey("InstallConfig\\InstPortName"), "COM1");
}

}  // namespace
