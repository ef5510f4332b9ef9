// The safety view offscreen on a drive of drivesim with a safety module: one tab per group
// and the report's tab, kept and hidden when the window is bound to a service of fewer
// groups; the grid's values and marks; the tab colours; a verified group moves the window
// on; the actions' enabled states along the validation; the report file (golden:
// labels, CR LF, Windows-1252) and its printout (read back with pdftotext); "Edit
// Parameters"; the change-password dialog.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <filesystem>

#include "FileText.h"
#include "ParameterDriveFixture.h"
#include "PdfText.h"
#include "Screenshots.h"
#include "TempFolder.h"
#include "config/ConfigManagers.h"
#include "config/SafetyDialogs.h"
#include "config/SafetyService.h"
#include "config/forms/ChangePasswordDialog.h"
#include "config/forms/SafetyView.h"
#include "devices/ModelTree.h"
#include "platform/DateTime.h"
#include "runtime/pagelayout/PrintDialog.h"
#include "ui/ImageList.h"

using namespace vt;

namespace {

// The bundled OS tree with a third safety group "Limits" around the safe speed limit.
void WithLimitsGroup(const std::string& Name, std::string& Contents) {
  if (!Name.starts_with("VXOS")) return;
  const std::string speed = "  [R [D:UInt16 /UPID 16400 /Level 2 ";
  const auto at = Contents.find(speed);
  Contents.replace(at + speed.size() - 2, 1, "3");
  Contents.replace(Contents.find("[A 16400 2 "), 11, "[A 16400 3 ");
  Contents.insert(at,
                  "  [R [D:Directory /UPID 65545 /Level 2 /Caption 'Limits' /Permission 60 /AddrUsage 0 /UseVFlag '' "
                  "/AppFlags 128]\r\n     [A 65545 2 'Limits' 60 0 '' 128]]\r\n");
}

// The same with "Monitoring" and "Brake" plain folders: "Limits" is the only group.
void WithLimitsOnly(const std::string& Name, std::string& Contents) {
  WithLimitsGroup(Name, Contents);
  for (const char* folder : {"'Monitoring'", "'Brake'"}) {
    const auto at = Contents.find(std::string("/Caption ") + folder);
    if (at == std::string::npos) continue;
    const auto flags = Contents.find("/AppFlags 128]", at);
    Contents.replace(flags, 14, "/AppFlags 0]");
    const auto array = Contents.find(std::string(folder) + " 60 0 '' 128]", at);
    Contents.replace(array + std::string(folder).size() + 9, 3, "0");
  }
}

class SafetyViewTest : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    ParameterDriveFixture::SetUp();
    DeviceManager()->RegisterServiceClass("SafetyService", DeviceServiceClassOf<TSafetyService>());
    LoadNumberedImages(*DeviceManager()->ModelManager().ImageList(), std::filesystem::path(VT_DATA_DIR) / "Images", 16);
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
    SetSafetyLoginHandler([](TSafetyLoginDialog& Dialog) {
      Dialog.User = u"admin";
      Dialog.Password = u"safety";
      return true;
    });
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    CopyFirmware(WithLimitsGroup);
  }
  void TearDown() override {
    Form.reset();
    SetShowMessageHandler(nullptr);
    SetSafetyLoginHandler(nullptr);
    SetSaveDialogHandler(nullptr);
    SetPrintDialogHandler(nullptr);
    SetClock(nullptr);
    QLocale::setDefault(QLocale::c());
    ParameterDriveFixture::TearDown();
  }

  TSafetyService* Login(const TLink& Link) {
    TDevice* device = LoginDevice(Link);
    EXPECT_EQ(device->State(), dstStarted);
    return device->Sibling<TSafetyService>("SafetyService");
  }
  TSafetyViewForm& NewForm() {
    Form = std::make_unique<TSafetyViewForm>();
    Form->LocalImageList = DeviceManager()->ModelManager().ImageList();
    Form->show();
    return *Form;
  }
  std::vector<std::string> VisibleTabs() const {
    std::vector<std::string> tabs;
    for (int i = 0; i < Form->GroupPageCtrl->count(); ++i)
      if (Form->GroupPageCtrl->isTabVisible(i)) tabs.push_back(Form->GroupPageCtrl->tabText(i).toStdString());
    return tabs;
  }
  std::string Cell(int Row, int Column) const {
    const QTableWidgetItem* item = Form->StringGrid1->item(Row, Column);
    return item ? item->text().toStdString() : "<none>";
  }
  // Steps the scheduler and serves the window's events until Pred holds.
  bool Until(const std::function<bool()>& Pred) {
    return StepUntil([&] {
      QApplication::processEvents();
      Form->UpdateActions();
      return Pred();
    });
  }

  std::unique_ptr<TSafetyViewForm> Form;
  std::vector<std::string> Messages;
};

