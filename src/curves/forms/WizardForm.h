// The curve creation wizard window: the curve type, the curve's settings (name, ID,
// setpoint wizard and its parameters, or a value file), the values the wizard computed
// and the number of setpoints, page by page; one window, made at start-up and reused
// for new, edited and joined curves. And the value-entry dialog that asks for one whole
// number within a range.
//
// GUI thread only; both are modal.
#pragma once

#include <QDialog>

#include <array>
#include <vector>

#include "curves/CurveLimits.h"
#include "curves/CurveWizardWindow.h"
#include "devices/DeviceService.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace vt {

class TCurveWizard;
class TDeviceUnit;

class TWizardForm : public QDialog, public TCurveWizardWindow {
 public:
  TWizardForm();
  ~TWizardForm() override;

  void SetCurveIDRange(std::int32_t Max, const AnsiString& Label) override;
  void InitWithCurve(TCurve* ACurve, TUnitService* UniSrv, TModuleService* ModuleSrv,
                     TParameterService* ParameterSrv) override;
  TModalResult ShowModal() override;
  AnsiString GetCurveName() const override;
  TCurveWizard* GetActualWizard() const override;
  std::int32_t GetNoOfSetPoints() const override;
  std::int32_t GetXYDimCode() const override;
  std::int32_t GetXDimUUID() const override;
  std::int32_t GetYDimUUID() const override;
  std::int32_t GetCurveID() const override;

  void NextBtnClick();
  void GoToBackPage();
  // The setpoint warning against the duration the window shows; a text that is no
  // number leaves it as it is.
  void UpdateSetPointWarning();

  QStackedWidget* PageControl;
  QWidget *CurveTypeTbs, *WizardDataTbs, *WizardInfoTbs, *NoOfSetPointsTbs;
  QComboBox* CurveTypeCbo;
  QLabel *VirtualImage1, *YDimLbl, *XDimLbl;
  QLabel* Label10;
  QSpinBox* CurveIDEdt;
  QLineEdit* CurveNameEdt;
  QComboBox* WizardTypeCbo;
  std::array<QLabel*, MaxWizardPars> FParLabelList{};
  std::array<QLineEdit*, MaxWizardPars> FParEditList{};
  std::array<QLabel*, MaxWizardPars> FParUnitLabelList{};
  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* Button1;
  QLabel* CurveInfoLbl;
  std::array<QLabel*, MaxWizardPars> FInfoValueLabelList{};
  std::array<QLineEdit*, MaxWizardPars> FInfoValueEditList{};
  std::array<QLabel*, MaxWizardPars> FInfoValueUnitLabelList{};
  QLabel* NoOfSetPointsProposalLbl;
  QSpinBox* NoOfSetPointsEdt;
  QLabel* SetPointWarning;
  QPushButton *BackBtn, *NextBtn, *CancelBtn;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CurveTypeCboChange();
  void WizardTypeCboChange();
  void EnabledButtons();
  void GoToNextPage();
  void UpdateInfoValues();
  void Button1Click();
  // Fills the selected wizard's unit factors and checks the parameter edits; the limit
  // is the drive's "ProposalCurveLength".
  bool CheckWizardData();
  std::int32_t ProposalLimit() const;
  // An SI value of the unit UUID as the window shows it.
  QString Shown(double Value, std::int32_t UUID) const;
  QString UnitCaption(std::int32_t UUID) const;
  bool IsManualWizardPage() const;

  TServicePtr<TUnitService> FUnitService;
  TServicePtr<TModuleService> FModuleSrv;
  TServicePtr<TParameterService> FParameterSrv;
  int FListedTypes = 0;
};

// Asks for one whole number between a minimum and a maximum.
class TBtnRightDlg : public QDialog {
 public:
  TBtnRightDlg();
  void Init(std::int32_t Values, std::int32_t AMaxValue, std::int32_t AMinValue, const QString& CaptionStr,
            const QString& LabelStr);
  std::int32_t GetValue() const;
  // The value brought back within the range with the message; whether it was within.
  bool CheckRange();

  QLabel* LabelText;
  QSpinBox* ValueSpe;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::int32_t FMax = 0, FMin = 0;
};

// Installs the one wizard window for the curve service; WizardForm makes it on its first
// use (none before the install), RemoveWizardForm frees it.
void InstallWizardForm();
void RemoveWizardForm();
TWizardForm* WizardForm();

}  // namespace vt
