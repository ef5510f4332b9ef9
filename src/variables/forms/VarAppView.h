// The variable list: what a commander window shows for one variable section of a
// device. One row per variable the user may read, with its value, raw data, UPID, type,
// scale, offset and access; the view reads them once or cyclically, takes a typed value
// into the cache for Write Variable to send, removes variables of the user's sections
// and saves the list as CSV. Every talk to the drive goes through the view's client of
// the variable service, or for whole sections through the drive's multi-value reader.
//
// Threads: the GUI thread only; the client's events and the cyclic task "VarViewer" are
// steps of the main scheduler there.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/forms/ApplicationView.h"
#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/tasks/Tasks.h"
#include "variables/forms/VariableViewParts.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;

namespace vt {

class TDevice;
class TDirItem;
class TExpListView;
class TImageList;
class TRecordingTargets;
class TVarItem;
class TVariableClient;
class TVariableService;

class TVarAppViewFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* ACommander, TFormList& AFormList) override;
};

class TVarAppViewForm : public QWidget {
 public:
  // The view's pending request.
  enum TStatus : std::uint8_t {
    stReady,
    stReadVar,
    stWriteVar,
    stReadAll,
    stGlobalRead,  // declared, never set
    stRemoveVar,
    stCycledUpdate,
    stReadAllAndSave,
  };
  // The cyclic task's state; wsWait is never entered.
  enum TWorkState : std::uint8_t { wsReady, wsShow, wsWait };
  enum TColumn : int { colName, colValue, colRawData, colUPID, colType, colScale, colOffset, colAttr, ColumnCount };
  static constexpr int VarItemRole = 0x0100;  // Qt::UserRole: the row's variable

  TVarAppViewForm();
  ~TVarAppViewForm() override;

  // ---- The framework ----
  void ApplicationExecute(TAppViewAction Action);
  void ActionUpdate(QAction* Action, bool& Handled);
  void ActionExecute(QAction* Action, bool& Handled);
  // The actions' update handlers, as the idle loop runs them.
  void UpdateActions();
  void StatusBarUpdate();

  // ---- Requests and the client ----
  // Ignored while another is pending.
  void Request(TStatus Status);
  // "Read all" with Ctrl: the file is asked for first, then the values are read and written
  // to it once read, so that the service's update never waits on the dialog.
  void ReadAllAndSave();
  void ServiceClientExecute();
  void ServiceClientUpdate();
  void ExecuteReadAll();
  void ExecuteCycledUpdate();
  void RemoveSelected();

  // ---- The list ----
  // Reuses the rows and writes only the cells whose text changed; see the Part's steps.
  void UpdateListView();
  // The seven cells after the caption.
  std::array<AnsiString, ColumnCount - 1> CellTexts(const TVarItem& Var) const;
  AnsiString UPIDCell(const TVarItem& Var) const;
  // " (= value unit)" of a UPID-scaled variable, empty otherwise.
  AnsiString UPIDScaledSuffix(const TVarItem& Var) const;
  bool Readable(const TVarItem& Var) const;
  bool Writable(const TVarItem& Var) const;
  TVarItem* RowVar(const QTreeWidgetItem* Item) const;
  QTreeWidgetItem* SelectedItem() const;
  TVarItem* SelectedVar() const { return RowVar(SelectedItem()); }
  // Writes "Caption;UPID;Value;RAWData" and one line per row, CR LF, Windows-1252, whole
  // or not at all: a failure raises and leaves an existing file as it was.
  void SaveCurrentDirToFile(const WideString& FileName);
  // The values read, written to the file asked for; a failure is shown.
  void SaveReadValues();

  // ---- Cyclic reading ----
  void Work(TMxTask* Task);

  // ---- Value entry ----
  void MoveValueEditor();
  // A typed "-", digit or hex letter starts the entry with it; true when taken.
  bool ListViewKeyPress(QChar Key);
  // Enter: the cache takes the text (the drive does not); Esc restores it.
  void ValueEditorEnter();
  void ValueEditorEscape();
  void ValueEditorDblClick();
  void ShowVarProperties(TVarItem* Var);
  void StartVariableDrag();