// Three groups give four tabs, the last the report's; bound to a service of one group the
// window hides the two tabs it no longer needs and keeps the report on its last sheet.
// The grid shows each child's actual and required value and whether they agree; a group
// with a required value of its own shows in aqua.
TEST_F(SafetyViewTest, TabsFollowTheGroups) {
  drivesim::TDriveSim sim({"--udp4", "--udp4", "--protocol=0x90"});
  TSafetyService* three = Login(Udp4Link(sim, 0));
  ASSERT_EQ(three->ServiceStatus(), dsStarted);
  TSafetyViewForm& form = NewForm();
  form.Init(three);
  EXPECT_EQ(VisibleTabs(), (std::vector<std::string>{"Limits", "Monitoring", "Brake", "ASCII Report"}));
  ASSERT_EQ(form.StringGrid1->rowCount(), 1);
  EXPECT_EQ(Cell(0, 0), "Safe speed limit");
  form.GroupPageCtrl->setCurrentIndex(1);
  ASSERT_EQ(form.StringGrid1->rowCount(), 3);
  EXPECT_EQ(form.StringGrid1->parentWidget(), form.TabSheetList[1]);
  EXPECT_EQ(form.StringGrid1->horizontalHeaderItem(2)->text(), "Required Value");
  EXPECT_EQ(Cell(0, 0), "Safe velocity limit");
  EXPECT_EQ(Cell(0, 1), "250000 ");
  EXPECT_EQ(Cell(1, 2), "Zone A ");
  EXPECT_EQ(Cell(2, 1), "Monitoring on");  // the radio folder's option
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Cell(row, 3), "OK") << row;
  const QColor face = form.palette().color(QPalette::Button);
  EXPECT_EQ(form.TabColor(1), face);

  TParameter* velocity = three->SafetyClassList()[1].second->Child();
  velocity->SetNewIntValue(usSI, 300000);
  three->Provider().BeginUpdate();
  three->Provider().EndOfUpdate();
  ASSERT_TRUE(Until([&] { return Cell(0, 3) == "!"; }));
  EXPECT_EQ(Cell(0, 2), "300000 ");
  EXPECT_EQ(form.TabColor(1), QColor(0, 255, 255));
  EXPECT_EQ(form.TabColor(0), face);
  KeepScreenshot(&form, "safety_view_groups");

  CopyFirmware(WithLimitsOnly);
  TSafetyService* one = Login(Udp4Link(sim, 1));
  ASSERT_EQ(one->SafetyClassList().size(), 1u);
  form.Init(one);
  EXPECT_EQ(form.TabSheetList.size(), 4u);
  EXPECT_EQ(VisibleTabs(), (std::vector<std::string>{"Limits", "ASCII Report"}));
  EXPECT_FALSE(form.GroupPageCtrl->isTabVisible(1) || form.GroupPageCtrl->isTabVisible(2));
  EXPECT_EQ(form.ASCIIReportMemo->parentWidget(), form.TabSheetList[3]);
  EXPECT_EQ(Cell(0, 0), "Safe speed limit");
  EXPECT_EQ(form.StringGrid1->rowCount(), 1);
}

