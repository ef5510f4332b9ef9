// The section list: what a commander window shows for a device's variable service. One
// row per section the user may read, with its attributes; the user adds a section of
// his own, deletes one of his own, or opens one (its variable list). Creating and
// deleting are jobs of the service's provider, never done here; the list follows the
// service's section changes while it is shown.
//
// Threads: the GUI thread only; the client's update runs in the provider's task.
#pragma once

#include <QWidget>

#include <memory>

#include "devices/DeviceService.h"
#include "devices/forms/ApplicationView.h"
#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

class TDirItem;
class TImageList;
class TServiceClient;
class TVariableService;

class TVarDirViewFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* ACommander, TFormList& AFormList) override;
};

class TVarDirViewForm : public QWidget {
 public:
  static constexpr int DirItemRole = 0x0100;  // Qt::UserRole: the row's section

  TVarDirViewForm();
  ~TVarDirViewForm() override;

  void ApplicationExecute(TAppViewAction Action);
  void ServiceClientUpdate();
  // The sections the user may read that are not deleted, in the service's order.
  void RebuildListView();
  // Asks for a caption and announces the section's creation to the service.
  void AcAddSectExecute();
  // Announces the deletion of the selected user-defined section; no question.
  void AcDelSectExecute();
  void AcDelSectUpdate();
  // Selects the section's node below the current entry: the commander shows its list.
  void AcSelectExecute();
  void ControlPropertyInspector();
  TDirItem* SelectedDir() const;

  QWidget* MainPanel;
  QWidget* ToolPanel;
  QToolBar* ToolBar;
  QTreeWidget* ListView;
  QStatusBar* StatusBar;
  QLabel* StatusPanels[2];
  QMenu* PopupMenu1;
  QAction* AcAddSect;
  QAction* AcDelSect;
  QAction* AcSelect;

  TApplicationView* AppView = nullptr;
  TServicePtr<TVariableService> FVariableService;
  std::unique_ptr<TServiceClient> FServiceClient;
  const TImageList* LocalImageList = nullptr;

 protected:
  // Enter in the list opens the selected section; entering the list shows the selected
  // section in the inspector, leaving it clears the inspector.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Show();
  void Hide();
  // The service shown; none while hidden, and none once the service has ended: its end
  // disconnects the list's client (a log-out frees it before the list hides).
  TVariableService* Service() const;
  void AnnounceJob(std::int32_t Tag, const AnsiString& Text);
  QTreeWidgetItem* NewRow(TDirItem& Dir);
  // A freed section leaves the list (a log-out frees them before the list hears of it).
  void SectionFreed(const TDirItem* Dir);

  // Last: the watch ends first.
  TFreedWatch<TDirItem> FSectionFreed{[this](const TDirItem* Dir) { SectionFreed(Dir); }};
};

}  // namespace vt