  // ---- List commands ----
  // The new-variable actions and the drop-down buttons' menus, which take the last one used.
  void CreateListCommands();
  QAction* NewVarAction(const char* Name, const char* TypeName, const char* Caption, QToolButton* DropDown);
  // Enabled in a user-defined section only, with their captions in the program's language.
  void AcNewVarUpdate();
  // The selected row's index, -1 for none.
  int GetSelIndex() const;
  void NewVariable(const AnsiString& ATypeName);
  void AcNewWithUPIDExecute();
  // The variable a UPID names as a new one of the section, or none with the message why.
  TVarItem* CreateVarFromUPID(std::int32_t UPID);
  void AcCopyVarExecute();
  // "Variable to Oscilloscope": a sub-menu per recording of the device with its channels.
  TRecordingTargets* RecordingTargets() const;
  void PopupMenu1Popup();
  // The recording by name: one removed since the menu was built is left alone.
  void OsciChannelChoice(const std::string& Recording, int Channel);
  // The print dialog, then the list's printout; nothing when it is cancelled.
  void ActionExecuteFilePrint();

  // ---- Details ----
  void ActShowDetailsExecute();
  void ApplyDetailColumns();

  // ---- Controls ----
  QWidget* MainPanel;
  QWidget* ToolPanel;
  QToolBar* ToolBar1;
  TExpListView* ListView;
  QLineEdit* ValueEditor;
  QStatusBar* StatusBar;
  QLabel* StatusPanels[2];
  QMenu* PopupMenu1;
  QToolButton* BtNewVar;
  QToolButton* ToolButton15;
  QToolButton* CycReadBtn;
  QAction* ActShowDetails;
  QAction* AcProperties;
  QAction* AcReadVar;
  QAction* AcWriteVar;
  QAction* AcReadAll;
  QAction* AcReadAllCyc;
  QAction* AcRemoveVar;
  QAction* AcCopyVar;
  QAction* AcNewWithUPID;
  QAction* AcNewBoolVar;
  QAction* AcNewStrVar;
  QAction* V_to_Osci;
  struct TNewVarAction {
    QAction* Action;
    const char* KeyWord;  // none: the own caption stays
    const char* Caption;
  };
  std::vector<TNewVarAction> FNewVarActions;
  TCaptionSource FNewVarCaptions;

  // ---- Fields ----
  TApplicationView* AppView = nullptr;
  QWidget* TreeAppParent = nullptr;
  const TImageList* LocalImageList = nullptr;
  TDirItem* FVariableDirItem = nullptr;
  TServicePtr<TVariableService> FVariableService;
  std::unique_ptr<TVariableClient> FServiceClient;
  TStatus FStatus = stReady;
  std::unique_ptr<TMxTask> WorkTask;
  TMxSignal WorkSignal;
  TWorkState WorkState = wsReady;
  bool WaitFlag = false;
  std::int32_t CycUpdateIndex = 0;
  TVarItem* SelVarItem = nullptr;
  bool ReadAndSaveFlag = false;
  WideString FSaveFile;  // the file of a read-all-and-save
  AnsiString FUPIDDispMode;
  AnsiString FRawDataDispMode;
  std::uint8_t FPermissionRead = 0;
  std::uint8_t FPermissionWrite = 0;
  bool FChanged = false;
  bool HideDetails = false;
  bool IsButtonVisibilityChanged = true;
  // Cells written since the view was made: a refresh writes only what changed.
  std::uint64_t FCellWrites = 0;
  bool BeginDrag = false;

 private:
  void Create();
  void Show();
  void Hide();
  TDevice* Device() const;
  bool Online() const;
  // Sets the cell unless it holds Text; true when written.
  bool SetListSubItem(QTreeWidgetItem* Item, int Column, const AnsiString& Text);
  // The first change of a pass stops the painting; the pass's end resumes it.
  void SetListViewChanged();
  void UpdateButtonVisibility(bool UserDefined);
  // The task's wait on WorkSignal: reset first, so only a set during the wait counts.
  void WaitWork(std::int64_t Timeout);
  void WorkShown();
  void RequestCycle();
  // Without rows the list holds no variable; the editor goes with them.
  void ClearRows();
  // The shown section freed (deleted in another window, its drive logged out): the view
  // shows nothing and reads nothing until it is shown again.
  void SectionFreed(const TDirItem* Dir);
  // A freed variable leaves the rows and the selection.
  void VariableFreed(const TVarItem* Var);

  // The bar's entries of the buttons for user-defined sections.
  std::vector<QAction*> FUserButtons;
  // Last: the watches end first.
  TFreedWatch<TDirItem> FSectionFreed{[this](const TDirItem* Dir) { SectionFreed(Dir); }};
  TFreedWatch<TVarItem> FVariableFreed{[this](const TVarItem* Var) { VariableFreed(Var); }};
};

}  // namespace vt