// The validation from the window: verify moves to the next tab and paints the verified one
// light green; "Read ASCII Report" waits for every group and goes once the report is
// there; the report file and its printout carry the drive's name and serial number.
TEST_F(SafetyViewTest, ValidationReportFileAndPrintout) {
  drivesim::TDriveSim sim({"--udp4", "--protocol=0x90", "--running=0", "--text-parameter=1000,16,0x0F,Axis J\xF6rg"});
  TSafetyService* service = Login(Udp4Link(sim));
  TSafetyViewForm& form = NewForm();
  form.Init(service);
  form.UpdateActions();
  EXPECT_TRUE(form.StartValidation->isEnabled());
  EXPECT_FALSE(form.VerifyParametersAct->isEnabled());
  EXPECT_FALSE(form.RequestASCIIReportAct->isEnabled());
  EXPECT_TRUE(form.EditParametrsAct->isEnabled());

  form.StartValidation->trigger();
  ASSERT_TRUE(Until([&] { return form.VerifyParametersAct->isEnabled(); }));
  EXPECT_FALSE(form.EditParametrsAct->isEnabled() || form.ChangePasswordAct->isEnabled());
  EXPECT_EQ(form.TabColor(0), QColor(255, 255, 0));  // the active tab of the validation
  form.VerifyParametersAct->trigger();
  ASSERT_TRUE(Until([&] { return form.GroupPageCtrl->currentIndex() == 1; }));
  EXPECT_EQ(form.TabColor(0), QColor(144, 238, 144));
  EXPECT_EQ(form.TabColor(1), QColor(255, 255, 0));
  KeepScreenshot(&form, "safety_view_verified");
  EXPECT_FALSE(form.RequestASCIIReportAct->isEnabled());
  for (int next : {2, 3}) {
    form.VerifyParametersAct->trigger();
    ASSERT_TRUE(Until([&] { return form.GroupPageCtrl->currentIndex() == next; }));
  }
  EXPECT_FALSE(form.VerifyParametersAct->isEnabled());  // the report's tab is no group
  EXPECT_TRUE(form.RequestASCIIReportAct->isEnabled());
  EXPECT_FALSE(form.SaveASCIIReportAct->isEnabled());
  form.RequestASCIIReportAct->trigger();
  ASSERT_TRUE(Until([&] { return !form.ASCIIReportMemo->toPlainText().isEmpty(); }));
  EXPECT_FALSE(form.RequestASCIIReportAct->isEnabled());
  EXPECT_TRUE(form.SaveASCIIReportAct->isEnabled() && form.PrintAct->isEnabled() && form.ValidateAct->isEnabled());
  const QString report = form.ASCIIReportMemo->toPlainText();
  EXPECT_TRUE(report.startsWith("Generated Report: Checksum: 0x"));
  EXPECT_EQ(service->Checksum(), FromQString(report.mid(report.indexOf("0x"), 10)));
  KeepScreenshot(&form, "safety_view_report");

  // The report file: the proposed name, then the golden bytes.
  TempFolder folder;
  const std::string file = (folder.Path() / "report.asc").string();
  std::u16string proposed;
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string& FileName) {
    proposed = FileName;
    return Utf8ToWide(file);
  });
  SetClock([] { return QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)); });
  form.SaveASCIIReportAct->trigger();
  EXPECT_EQ(proposed, u"VX2-SAFE-1_00011234");
  const std::string bytes = FileText(file);
  std::string memo = WideToAnsi(FromQString(report));
  std::string body;
  for (std::size_t at = 0, nl; at <= memo.size(); at = nl + 1) {
    nl = memo.find('\n', at);
    if (nl == std::string::npos) nl = memo.size();
    body += memo.substr(at, nl - at) + "\r\n";
  }
  EXPECT_EQ(bytes, "ASCII Report\r\n\r\nDrive Name:    Axis J\xF6rg\r\nSerial Number: 00011234\r\n"
                         "Date:          31/12/2025\r\nTime:          23:59\r\n\r\n" +
                             body);
  KeepFile(file, "safety_report.asc");
  // A file that cannot be written: its error in a box.
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
    return Utf8ToWide(file + "/inside-a-file.asc");
  });
  form.SaveASCIIReportAct->trigger();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(Messages[0].starts_with("Cannot create file \"" + file + "/inside-a-file.asc\".")) << Messages[0];

  // The printout: the header, and the empty line after the report's user kept.
  const std::string pdf = (folder.Path() / "report.pdf").string();
  SetPrintDialogHandler([&](QPrinter& Printer) {
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  form.PrintAct->trigger();
  const std::string text = PdfText(pdf);
  KeepFile(pdf, "safety_report.pdf");
  EXPECT_NE(text.find("ASCII Report: Axis J\xC3\xB6rg / 00011234"), std::string::npos) << text;
  const auto user = text.find("User: admin");
  ASSERT_NE(user, std::string::npos) << text;
  const auto next = text.find('\n', user) + 1;
  const std::string following = text.substr(next, text.find('\n', next) - next);
  EXPECT_EQ(following.find_first_not_of(' '), std::string::npos) << text;
  EXPECT_NE(text.find("31/12/2025 23:59 Page 1/1"), std::string::npos) << text;
}

// "Edit Parameters" takes the commander's tree to the device's safety parameters; the
// modal window closes after it. Once the device has gone the window offers nothing.
TEST_F(SafetyViewTest, EditParametersSelectsTheSafetyFolder) {
  drivesim::TDriveSim sim({"--udp4", "--protocol=0x90"});
  TSafetyService* service = Login(Udp4Link(sim));
  TSafetyViewForm& form = NewForm();
  AnsiString path;
  form.OnSelectPath = [&](const AnsiString& Path) { path = Path; };
  form.Init(service);
  form.EditParametrsAct->trigger();
  EXPECT_EQ(path, "Project:\\\\" + service->Device()->GetDevicePath() + "\\Parameters\\Safety");
  EXPECT_FALSE(form.isVisible());

  // A window still bound when its device goes offers nothing of the service any more.
  TDevice* device = service->Device();
  StopDevice(device);
  DeviceManager()->DestroyDevice(device);
  form.UpdateActions();
  EXPECT_FALSE(form.StartValidation->isEnabled() || form.EditParametrsAct->isEnabled());
  EXPECT_EQ(form.TabColor(0), form.palette().color(QPalette::Button));
  form.GroupPageCtrl->setCurrentIndex(1);
  form.EditParametrsAct->trigger();
}

TEST(ChangePasswordDialog, OkOnlyForTheSameNewPasswordTwice) {
  TestApp();
  TChangePasswordDlg dialog;
  dialog.CurrentPasswordEdt->setText("left over");
  dialog.show();
  EXPECT_TRUE(dialog.CurrentPasswordEdt->text().isEmpty());
  EXPECT_TRUE(dialog.OKBtn->isEnabled());
  EXPECT_EQ(dialog.windowTitle(), "Change Password");
  EXPECT_EQ(dialog.NewPasswordEdt->maxLength(), 24);
  EXPECT_EQ(dialog.NewPasswordEdt->echoMode(), QLineEdit::Password);
  dialog.NewPasswordEdt->setText("secret");
  EXPECT_FALSE(dialog.OKBtn->isEnabled());
  dialog.ConfirmNewPasswordEdt->setText("secret");
  EXPECT_TRUE(dialog.OKBtn->isEnabled());
  dialog.ConfirmNewPasswordEdt->setText("");
  dialog.NewPasswordEdt->setText("");
  EXPECT_FALSE(dialog.OKBtn->isEnabled());
  KeepScreenshot(&dialog, "safety_change_password");
}

}  // namespace
