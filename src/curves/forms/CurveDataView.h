// The curve data grid: one curve's setpoints as a two-column table, in which the user
// changes single values, adds, inserts and removes setpoints and imports or exports them
// as a CSV file. Every change runs in a step of the curve service's provider, inside an
// update bracket, so the service's other views follow; a wizard's curve becomes a
// manual one first, after the user agreed. One grid per curve (the curve manager's list).
//
// GUI thread only; modal.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "curves/CurveManager.h"
#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/objects/LookAgain.h"

class QAction;
class QTableWidget;
class QToolBar;

namespace vt {

class TBtnRightDlg;
class TCurve;
class TServiceClient;

enum TDataViewAction : std::uint8_t { daNone, daAdd, daInsert, daRemove, daChange, daImport };

class TCurveDataViewForm : public QDialog, public TCurveDataView {
 public:
  explicit TCurveDataViewForm(QWidget* Owner = nullptr);
  ~TCurveDataViewForm() override;

  const TCurve* ShownCurve() const override { return FCurve; }
  void SetEditCurve(TCurve* Curve);
  void RefreshCurveDataSgr();
  void UpdateActions();
  // The value typed into row Row (0-based setpoint) is committed when it changed.
  void CommitRow(int Row);
  void ExportActExecute();
  bool Idle() const;

  QToolBar* ToolBar;
  QTableWidget* CurveDataSgr;
  QAction *AddPointsAct, *InsertPointsAct, *RemovePointsAct, *Import, *ExportAct;
  // The value-entry dialog the add and insert steps ask with; replaceable by tests.
  std::function<bool(TBtnRightDlg& Dialog)> AskCount;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void done(int Result) override;

 private:
  // Asks what Action needs, then the provider's step for it.
  void Request(TDataViewAction Action);
  // The user's answers to Action's questions; false when refused or the curve went.
  bool Asked(TDataViewAction Action);
  void ServiceClientExecute();
  void RunAction(TDataViewAction Action);
  // The wizard curve's question before Action; true to go on.
  bool ConfirmManual(TDataViewAction Action) const;
  // How many points to add or insert; 0 when refused.
  std::int32_t PointsAsked(const char* Label);
  // The values of the file chosen, in ImportedValues; false when refused or the curve went.
  bool ImportAsked(const TLookAgain<TCurve>& Again);
  void Disconnect();

  TCurve* FCurve = nullptr;
  std::unique_ptr<TServiceClient> ServiceClient;
  TDataViewAction ActionRequest = daNone;
  std::int64_t PointCount = 0;
  std::int32_t FirstPoint = 0, PointToDelete = 0, PointsToAdd = 0, RowIndex = 0;
  double DoubleValue = 0;
  std::vector<std::int32_t> ImportedValues;
  bool FFilling = false;
  std::optional<TFreedWatch<TCurve>> FCurveFreed;
};

// The value grid of Curve: the open one, else a new one owned by Owner; shown modally.
void ShowCurveDataView(QWidget* Owner, TCurve* Curve);

}  // namespace vt
