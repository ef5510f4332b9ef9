// The safety view: the window in which the user works with a drive's safety module. One
// tab per safety group with the actual value (what the module holds) beside the required
// value (what the user edited) of each of its parameters, a last tab with the module's
// ASCII report, and a toolbar that drives the safety service's validation, saves the
// report as an ".asc" file and prints it. The commander embeds it as the view of the
// safety service's node; the parameter view shows the program's one other instance
// modally ("Validate Safety Parameters").
//
// Threads: the GUI thread only; the client's updates run in the provider's task.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "config/SafetyService.h"
#include "devices/DeviceService.h"
#include "devices/forms/ApplicationView.h"
#include "platform/TextConversion.h"

class QAction;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolBar;

namespace vt {

class TDevice;
class TImageList;
class TParameterService;
class TServiceClient;
class TUnitService;

class TSafetyFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* A_CommanderParent, TFormList& FFormList) override;
};

// Registers the factory with the safety manager and lets the parameter view show the
// program's modal instance, made when first shown; RemoveSafetyView undoes that.
void InstallSafetyView();
void RemoveSafetyView();

class TSafetyViewForm : public QDialog {
 public:
  TSafetyViewForm();
  ~TSafetyViewForm() override;

  // The commander's view actions: vaShow binds to the service of the view's node, vaHide
  // lets the service go.
  void ApplicationExecute(TAppViewAction Action);
  // Binds the window to the service; none leaves it unbound.
  void Init(TSafetyService* ASafetyService);
  // The update handler of the service's client.
  void UpdateView();
  // Each action's enabled state from the service and the window.
  void UpdateActions();
  // The colour a tab is painted in.
  QColor TabColor(int Index) const;
  // Where "Edit Parameters" takes the commander's tree when the window is not one of the
  // commander's views: the modal instance closes after it.
  std::function<void(const AnsiString& Path)> OnSelectPath;

  QWidget* Panel;
  QToolBar* StandardTlb;
  QStatusBar* StatusBar;
  QTabWidget* GroupPageCtrl;
  QTableWidget* StringGrid1;
  QPlainTextEdit* ASCIIReportMemo;
  QAction* StartValidation;
  QAction* VerifyParametersAct;
  QAction* RequestASCIIReportAct;
  QAction* SaveASCIIReportAct;
  QAction* PrintAct;
  QAction* ValidateAct;
  QAction* EditParametrsAct;
  QAction* ChangePasswordAct;
  QAction* TransmitDataAct;
  QAction* LoginAct;
  QAction* LogoutAct;

  TImageList* LocalImageList = nullptr;
  bool FVerifyGroup = false;
  // Every tab sheet made, in tab order; sheets are hidden, never removed.
  std::vector<QWidget*> TabSheetList;
  // The service's groups: caption and safety folder.
  TSafetyGroupList ASafetyClassList;
  TApplicationView* AppView = nullptr;

 private:
  void Bind(TSafetyService* ASafetyService, bool Showing);
  void BuildTabs();
  void GroupPageCtrlChange();
  // The active group's children in the grid, each cell written only when it changed.
  void FillGrid();
  void LoadReport();
  bool Connected() const;
  // The bound service while it lives: an online device's service has gone once its
  // provider let the client go.
  TSafetyService* Service() const;
  int GroupCount() const { return static_cast<int>(ASafetyClassList.size()); }
  int ActiveIndex() const;
  int ReportIndex() const { return static_cast<int>(TabSheetList.size()) - 1; }
  bool MemoHasLines() const;
  std::vector<WideString> MemoLines() const;
  void TakeImages();

  void StartValidationExecute();
  void VerifyParametersExecute();
  void SaveASCIIReportExecute();
  void PrintExecute();
  void EditParametersExecute();

  TDevice* FDevice = nullptr;
  TServicePtr<TSafetyService> FSafetyService;
  bool FBoundOnline = false;
  TServicePtr<TParameterService> FParameterService;
  TServicePtr<TUnitService> FUnitService;
  std::unique_ptr<TServiceClient> FServiceClient;
};

}  // namespace vt
