// The parameter view: what a commander window shows for a folder of a device's parameter
// tree. One row per child the user may read, with the values the parameter service read
// from the drive, an entry line that checks a typed value against the parameter's mode,
// unit, width and limits, and the re-read, details and drag of a parameter. The view
// reaches the service only through its own client: a request bit, then the client's
// turn at the provider, where it opens a read, a write or a save and waits for the end.
//
// Threads: the GUI thread only; the client's events run in the provider's task.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/forms/ApplicationView.h"
#include "parameters/forms/ParameterWizardForm.h"
#include "parameters/units/UnitSystems.h"
#include "parameters/values/ShortString.h"
#include "platform/TextConversion.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

class TDevice;
class TGenericDirParameter;
class TGenericIntParameter;
class TImageList;
class TParameter;
class TParameterClient;
class TParameterService;
class TParameterTreeData;
class TUnitService;

// What the other windows take from a dragged parameter: its device UPID in decimal.
inline constexpr const char* ParameterMimeType = "application/x-vorlixtalk-parameter";
// Where a list's dragged item comes from: "Parameter:" or "Variable:", then its device's name.
inline constexpr const char* DragSourceMimeType = "application/x-vorlixtalk-drag-source";

// A parameter or variable dragged from a list, as the drop reads it back.
struct TItemDrag {
  bool Variable = false;
  AnsiString DeviceName;
  std::int32_t UPID = 0;
};
// What the drag of a list's item carries: its device UPID, caption and source.
QMimeData* NewItemDragData(const TItemDrag& Item, const AnsiString& Caption);
// Drags the item of a list with a copy.
void StartItemDrag(QWidget* List, const TItemDrag& Item, const AnsiString& Caption);
// The dragged item of a list; none for other data.
std::optional<TItemDrag> DraggedListItem(const QMimeData* Data);
// Rebuilds counted before a parameter that stays invalid is left showing "***".
inline constexpr int MaxUpdateRetries = 3;

// The requests a view queues for its client's next turn.
enum TRequestFlag : std::uint8_t { pvrRebuild = 1, pvrUpdate = 2, pvrModify = 4, pvrSave = 8 };

// The view of every parameter folder; the parameter manager holds the one factory.
class TParAppViewFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* A_CommanderParent, TFormList& FFormList) override;
};

// Makes the one factory and registers it with the parameter manager, so that the
// folders built afterwards open the view; nothing without a manager. Remove takes it
// away again, after the commander windows have cleared their pools.
void InstallParameterView();
void RemoveParameterView();

// The view's "Print": Folder's parameters as the printed report, Root when it is the
// tree's root, for a user of Permission. The report's printer sits above this folder, so
// the start-up sets it; without it the view prints nothing.
using TParameterFolderPrint =
    std::function<void(TDevice& Device, TGenericDirParameter& Folder, bool Root, std::uint8_t Permission)>;
void SetParameterFolderPrint(TParameterFolderPrint Print);
// The view's "UPID Browser...": the UPID the user picks among Device's parameters and
// variables, starting at Initial; 0 or less when none. The browser sits above this folder,
// so the start-up sets it; without it the entry does nothing.
using TParameterUPIDChoice = std::function<std::int32_t(TDevice& Device, std::int32_t Initial)>;
void SetParameterUPIDChoice(TParameterUPIDChoice Choice);

class TParAppViewForm : public QWidget, public TParWizardView {
 public:
  // The client's step; stRefresh and stRelease are never entered.
  enum TViewState : std::uint8_t { stIdle, stUpdate, stModify, stRefresh, stRelease, stSave };
  // The list's columns.
  enum TColumn : int { colName, colValue, colRawData, colRAMValue, colUPID, colType, colScale, colOffset, colMin,
                       colMax, colDefault, colAttr };
  // What a row keeps beside its texts and its parameter: its image index (-1: none) and
  // whether it is shown dimmed (not writable).
  static constexpr int ImageIndexRole = 0x0101;  // Qt::UserRole + 1
  static constexpr int CutRole = 0x0102;

  TParAppViewForm();
  ~TParAppViewForm() override;

  // ---- The framework ----
  void ApplicationExecute(TAppViewAction Action);
  // The commander's open (tag 11), save (12) and print (15) are the view's: shown and
  // enabled while it shows a folder of a device's parameters.
  void ActionExecute(QAction* Action, bool& Handled);
  void ActionUpdate(QAction* Action, bool& Handled);
  // Prints the shown folder's parameters (ParameterViewPrint.cpp): the print dialog,
  // then a confirmation, then the report as the tree printer's request.
  void ActionExecuteFilePrint();
  // A parameter class from a file into the drive, and one of the drive's classes into a
  // file, through the program's one parameter data set (ParameterViewFiles.cpp); while
  // a file is being loaded either only beeps. The completions clear the load's mark, and
  // save the class read and beep.
  void ActionExecuteFileOpen();
  void ActionExecuteFileSave();
  static void ActionExecuteFileOpenDone(TParameterTreeData* Sender);
  static void ActionExecuteFileSaveDone(TParameterTreeData* Sender, const AnsiString& FileName);
  // The view's own actions' update handlers, as the idle loop runs them.
  void UpdateActions();

