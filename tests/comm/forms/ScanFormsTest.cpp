// The Ethernet scan's forms offscreen: the scan list's order, colours, buttons, hidden
// lines and modal results; the adapter form's list and its LoginConfig settings.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "RuntimeTestUtil.h"
#include "Screenshots.h"
#include "comm/forms/AdapterForm.h"
#include "comm/forms/ETHLoginForm.h"
#include "runtime/coding/Conversions.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/SettingsTree.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/ToggleSwitch.h"

using namespace vt;

namespace {

// Checks the forms of the Ethernet scan by filling in device records, showing them and driving the
// widgets as a user would. Tests of the scan list add drives with Add, and Show hands them to one
// form that lives for the whole test. Sort order, checks and the drives seen before therefore
// carry over from one Show to the next. The form also writes checks, login IDs and passwords back
// into the records in Devices, where the tests read them. The adapter and progress tests build
// their own forms and share only the set-up.
class ScanFormsTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // Qt cannot build a widget without an application object, so this comes before any form.
    TestApp();
    KeptWorkDir = WorkDir;
    WorkDir = AnsiToWide(VT_DATA_DIR) + u"/";
    LanguageManager = std::make_unique<TLanguageManager>();
    LanguageManager->InitWithFile(AnsiToWide(VT_DATA_DIR) + u"/LanguageDef/LanguageDef.csv");
  }
  void TearDown() override {
    // The form goes while the language manager and the device records still exist.
    Form.reset();
    LanguageManager.reset();
    WorkDir = KeptWorkDir;
    RuntimeTest::TearDown();
  }

  // The reference stays valid as Devices grows, because the vector moves only the owning pointers,
  // not the records. Drives share MACID 1 unless a test passes another.
  TETHDeviceInfo& Add(const char* Address, std::uint64_t Mac = 1, std::uint8_t State = lsReady) {
    auto device = std::make_unique<TETHDeviceInfo>();
    device->IPAddress = IPStrToInt(Address);
    device->MACID = Mac;
    device->LoginState = State;
    device->DeviceName = "Drive " + std::string(Address);
    Devices.push_back(std::move(device));
    return *Devices.back();
  }
  TETHDeviceList List() const {
    TETHDeviceList list;
    for (const auto& d : Devices) list.emplace_back(AdjustIntToIPStr(d->IPAddress), d.get());
    return list;
  }
  // Initialises the form again without making it visible. FInstallAvailable is set only when the
  // form is created, so a test that turns it off finds it still off after the next call.
  TETHLoginForm& Show() {
    if (!Form) {
      Form = std::make_unique<TETHLoginForm>();
      Form->FInstallAvailable = true;
    }
    Form->Initialize(List(), nullptr);
    return *Form;
  }
  // isVisibleTo tells whether a panel would show if the form did, so this works on a form that is
  // still hidden. Counting stops at the first hidden line.
  std::vector<std::string> ShownAddresses() const {
    std::vector<std::string> shown;
    for (int i = 0; i < Form->GetNumOfLines() && Form->GetLine(i).Panel->isVisibleTo(Form.get()); ++i)
      shown.push_back(Form->GetLine(i).IPLbl->text().toStdString());
    return shown;
  }
  void ClickHeader(const char* Name) {
    QTest::mouseClick(Form->findChild<QLabel*>(Name), Qt::LeftButton);
  }
  QPushButton* Button(const char* Name) const { return Form->findChild<QPushButton*>(Name); }

  WideString KeptWorkDir;
  // Declared before Form and so destroyed after it; the form is given raw pointers to these
  // records.
  std::vector<std::unique_ptr<TETHDeviceInfo>> Devices;
  std::unique_ptr<TETHLoginForm> Form;
};

