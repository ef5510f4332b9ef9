// The curve list view: the commander's view of a drive's "Curves" entry. The curve
// service's help list ("Edit Window", curves kept on the PC) above its download list
// ("Download Window", the curves meant for the drive), copies between them, deletion,
// moves within the help list by drag and drop, and the upload and download of the
// drive's curves. The view never changes a list itself: each change is one pending
// action its service client runs in the provider's task, inside the service's update
// bracket, and the lists are rebuilt from the update that closes it.
//
// Threads: the GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/forms/ApplicationView.h"
#include "runtime/forms/Captions.h"
#include "runtime/objects/FreedNotice.h"
#include "ui/forms/TransferProgress.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

class TCurve;
class TCurveService;
class TImageList;
class TServiceClient;
class TStatusService;

class TCurveListViewFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* A_CommanderParent, TFormList& FFormList) override;
};

// Registers the factory with the curve manager; RemoveCurveListView undoes that.
void InstallCurveListView();
void RemoveCurveListView();

// The modifier keys held as a transfer starts (Ctrl: under the script debugger, Shift: a
// download to RAM only). Replaceable, for tests.
std::function<Qt::KeyboardModifiers()>& TransferKeyState();

// Called with the list's pop-up menu before it opens; replaceable, for tests, which
// cannot click into a menu's own event loop.
std::function<void(QMenu&)>& PopupShown();

// The pending actions of the view's service client.
enum TCurveListAction : std::uint8_t {
  caNone = 0,
  caDeleteEdit = 5,
  caMoveEdit = 7,
  caCopyDown = 9,
  caCopyUp = 10,
  caDeleteDownload = 11,
  caUndelete = 12,
};

class TCurveListViewForm : public QWidget {
 public:
  TCurveListViewForm();
  ~TCurveListViewForm() override;

  void ApplicationExecute(TAppViewAction Action);
  // The commander's save and open actions are enabled while the view is shown.
  void ActionUpdate(QAction* Action, bool& Handled);
  // Binds the view to the service (none: unbound), connects its client and fills the
  // lists.
  void Bind(TCurveService* AService);
  void BuildListView();
  void UpdateActions();
  void UpdateCaptions();
  // The tip of a download row: empty offline or without a curve.
  QString DownloadCurveViewInfoTip(const QTreeWidgetItem* Item) const;

  // Connected, and no action pending: the next may be asked for.
  bool Idle() const { return Connected() && ActionRequest == caNone; }
  // Dropping the Source list's selection on Target at Row (-1: below the rows).
  bool DragOver(QTreeWidget* Target, QTreeWidget* Source, int Row) const;
  void DragDrop(QTreeWidget* Target, QTreeWidget* Source, int Row);

  QWidget* Panel;
  QStatusBar* StatusBar;
  QLabel* StatusPanel1;
  QLabel* StatusPanel2;
  QWidget* UpperPanel;
  QWidget* Divider;
  QTreeWidget* HelpCurveView;
  QTreeWidget* DownloadCurveView;
  QToolButton* ChangeWarningBtn;
  // The running download's bar and its cancel button, beside the change warning.
  std::unique_ptr<TTransferProgress> DownloadProgress;
  QAction* CreateCurveAct;
  QAction* EditProperties;
  QAction* JoinCurves;
  QAction* EditCurveValues;
  QAction* Select;
  QAction* Delete;
  QAction* UndeleteAct;
  QAction* MoveAllDown;
  QAction* MoveSelDown;
  QAction* MoveSelUp;
  QAction* MoveAllUp;
  QAction* Upload;
  QAction* Download;
  QAction* AutoNumerate;

  TApplicationView* AppView = nullptr;
  TImageList* LocalImageList = nullptr;
  bool FResizing = false;

 private:
  bool Connected() const;
  bool Online() const;
  // The curves of the list's rows, all or the selected ones, in row order.
  static std::vector<TCurve*> Curves(const QTreeWidget* List, bool SelectedOnly);
  bool Listed(const TCurve* Curve) const;
  void DropRows(const TCurve* Curve);
  // A change that asks the user first, run on the service bound.
  void Edit(const std::function<void(TCurveService&)>& Change);
  void Request(TCurveListAction Action);
  void ServiceClientExecute();
  void RunAction(TCurveListAction Action);
  void MoveWithinHelpList();
  void CopyCurves(bool Down);
  void FillList(QTreeWidget* List, bool Download);
  QString LengthText(const TCurve& Curve) const;
  int DownloadImage(const TCurve& Curve) const;
  QIcon Icon(int Index) const;
  void TakeImages();
  void StatusBarUpdate();
  void DeleteExecute();
  // The one curve selected in the focused list that may be edited; none else.
  TCurve* EditableCurve() const;
  void ShowPopup(QTreeWidget* List, const QPoint& At);
  // The graph window on Curve, shown and fitted; on the focused list's selected curve.
  void ShowCurve(TCurve* Curve);
  void ShowSelectedCurve();
  // The graph window follows the selection while it is shown.
  void ListChanged(QTreeWidget* List);
  void UploadExecute();
  void DownloadExecute();
  void MoveDivider(int Delta);

  TServicePtr<TCurveService> FCurveService;
  TServicePtr<TStatusService> FStatusService;
  std::unique_ptr<TServiceClient> FServiceClient;
  TCaptionSource FCaptions;
  TCurveListAction ActionRequest = caNone;
  std::vector<TCurve*> ObjOverList, ObjUnderList, TempCurvesList;
  int MoveToIndex = 0;
  // A row lets go of its curve as the curve is freed: the lists are rebuilt only at the
  // service's next update, which an upload holds back for its whole run.
  TFreedWatch<TCurve> FCurveFreed{[this](const TCurve* Curve) { DropRows(Curve); }};
};

}  // namespace vt