  // ---- The client ----
  void AnnounceRequest(TRequestFlag Flag);
  void ServiceClientExecute();
  void ServiceClientNotify();
  void ServiceClientUpdate();
  void UpdateParameters();
  void ModifyParameter();
  void SaveParameter();
  // The one way a value reaches the drive: ignored while a write is pending or for a
  // parameter the user may not write; refused with a message on a lost link and for a
  // text longer than the parameter holds. An empty text toggles a Boolean.
  void ModifyParameterValue(TParameter* P, const AnsiString& Value) override;
  // Moves the commander to P's folder with P selected.
  void SetParameterFocus(TParameter* P) override;

  // ---- The list ----
  void BuildListView();
  void RefreshListView();
  // What the rows of one build share: the texts of their fixed cells, made once for all the
  // rows that show them (most rows of a folder repeat their type, unit, limits and rights),
  // and whether the user sees the rights in detail.
  class TRowTexts;
  // A new row of P, not yet in the list, with the cells that do not change with the value.
  QTreeWidgetItem* NewListItem(TParameter* P, TRowTexts& Texts);
  // The value cells and image of P's row, in the list or not yet; the columns whose texts
  // changed, as bits. The list is not told of those texts: RefreshRows tells it at once.
  std::uint16_t FillValueCells(TParameter* P, QTreeWidgetItem* Item);
  // What P's value shows beyond its row's cells: a Boolean row takes the list's focus
  // mark (the selection stays), and the selected row's value goes to the entry line.
  void MarkListItem(TParameter* P, QTreeWidgetItem* Item);
  // "(caption)" of the readable parameter with that device UPID, else of the device's
  // variable with it when the view's read bits (0x15) meet both the variable's and its
  // section's permission; with "=> Not writable! " in front when WriteCheck finds it not
  // writable in RAM. "=> unknown!" for any other UPID, empty for 0.
  AnsiString GetUPIDInfo(std::int64_t UPID, bool WriteCheck);
  // " (= value unit)" of P's value in the unit of the integer parameter, else of the
  // device's integer variable, that its scale reference names, when that one is shown
  // "SCALED"; empty otherwise.
  AnsiString GetUPIDScaledValueInfo(TGenericIntParameter* P, bool RAM);
  TParameter* RowParameter(const QTreeWidgetItem* Item) const;
  TParameter* SelectedParameter() const;
  QTreeWidgetItem* SelectedItem() const;

  // ---- Details, status bar, inspector ----
  void ActShowParDefExecute();
  void ActShowParDefUpdate();
  void ActUpdateUpdate();
  void StartWizardUpdate();
  void UPIDBrowserExecute();
  // "Copy to User Defined" (ParameterViewCopy.cpp): each time the pop-up opens, one entry
  // per user-defined variable section of the device; a click makes the selected
  // parameter a variable of every such section of that caption.
  void ParViewPopupPopup();
  void OfferObjectInspector();
  void TestClick(QAction* Entry);
  void StartWizardExecute();
  // Defaults need a drive whose motion-control tree knows them (tree ID 80h, 90h or 91h).
  void DefParsActUpdate();
  void DefParsActExecute();
  // Enabled, and its button shown, while the device's safety service runs; the safety
  // view opens modally.
  void ValidateSafParsActUpdate();
  void ValidateSafParsActExecute();
  void StatusBarParameterPart();
  void StatusBarDblClick();
  void ControlPropertyInspector();

  // ---- Value entry ----
  void UpdateValueEdit();
  void EditSelectedParameterValue();
  void ActEnterExecute();
  void ActCancelExecute();
  // A character typed in the list opens the entry line with it; true when taken.
  bool ListViewKeyPress(QChar Key);
  void ListViewDblClick();
  // A press on a selected parameter row starts a drag once the mouse moves.
  void ListViewMouseDown(QTreeWidgetItem* Item, bool LeftButton);
  void StartParameterDrag();

  // ---- Controls ----
  QWidget* Panel;
  QToolBar* ToolBar1;
  QLineEdit* EdValue;
  QTreeWidget* ListView;
  QStatusBar* StatusBar;
  QLabel* StatusPanels[3];
  QMenu* ParViewPopup;
  QAction* ShowDetails1;  // the pop-up's entry of ActShowParDet
  QAction* ActShowParDet;
  QAction* ActEnter;
  QAction* ActCancel;
  QAction* ActUpdate;
  QAction* UPIDBrowserAct;
  QAction* StartWizard;
  QAction* DefParsAct;
  QAction* ValidateSafParsAct;