TEST_F(ScanFormsTest, SortsByPaddedAddressAndByHeader) {
  Add("192.168.1.10", 10).Group = 2;
  Add("192.168.1.9", 9).Group = 1;
  Show();
  EXPECT_EQ(ShownAddresses(), (std::vector<std::string>{"192.168.1.9", "192.168.1.10"}));
  ClickHeader("MACIDHdr");  // decimal texts: "10" before "9"
  EXPECT_EQ(ShownAddresses(), (std::vector<std::string>{"192.168.1.10", "192.168.1.9"}));
  ClickHeader("GroupHdr");
  EXPECT_EQ(ShownAddresses(), (std::vector<std::string>{"192.168.1.9", "192.168.1.10"}));
  ClickHeader("GroupHdr");  // the same column again: descending
  EXPECT_EQ(ShownAddresses(), (std::vector<std::string>{"192.168.1.10", "192.168.1.9"}));
  ClickHeader("DeviceNameHdr");  // another column keeps the direction
  EXPECT_FALSE(Form->SortAscending());
  EXPECT_EQ(Form->SortedProperty(), escDeviceName);
  EXPECT_EQ(ShownAddresses(), (std::vector<std::string>{"192.168.1.9", "192.168.1.10"}));
}

TEST_F(ScanFormsTest, ButtonsFollowTheChecksAndLoginStates) {
  Add("10.0.0.1");
  Add("10.0.0.2");
  Add("10.0.0.3");
  Add("10.0.0.4", 4, lsLoggedInElsewhere);
  Show();
  EXPECT_FALSE(Button("BlinkBtn")->isEnabled());
  EXPECT_FALSE(Button("LoginBtn")->isEnabled());
  EXPECT_TRUE(Button("LoginAllBtn")->isEnabled());
  EXPECT_FALSE(Form->GetLine(3).LoginChk->isEnabled());
  for (int i = 0; i < 3; ++i) QTest::mouseClick(Form->GetLine(i).LoginChk, Qt::LeftButton);
  // A click reaches the device record, not just the box.
  EXPECT_TRUE(Devices[2]->Checked);
  EXPECT_TRUE(Button("BlinkBtn")->isEnabled());
  EXPECT_TRUE(Button("LoginBtn")->isEnabled());
  EXPECT_FALSE(Button("InstallBtn")->isEnabled());
  // A second click unchecks drives two and three. Install is off with three drives checked and on
  // with the one that remains.
  for (int i = 1; i < 3; ++i) QTest::mouseClick(Form->GetLine(i).LoginChk, Qt::LeftButton);
  EXPECT_TRUE(Button("InstallBtn")->isEnabled());
  // Without the shell's install the button stays off.
  Form->FInstallAvailable = false;
  // The first drive is still checked, so the flag alone makes the difference.
  Show();
  EXPECT_FALSE(Button("InstallBtn")->isEnabled());
  Form->FInstallAvailable = true;
  // Only a drive logged in elsewhere, checked by the scan: blink yes, login and install no.
  for (auto& d : Devices) d->Checked = false;
  Devices[3]->Checked = true;
  // With these three logged in here and the fourth elsewhere, no drive is ready, which turns
  // "LoginAllBtn" off too.
  for (int i = 0; i < 3; ++i) Devices[static_cast<std::size_t>(i)]->LoginState = lsLoggedInHere;
  Show();
  EXPECT_TRUE(Button("BlinkBtn")->isEnabled());
  EXPECT_FALSE(Button("LoginBtn")->isEnabled());
  EXPECT_FALSE(Button("LoginAllBtn")->isEnabled());
  EXPECT_FALSE(Button("InstallBtn")->isEnabled());
}

