// What the message and error list windows share: the commander shows one beside the
// device tree for a device's "Messages" or "Errors" node. The list of the service's
// entries sorts by any column (caseless; the newest first at the start) and keeps its
// order after each refresh; the tool bar reads the log again and saves it as a ".txt"
// file; the commander's print prints it; the status bar shows the drive's operating
// time; the selected entry's properties and help go to the property inspector.
// MsgViewForm.h and ErrViewForm.h say how the two differ.
//
// Threads: the GUI thread only; the client's updates run in the provider's task.
#pragma once

#include <QDateTime>
#include <QStatusBar>
#include <QWidget>

#include <memory>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/forms/ApplicationView.h"
#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/pagelayout/ListReport.h"
#include "variables/forms/VariableViewParts.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

class TDevice;
class TEventLogService;
class TImageList;
class TPropertyList;
class TServiceClient;

// The view of a log window: it lends the form's Panel and StatusBar and claims the
// commander's print.
template <class TForm>
std::unique_ptr<TApplicationView> MakeLogView(TApplicationViewFactory* AOwner, QWidget* ACommander,
                                              TFormList& AFormList) {
  auto form = std::make_unique<TForm>();
  TForm* f = form.get();
  auto view = MakePanelAndStatusView(AOwner, ACommander, AFormList, std::move(form));
  OfferCommanderActions(*view, f);
  return view;
}

// The factory of a log window's views.
template <class TForm>
class TEventLogViewFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* ACommander, TFormList& AFormList) override {
    return MakeLogView<TForm>(this, ACommander, AFormList);
  }
};

// Registers the two views' factories with the log managers; RemoveLogViews undoes it
// and frees the process monitor window.
void InstallLogViews();
void RemoveLogViews();

class TEventLogViewForm : public QWidget {
 public:
  ~TEventLogViewForm() override;

  // vaShow binds to the service of the view's node and reads it (online); vaHide lets
  // it go and empties the list.
  void ApplicationExecute(TAppViewAction Action);
  // The commander's print (tag 15) prints the list.
  void ActionUpdate(QAction* Action, bool& Handled);
  void ActionExecute(QAction* Action, bool& Handled);
  // The client's update handler.
  void UpdateView();
  // A click on a column header: another column sorts ascending, the same one again
  // turns the order round.
  void ListViewColumnClick(int Column);

  QWidget* Panel;
  QToolBar* StandardTlb;
  QTreeWidget* ListView1;
  QStatusBar* StatusBar;
  QLabel* StatusPanels[3];
  QMenu* PopupMenu1;
  QAction* ReadAct;
  QAction* ClearAct;
  QAction* SaveAct;

  const TImageList* LocalImageList = nullptr;
  int ColumnToSort = 0;
  bool Ascending = false;
  TApplicationView* AppView = nullptr;

 protected:
  // How one log's window differs.
  struct TKind {
    const char* FormName;
    int Width, Height;
    const char* HelpKeyword;  // also the first status panel's text and the printout's
    const char* ReadButton;
    const char* ReadAct;
    const char* ReadHint;
    const char16_t* ReadKey;
    const char* ClearAct;
    const char* ClearHint;
    const char* SaveAct;
    const char* SaveHint;
    const char16_t* SaveKey;
    QStringList Columns;
    std::vector<int> ColumnWidths;
    const char* CounterLabel;
    const char16_t* FileFilter;
  };
  explicit TEventLogViewForm(const TKind& AKind);

  TEventLogService* Service() const;
  TDevice* Device() const { return FDevice; }
  bool Connected() const;
  bool Online() const;

  // One item per entry in the service's list order, its data the entry's property list.
  virtual void FillList() = 0;
  virtual std::vector<AnsiString> FileLines() const = 0;
  virtual TListReport Report(const QDateTime& When) const = 0;
  virtual bool ReadEnabled() const = 0;
  virtual bool ListEmpty() const = 0;
  // Asks for the read that showing the view starts.
  virtual void ReadOnShow() = 0;
  QTreeWidgetItem* AddItem(const std::vector<AnsiString>& Texts, TPropertyList* Properties);

 private:
  void Show();
  void Hide();
  void SetStatusText();
  void SortList();
  void UpdateActions();
  void ControlPropertyInspector();
  TPropertyList* SelectedProperties() const;
  void DropRow(const TPropertyList* Properties);
  void SaveExecute();
  void ActionExecuteFilePrint();
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  const TKind FKind;
  TCaptionSource FCaptionSource;
  TServicePtr<TEventLogService> FService;
  // Its property list's address, kept while it lived: a freed service is never called.
  const TPropertyList* FServicePropertyList = nullptr;
  TDevice* FDevice = nullptr;
  std::unique_ptr<TServiceClient> FServiceClient;
  // A row lets go of its entry as the entry is freed (the view's Clear, an errors read, an
  // import): the list is refilled only at the service's next update.
  TFreedWatch<TPropertyList> FEntryFreed{[this](const TPropertyList* Properties) { DropRow(Properties); }};
};

}  // namespace vt