  // ---- Fields ----
  AnsiString FUserName;
  bool DoubleClick = false;
  TApplicationView* AppView = nullptr;
  std::unique_ptr<TParameterClient> FServiceClient;
  TServicePtr<TParameterService> FParameterService;
  // None once freed: the wizard or a dialog opened from the view may outlive a log-out.
  TFreedPtr<TDevice> FDevice;
  TGenericDirParameter* FDirectoryParameter = nullptr;
  std::uint8_t FPermission = 0;
  int FUpdateRetries = 0;
  TViewState FState = stIdle;
  std::uint8_t FRequests = 0;  // TRequestFlag bits
  AnsiString FUPIDDispMode;
  AnsiString FRawDataDispMode;
  TParameter* FModifyParameter = nullptr;
  AnsiString FModifyValue;
  bool BeginDrag = false;
  bool ParameterReadFlag = false;
  // The commander's tree images, which the rows show; none without a device manager.
  const TImageList* LocalImageList = nullptr;

 private:
  void Show();
  void Hide();
  void Create();
  void Destroy();
  void SetColumnWidths(int First);
  // Each row's value cells (unless the build filled them before the rows joined the list)
  // and marks; the rows still unread are asked again, a few times.
  void RefreshRows(bool FillCells);
  // The columns of Rows (row and column bits, rows ascending) whose texts changed unseen:
  // the cells in sight repaint and the columns fit their texts.
  void ShowChangedCells(const std::vector<std::pair<int, std::uint16_t>>& Rows);
  TUnitSystem UnitSystem() const;
  // The device's unit service, looked up by name once per device: every row's cells ask.
  TUnitService* UnitService() const;
  // The Value, Raw Data and Value (RAM) cells of a valid row; the columns whose texts
  // changed join Changed, as bits, as each is set.
  void UpdateValueCells(TParameter* P, QTreeWidgetItem* Item, std::uint16_t& Changed);
  void UpdateRowImage(TParameter* P, QTreeWidgetItem* Item);
  // The row's image number and the image itself (none for -1 or a missing image).
  void SetRowImage(QTreeWidgetItem* Item, int Index);
  // Scale, Offset, Min, Max and Default of a row.
  void SetupLimitCells(TParameter* P, QTreeWidgetItem* Item, TRowTexts& Texts);
  // A new row of a folder that is not a choice, not yet in the list.
  QTreeWidgetItem* NewFolderItem(TGenericDirParameter* Folder);
  AnsiString UPIDCell(TParameter* P) const;
  // "RW" or "R", with the levels in brackets for a developer.
  AnsiString AttrCell(TParameter* P, bool Developer) const;
  // The checks of a typed number; false after a message (the line then holds the
  // restored value or the violated limit).
  bool EnterInteger(TGenericIntParameter* P, const AnsiString& Typed, AnsiString& Written);
  // EnterInteger's checks; they raise what EnterInteger shows.
  bool CheckInteger(TGenericIntParameter* P, const AnsiString& Typed, AnsiString& Written);
  // A text longer than the string parameter holds, refused with "Maximal AnsiString
  // length exceeded!"; true when refused.
  static bool RefuseLongText(TParameter* P, const AnsiString& Typed);
  bool EnterFloat(TParameter* P, const AnsiString& Typed, AnsiString& Written);
  // The line := the parameter's current value, all selected.
  void RestoreValueEdit(TParameter* P);
  // Shows why the typed value was refused, then restores the line while the parameter's
  // service is still there (the box lets a log-out run).
  void RefuseEntry(const WideString& Why, TParameter* P);
  // The current value as the line shows it: value and unit; empty when not readable.
  AnsiString EntryText(TParameter* P);
  // The message of the violated limit (the maximum when Above), then the limit in the
  // line, all selected.
  void ShowLimit(bool Above, const AnsiString& Limit);

  // What the view's actions and its status text follow. They are compared whenever the
  // events are served, and the actions updated only when they changed: walking the rows
  // and setting every caption each time would keep the idle program busy.
  struct TActionFacts {
    const TParameter* Selected = nullptr;
    bool Reading = false;
    int DeviceType = -1;
    bool RequestPending = false;
    TParameter* TreeID = nullptr;
    bool TreeIDValid = false;
    std::int64_t TreeIDValue = 0;
    bool ShowDetails = false;
    AnsiString UPIDDispMode, RawDataDispMode, Language;
    std::uint32_t RowsBuilt = 0;
    int Rows = 0;
    bool SafetyStarted = false;
    bool operator==(const TActionFacts&) const = default;
  };
  TActionFacts ActionFacts() const;
  // The device's "SafetyService", looked up again only when its list of services changed.
  const TDeviceService* SafetyService() const;
  mutable const TDeviceService* FSafetyService = nullptr;
  mutable std::uint64_t FSafetyServiceOf = 0;  // the list's TDevice::ServicesRevision
  bool FShown = false;
  std::optional<TActionFacts> FFactsShown;
  std::uint32_t FRowsBuilt = 0;  // counts the list's rebuilds
  mutable TServicePtr<TUnitService> FUnitService;  // UnitService's, of FUnitServiceDevice
  mutable const TDevice* FUnitServiceDevice = nullptr;
  QAction* UPIDBrowserButton;  // the bar's entries of the buttons whose actions hide
  QAction* WizardButton;
  QAction* ValidateSeparator;
  QAction* ValidateButton;
};

// The texts of a value record as one cell: the value, a blank and the unit, cut to the
// cell's length.
AnsiString ValueCell(const TValueRec& Value);

}  // namespace vt
