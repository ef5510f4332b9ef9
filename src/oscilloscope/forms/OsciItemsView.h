// The recordings list: what a commander window shows for a drive's "Oscilloscopes" entry.
// It lists the service's recordings with their sampling dates and comments, and adds,
// removes, duplicates, renames and compares them; a double click opens a recording's
// graph. Each change is a request of the window's service client, carried out when the
// service's provider runs it (and so never while a recording holds the drive's sequence).
//
// Threads: the GUI thread only; the service client's events are steps of the main
// scheduler there.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/forms/ApplicationView.h"
#include "oscilloscope/forms/SetNameDialog.h"
#include "runtime/forms/Captions.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace vt {

class TImageList;
class TOsciClient;
class TOsciService;
class TPropertyList;
class TServiceClient;

class TOsciItemsViewFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* ACommander, TFormList& AFormList) override;
};

class TOsciItemsViewForm : public QWidget {
 public:
  enum TActionRequest : std::uint8_t { arNone, arAdd, arRemove, arDuplicate, arProperties, arCompare };

  TOsciItemsViewForm();
  ~TOsciItemsViewForm() override;

  void ApplicationExecute(TAppViewAction Action);
  void BuildListView();
  // Every action's enable rule, as the idle loop runs them.
  void UpdateActions();
  void ServiceClientUpdate();
  // The pending request, carried out; the client released.
  void ServiceClientExecute();
  // A click on the item already selected waits for the double-click time to rename it.
  void ListViewClick();
  void ListViewDblClick();
  void DoublClickDetectionTimer();
  // The commander's Delete removes the selected recordings.
  void CommanderAction(QAction* Action, bool Execute, bool& Handled);
  // The recording's tree entry selected, which shows its graph.
  void SelectActExecute();

  QWidget* Panel;
  QStatusBar* StatusBar;
  QToolBar* ToolBar1;
  QTreeWidget* ListView;
  QMenu* PopupMenu1;
  QAction* AddItemAct;
  QAction* RemoveItemsAct;
  QAction* CopyItemAct;
  QAction* EditPropertiesAct;
  QAction* PlotCompare;
  QAction* SelectAct;
  QToolButton* ToolButton6;
  QTimer* DoublClickDetection;
  std::vector<QLabel*> StatusPanels;
  TApplicationView* AppView = nullptr;
  const TImageList* LocalImageList = nullptr;

  TActionRequest ActionRequest = arNone;
  std::string Item;                    // the recording whose properties are edited
  int ItemsCount = 0;                  // recordings when an add was asked for
  std::vector<std::string> ItemsList;  // the recordings chosen, in list order
  double TimeDifference = 0;           // ms a comparison draws the second recording earlier
  TRecordingProperties Properties;     // the name and comment of an add or a rename
  std::string OldSelected;
  bool EditFlag = false;

 private:
  void Show();
  void AddInspectorToPopup();
  void Hide();
  // The service while it lives: its end disconnects the window's client first.
  TOsciService* Service() const;
  bool Ready() const;
  std::vector<TOsciClient*> SelectedClients() const;
  // The name dialog for the recording (a new one without); false when not answered or
  // when the window is no longer ready.
  bool AskProperties(const TOsciClient* Client);
  void Ask(TActionRequest Request);
  void AddItem();
  void RemoveItems();
  void DuplicateItem();
  void EditItemProperties();
  void CompareItems();

  TServicePtr<TOsciService> FOsciService;
  // Its property list's address, kept while it lived: a freed service is never called.
  const TPropertyList* FServicePropertyList = nullptr;
  std::unique_ptr<TServiceClient> FServiceClient;
  TCaptionSource FCaptions;
};

}  // namespace vt
