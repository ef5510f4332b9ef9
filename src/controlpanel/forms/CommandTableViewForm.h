// The command table window: the commander's view of a drive's "Command Table" entry. The
// whole table as a list, one row per entry number, the entry panel above it in which the
// selected entry is edited and applied, copy, cut and paste of row ranges, and the
// table's upload, download and deletion. The window calls the service's operations
// directly; the service brackets each change and the list is rebuilt from the update
// that closes the bracket.
//
// Threads: the GUI thread only.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "controlpanel/CommandTable.h"
#include "controlpanel/MotionCommand.h"
#include "devices/forms/ApplicationView.h"
#include "ui/forms/TransferProgress.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;

namespace vt {

class TCommandTable;
class TCommandTableEntry;
class TCommandTableService;
class TImageList;
class TMotionCmdCatalogue;
class TServiceClient;

// The list's and the printout's texts of an entry: its command ("Unknown Command: " and
// the raw ids for a custom one), and its sequenced entry ("None", the id and the name, or
// the id and "(Not existing)" with Warning set).
QString EntryTypeText(const TCommandTableEntry& Entry, const TMotionCmd* Custom, const TMotionCmdCatalogue* Catalogue);
QString SequencedText(const TCommandTable& Table, std::int32_t Next, bool& Warning);

class TCommandTableViewFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* A_CommanderParent, TFormList& FFormList) override;
};

// Registers the factory with the command table manager; RemoveCommandTableView undoes it.
void InstallCommandTableView();
void RemoveCommandTableView();

class TCommandTableViewForm : public QWidget {
 public:
  static constexpr int ParRows = 8;

  TCommandTableViewForm();
  ~TCommandTableViewForm() override;

  void ApplicationExecute(TAppViewAction Action);
  void ActionUpdate(QAction* Action, bool& Handled);
  void ActionExecute(QAction* Action, bool& Handled);
  // Enables the window's own actions by their rules.
  void UpdateActions();
  void UpdateListView();
  void UpdateStatusBar();
  // The download's bar and cancel button as the service's state has them.
  void ShowDownload();
  // Panel 3: the parameter service's reading hint while it reads the drive.
  void UpdateStatusBarParameterPart();
  // The table to the printer the print dialog sets up (CommandTablePrint.cpp).
  void ActionExecuteFilePrint();

  TCommandTableService* Service() const { return FCommandTableService; }

  TApplicationView* AppView = nullptr;
  const TImageList* LocalImageList = nullptr;
  QWidget* CommandTablePanel;
  QWidget *EditPanel, *Panel1;
  QToolButton *SpeedButton1, *SpeedButton2, *ChangeWarnBtn;
  QTreeWidget* ListView;
  QStatusBar* StatusBar;
  std::array<QLabel*, 4> StatusPanels{};
  // The running download's bar and its cancel button, beside the change warning.
  std::unique_ptr<TTransferProgress> DownloadProgress;
  QMenu* PopupMenu1;
  QAction *Upload, *Download, *DeleteTable, *CreateEntry, *DeleteSelection, *CopySelection, *CutSelection,
      *PasteSelection;

  // ---- The entry panel (CommandTableEditPanel.cpp) ----
  QLabel *CommandIDLbl, *CommandNameLbl, *CommandCategoryLbl, *CommandTypeLbl, *MotionCmdMasterIDLbl,
      *MotionCmdSubIDLbl, *MCheaderLbl, *NextSeqCmdLbl, *NextSeqCmdNameLbl;
  QLineEdit *CommandIDEdt, *CommandNameEdt, *MCHeader_Edt, *NextSeqCmdIDEdt;
  QComboBox *CommandCategoryCbo, *CommandTypeCbo, *MotionCmdMasterIDCbo, *MotionCmdSubIDCbo;
  QCheckBox* AutoExeSeqCmdChkBox;
  QPushButton *ApplyBtn, *UPIDBrowserBtn;
  std::array<QLabel*, ParRows> ParLblArray{}, ParInfoLblArray{};
  std::array<QLineEdit*, ParRows> ParEdtArray{};

  // Loads entry FEditTableEntryIndex into the panel's working copy.
  void InitEditValuesForNewEntry();
  void UpdateEditView();
  void InitCommandCategoryCbo();
  void InitCommandTypeCboForNewCategory();
  void InitMotionCmdIDCbos();
  void MCHeaderChanged();
  // Reads row I's (1 to 8) text into its value; false, with the error shown and the old
  // value back, when it is refused.
  bool CheckParameter(int I);
  // Leaves the panel: every check runs, and only when all hold is the entry written.
  void ApplyBtnClick();
  void ApplyToTable();
  void CreateEntryExecute();

 protected:
  // Enter, Escape and the focus of the list.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SetObjPropEditorForService();
  void SetObjPropEditorForMotionCmd();
  void BuildEditPanel();
  void BuildListPanel();
  void BuildActions();
  void Bind(TCommandTableService* AService);
  void ServiceClientUpdate();
  void SelectTableEntry();
  void InitSelectionList();
  void ListViewKey(int Key);
  void ListViewDblClick();
  void UploadExecute();
  void DownloadExecute();
  void DeleteTableExecute();
  void FillRow(int N);
  QIcon Image(int Index) const;
  int SelectedCount() const;
  int CurrentRow() const;
  bool Online() const;
  bool Connected() const;
  // The entry panel's working copy as an entry of the table, for the value texts.
  TCommandTableEntry WorkingEntry() const;
  AnsiString ScaledInfo(const TCommandTableEntry::TScaledForm& Form) const;
  void ShowParRow(int I);
  bool ReadNextSeqCmdID();
  void AutoExeSeqCmdChkBoxClick();
  // Row (0-based) took a new UPID: the values it scales become 0.
  void ResetUPIDDependantValues(int Row);
  void UPIDBrowserExecute();
  // Runs a modal step opened on the entry the panel edits and gives its result; none when,
  // once it closed, the table went or the panel edits another entry. An entry has no
  // freed notice: it is looked up again by its table and number.
  template <class TStep>
  auto OnEditedEntry(TStep&& Step) -> std::optional<std::invoke_result_t<TStep>>;

  bool FMultiSelected = false;
  std::int32_t FEditTableEntryIndex = 1;
  bool FCmdExistingOnPC = false;
  AnsiString FCommandName;
  const TMotionCmd* FMotionCmd = nullptr;
  std::int32_t FCustomMotionCmdMasterID = 0;
  std::int32_t FCustomMotionCmdSubID = 0;
  std::vector<TMotionCmdParValue> FMotionCmdParValueList;
  std::int32_t FNextSeqCmdID = -1;
  std::uint8_t FPermission = 0x03;
  TCommandTableService* FCommandTableService = nullptr;
  // Its property list's address, kept while it lived: a freed service is never called.
  const TPropertyList* FServicePropertyList = nullptr;
  std::unique_ptr<TServiceClient> FServiceClient;
  AnsiString FUPIDDispMode, FRawDataDispMode;
  // Set while the panel fills its own controls, so that their change events stay quiet.
  bool FFilling = false;
};

}  // namespace vt