TEST_F(ScanFormsTest, ColoursImagesAndAddressTexts) {
  Add("10.0.0.1").DeviceState = DeviceStateRunning;
  // The error image wins although the running bit is set as well.
  Add("10.0.0.2").DeviceState = DeviceStateRunning | DeviceStateOperationError;
  Add("10.0.0.3").DeviceState = 0x0100;
  TETHDeviceInfo& v6 = Add("10.0.0.4");
  v6.IPVersion = 6;
  v6.IPAddress_v6 = "FE80:0:0:0:1234:5678:9ABC";  // 25 characters
  Show();
  const auto colour = [&](int Line) { return Form->GetLine(Line).Panel->palette().color(QPalette::Window); };
  EXPECT_EQ(colour(0), QColor(192, 192, 192));
  EXPECT_EQ(colour(1), Form->palette().color(QPalette::Button));
  // The image's name is read from a dynamic property, since a pixmap does not tell where it came
  // from.
  const auto image = [&](int Line) {
    return Form->GetLine(Line).VirtImage->property("Image").toString().toStdString();
  };
  EXPECT_EQ(image(0), "119_firmware_running_180");
  EXPECT_EQ(image(1), "121_firmware_error_180");
  EXPECT_EQ(image(2), "120_firmware_stopped_180");
  EXPECT_EQ(image(3), "");
  EXPECT_FALSE(Form->GetLine(0).VirtImage->pixmap().isNull());
  EXPECT_EQ(Form->GetLine(3).IPLbl->text().toStdString(), "FE80:0:0:0:1234:567 8:9ABC");

  // After "Scan Again" only the drive that is new shows green.
  QTimer::singleShot(0, [&] { Button("ScanAgainBtn")->click(); });
  // exec blocks, so the click is queued beforehand and runs inside its event loop.
  EXPECT_EQ(Form->exec(), elrScanAgain);
  Add("10.0.0.0");
  Show();
  EXPECT_EQ(colour(0), QColor(0, 128, 0));
  EXPECT_EQ(colour(1), Form->palette().color(QPalette::Button));
  EXPECT_EQ(colour(2), QColor(192, 192, 192));
  Form->show();
  QTest::mouseClick(Button("HelpBtn"), Qt::LeftButton);
  EXPECT_EQ(Button("HelpBtn")->text().toStdString(), "Hide Help");
  KeepScreenshot(Form.get(), "eth_scan_list");
}

TEST_F(ScanFormsTest, LoginIDsAreUpperCasedAndPasswordsKept) {
  Add("10.0.0.1");
  Show();
  EXPECT_EQ(Devices[0]->UserID, "User");
  QLineEdit* user = Form->GetLine(0).UserIDEdt;
  user->setText("service");
  // setText does not emit editingFinished, so the test emits it to make the form store the text.
  emit user->editingFinished();
  EXPECT_EQ(Devices[0]->UserID, "SERVICE");
  EXPECT_EQ(user->text().toStdString(), "SERVICE");
  QLineEdit* password = Form->GetLine(0).PasswordEdt;
  password->setText("secret");
  emit password->editingFinished();
  EXPECT_EQ(Devices[0]->Password, "secret");
  // Listed again (the shell carried the choices over), the drive keeps its login ID; a
  // drive new to the list starts with the default one.
  Add("10.0.0.2").UserID = "GUEST";
  Show();
  EXPECT_EQ(Devices[0]->UserID, "SERVICE");
  // The first listing overwrites the "GUEST" set above.
  EXPECT_EQ(Devices[1]->UserID, "User");
  EXPECT_EQ(Form->GetLine(0).UserIDEdt->text().toStdString(), "SERVICE");
}

