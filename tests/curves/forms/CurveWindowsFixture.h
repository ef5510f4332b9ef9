// The curve windows on a drive logged in to drivesim: the wizard window installed for
// the curve service, a script of clicks for the modal window that opens next, the open
// and save dialogs answered with the test's files, the messages caught.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CurveServiceFixture.h"
#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/CurveWizard.h"
#include "curves/forms/CurveListView.h"
#include "curves/forms/WizardForm.h"
#include "devices/services/ModuleService.h"
#include "platform/OpenDialog.h"
#include "sl/values/Dictionary.h"

class CurveWindowsFixture : public CurveServiceFixture {
 protected:
  // Value files no curve takes, in millimetres of a position whose raw step is 0.1 µm
  // (the drive's 32 bits end at 214748.3647 mm), and the message each gives.
  struct TDamagedValues {
    const char* Kind;
    const char* Text;
    const char* Message;
  };
  static constexpr TDamagedValues DamagedValueFiles[] = {
      {"too large", "0\r\n300000\r\n", "Line 2: Value is too large. Max value is 214748.3647"},
      {"just too large", "0\r\n214748.3648\r\n", "Line 2: Value is too large. Max value is 214748.3647"},
      {"beyond 64 bits", "1E300\r\n0\r\n", "Line 1: Value is too large. Max value is 214748.3647"},
      {"too small", "0\r\n1\r\n-214748.3649\r\n", "Line 3: Value is too small. Min value is -214748.3648"},
      {"a cut line", "0\r\n2.5e", "'2.5e' is not a valid floating point value"},
      {"no number", "0\r\nabc\r\n1\r\n", "'abc' is not a valid floating point value"},
  };
  // The file of the extremes a curve holds, and their raw setpoints.
  static constexpr const char* ExtremeValues = "214748.3647\r\n-214748.3648\r\n";
  static std::vector<std::int32_t> ExtremeSetpoints() { return {INT32_MAX, INT32_MIN}; }

  void SetUp() override {
    CurveServiceFixture::SetUp();
    vt::InstallCurveListView();
    vt::SetOpenDialogHandler([this](const std::u16string&, const std::u16string&) { return vt::AnsiToWide(OpenFile); });
  }
  void TearDown() override {
    ModalTimer.reset();
    vt::SetOpenDialogHandler(nullptr);
    vt::RemoveCurveListView();
    CurveServiceFixture::TearDown();
  }

  static vt::TWizardForm& Wizard() { return *vt::WizardForm(); }

  // Runs Clicks on the next modal window once it is shown; whether it came.
  // A script that never ran goes with the test.
  void OnModal(std::function<void(QWidget&)> Clicks) {
    ModalTimer = std::make_unique<QTimer>();
    ModalTimer->setSingleShot(true);
    QObject::connect(ModalTimer.get(), &QTimer::timeout, [this, Clicks = std::move(Clicks)] {
      QWidget* modal = QApplication::activeModalWidget();
      ModalCame = modal != nullptr;
      if (modal) Clicks(*modal);
    });
    ModalTimer->start(0);
  }
  // The wizard's clicks: Next until the page shows Finish, then Finish.
  // A window that stays open fails the test and is left, so that nothing waits.
  void ClickThrough(vt::TWizardForm& Form) {
    for (int i = 0; i < 4 && Form.NextBtn->text() == "Next >"; ++i) Form.NextBtn->click();
    if (Form.NextBtn->text() == "Finish") Form.NextBtn->click();
    if (!Form.isVisible()) return;
    ADD_FAILURE() << "the wizard stayed on " << Form.PageControl->currentWidget()->objectName().toStdString() << ": "
                  << (Dialogs.empty() ? Messages.empty() ? "" : Messages.back() : Dialogs.back());
    Form.CancelBtn->click();
  }
  // Selects the wizard of Caption on the settings page, as the user would.
  static bool ChooseWizard(vt::TWizardForm& Form, const QString& Caption) {
    const int index = Form.WizardTypeCbo->findText(Caption);
    if (index < 0) return false;
    Form.WizardTypeCbo->setCurrentIndex(index);
    emit Form.WizardTypeCbo->activated(index);
    return true;
  }
  // A sine curve of Length (the first parameter's text) made through the window.
  vt::TCurve* CreateSine(vt::TCurveService& Service, const QString& Length) {
    OnModal([&](QWidget&) {
      vt::TWizardForm& form = Wizard();
      form.NextBtn->click();
      ChooseWizard(form, "Sine");
      form.FParEditList[0]->setText(Length);
      ClickThrough(form);
    });
    return Service.CreateNew();
  }
  // A help curve of the first curve type, Raw setpoints over XLength seconds.
  static vt::TCurve* HelpCurve(vt::TCurveService& Service, const std::vector<std::int32_t>& Raw, double XLength,
                               int TypeIndex = 0) {
    auto curve = std::make_unique<vt::TCurve>();
    curve->SetCurveSrv(&Service);
    const vt::TCurveManager& manager = vt::TheCurveManager();
    curve->SetDataOffset(70);
    curve->SetObjType(manager.GetCurveXYDimCodeAtIndex(TypeIndex) * 256 + 3);
    curve->SetDataTypeSize(4);
    curve->SetXDimUUID(manager.GetCurveXDimUUIDAtIndex(TypeIndex));
    curve->SetYDimUUID(manager.GetCurveYDimUUIDAtIndex(TypeIndex));
    curve->SetWizardType(manager.GetManualWizardTypeOfCurveAtIndex(TypeIndex));
    curve->SetCurveName("Help");
    curve->SetXLength(XLength);
    for (std::int32_t v : Raw) curve->AddNewIntData(v);
    curve->SetNoOfSetPoints(static_cast<std::int64_t>(Raw.size()));
    curve->ChangeToManual();
    vt::TCurve* made = curve.get();
    Service.InsertEdit(std::move(curve), Service.GetNumberOfHelpCurves());
    return made;
  }
  // A file of the data folder as the program's dialogs name it.
  std::string Path(const std::string& Name) const { return (Folder / Name).string(); }
  static std::vector<std::int32_t> Raw(const vt::TCurve& Curve) {
    std::vector<std::int32_t> raw;
    for (std::int64_t i = 0; i < Curve.GetNoOfSetPoints(); ++i) raw.push_back(Curve.GetDataInt(i));
    return raw;
  }

  std::string OpenFile;
  bool ModalCame = false;
  std::unique_ptr<QTimer> ModalTimer;
};