TEST_F(ScanFormsTest, ShrinkingListHidesLinesAndShowsThemAgain) {
  for (const char* a : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"}) Add(a);
  Show();
  // This destroys three records the form was given, so Show must follow before the form is used
  // again.
  Devices.resize(2);
  Show();
  EXPECT_EQ(Form->GetNumOfLines(), 5);
  EXPECT_EQ(ShownAddresses().size(), 2u);
  for (int i = 2; i < 5; ++i) EXPECT_FALSE(Form->GetLine(i).Panel->isVisibleTo(Form.get()));
  Add("10.0.0.6");
  Show();
  // Lines are kept when hidden: the third drive reuses one of the five instead of adding a sixth.
  EXPECT_EQ(Form->GetNumOfLines(), 5);
  EXPECT_EQ(ShownAddresses().size(), 3u);
}

TEST_F(ScanFormsTest, EachButtonGivesItsModalResult) {
  // One checked, ready drive enables every button below. Clicking a disabled button does nothing,
  // and exec would then never return.
  Add("10.0.0.1").Checked = true;
  Show();
  const std::pair<const char*, int> cases[] = {{"BlinkBtn", 1}, {"ScanAgainBtn", 4}, {"InstallBtn", 5},
                                               {"LoginBtn", 6}, {"LoginAllBtn", 14}, {"AbortBtn", 3}};
  for (const auto& [name, result] : cases) {
    // The copy is needed because C++17 lambdas cannot capture a structured binding.
    QTimer::singleShot(0, [&, name = name] { Button(name)->click(); });
    EXPECT_EQ(Form->exec(), result) << name;
  }
}

TEST_F(ScanFormsTest, AdapterFormListsAdaptersAndWritesLoginConfig) {
  TProgramRegistry settings;
  // The stored name is the whole list entry, address included, and selects the second adapter
  // here.
  settings.AddStrKey("LoginConfig\\InterfaceName", "eth1 - 10.0.0.7");
  settings.AddIntKey("LoginConfig\\GroupSelEnabled", 1);
  settings.AddIntKey("LoginConfig\\GroupNumber", 12);
  TAdapterForm form(settings, 6);
  TAdapterInfoList adapters =
      AdapterEntries({{"eth0", "192.168.1.10", "255.255.255.0"}, {"eth1", "10.0.0.7", "255.0.0.0"}});
  // The stub reads adapters by reference, so clearing that list later shows at the next update,
  // whatever network the machine has.
  form.ReadAdapters = [&](AnsiString&, TAdapterInfoList& List) { List = adapters; };
  form.UpdateAdapterList();
  auto* box = form.findChild<QComboBox*>("AdapterCbo");
  EXPECT_EQ(box->currentText().toStdString(), "eth1 - 10.0.0.7");
  EXPECT_TRUE(form.findChild<QRadioButton*>("OnlyOneRadio")->isChecked());
  EXPECT_EQ(form.findChild<QSpinBox*>("GroupNumberSpin")->value(), 12);
  EXPECT_TRUE(form.IPv6Chosen());
  // Later lists keep the user's choice.
  box->setCurrentIndex(0);
  form.UpdateAdapterList();
  EXPECT_EQ(box->currentIndex(), 0);
  form.findChild<QRadioButton*>("AllGroupsRadio")->setChecked(true);
  // The form began with version 6, so one click leaves 4.
  form.findChild<TToggleSwitch*>("IPVersionToggleSwitch")->click();
  form.show();
  KeepScreenshot(&form, "adapter_form");
  QTimer::singleShot(0, [&] { form.findChild<QPushButton*>("ContinueBtn")->click(); });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_EQ(form.FLastIPVersion, 4);
  EXPECT_EQ(settings.GetStrKey("LoginConfig\\InterfaceName"), "eth0 - 192.168.1.10");
  EXPECT_EQ(settings.GetIntKey("LoginConfig\\GroupSelEnabled"), 0);
  // Choosing all groups switches the selection off but keeps the number 12 stored.
  EXPECT_EQ(settings.GetIntKey("LoginConfig\\GroupNumber"), 12);

  adapters.clear();
  form.UpdateAdapterList();
  EXPECT_EQ(form.GetInterfaceCount(), 0);
  EXPECT_FALSE(box->isEnabled());
  EXPECT_EQ(box->currentIndex(), -1);
}

TEST_F(ScanFormsTest, ScanProgressForm) {
  TScanForm form;
  form.Memo->appendPlainText("Scanning for connected devices! Please wait!");
  form.Memo->appendPlainText("");
  form.Memo->appendPlainText("Device with IP: 192.168.1.10 found!");
  form.show();
  // Read-only stops typing by the user; the program can still append lines.
  EXPECT_TRUE(form.Memo->isReadOnly());
  KeepScreenshot(&form, "scan_progress");
  QTest::mouseClick(form.findChild<QPushButton*>("CloseBtn"), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
