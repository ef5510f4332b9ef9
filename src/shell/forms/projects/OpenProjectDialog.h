// The open-project dialog ("Open Project Configuration"): one row per configuration of a
// project, each to be left unused, opened offline, or imported into one connected drive
// (a drive serves one row only); a tree of the current row's data items to choose what is
// imported; and the state machine that, after "Continue", hands the rows one by one to
// their drive's module service (or to a new offline device), waits for the load, writes
// the project's file name into the drive and ends with one message box.
//
// Threads: the GUI thread only; the state machine runs on the main scheduler as the idle
// step of the dialog's execute control.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "parameters/service/ParameterTextWrite.h"
#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/objects/DummyTree.h"
#include "sl/values/Dictionary.h"
#include "sl/values/RefCounting.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

class TDevice;
class TDeviceService;
class TExecuteControl;
class TOpenprojectconfig;
class TSLArray;

// One configuration of the opened project, read from its dictionary ("Info" and the
// first data item's parameter data); a missing entry reads as empty or 0.
class TConfigObject {
 public:
  explicit TConfigObject(TSLDictionary* AConfig);

  AnsiString DeviceType;   // Info "DeviceType"
  AnsiString DeviceName;   // the first value of the first item's parameter data: the drive name
  AnsiString PortName;     // Info "Port"
  std::int32_t ArtNr = 0;  // Info "ControllerType" (parameter 8 when it was saved)
  std::int32_t Version = 0;  // Info "ControllerVersion" (parameter 1)
  TRef<TSLDictionary> DataDict;
};

// What the dialog needs of the application to open a configuration offline: the main
// state machine in the program, a stand-in in tests.
class TOfflineDeviceOpener {
 public:
  virtual ~TOfflineDeviceOpener() = default;
  // Asks for a new offline device made from AConfig; false when the request is refused.
  virtual bool OpenDeviceOffline(TSLDictionary* AConfig) = 0;
  // Whether a request would be taken now; an offline row waits until it would.
  virtual bool ReadyToOpen() const { return true; }
  // The device being opened: none before it is made and after it was cleared.
  virtual TDevice* DeviceBeingOpened() const = 0;
  virtual void ClearDeviceBeingOpened() = 0;
};

// A leaf of a row's selection tree: the configuration item it stands for, so that the
// removal of unticked items does not depend on the order of the tree.
class TConfigItemLeaf : public TDummyChild {
 public:
  TConfigItemLeaf(TDummyTree* AParent, int AItemIndex) : TDummyChild(AParent), ItemIndex(AItemIndex) {}
  const int ItemIndex;
};

// Entries of a row's target list before the devices.
inline constexpr int TargetNotUsed = 0;
inline constexpr int TargetOffline = 1;

// Arrow images of a row, by target.
enum TTargetImage : std::uint8_t { tiOffline = 0, tiSameType = 1, tiNotUsed = 2, tiOtherType = 3 };

// One row of the dialog.
// Moves the controls of Parent at or right of Edge by Delta and widens those across it.
void ShiftRightOf(QWidget* Parent, int Edge, int Delta);

class TOpenConfig {
 public:
  TOpenConfig(TOpenprojectconfig* AOwner, QWidget* AParent, int AIndex, const TConfigObject& AConfig);
  ~TOpenConfig();
  TOpenConfig(const TOpenConfig&) = delete;
  TOpenConfig& operator=(const TOpenConfig&) = delete;

  // The target list changed by the user.
  void NewSelecteItem();
  void OpenPanelClick();
  void Blinkfunction();
  // Marks this row current (and the others not), in the selection colour, and shows its tree.
  void Select();
  // Back to the row's own colour.
  void Deselect(int AIndex);
  // Fills the tree from the configuration's "Items".
  void CreateTree(TSLArray* Items);

  // The device of target entry AIndex; none for "not used", "open offline" and past the end.
  TDevice* TargetDevice(int AIndex) const;
  // Adds the devices no row has chosen; removes those another row has chosen or that
  // are gone; keeps this row's own choice.
  void LockSelectedDevice();
  // The columns that widen to their longest text, left to right: port, name, type,
  // destination port and destination type.
  static constexpr int FittedColumns = 5;
  // Where column Column ends in a row as designed, and its designed width.
  static int ColumnEnd(const TOpenprojectconfig& Dialog, int Column);
  static int ColumnWidth(const TOpenprojectconfig& Dialog, int Column);
  // The width the row's control in column Column needs to show its text whole.
  int ColumnNeeds(int Column) const;
  // The row's texts shown in the widths their columns got, elided where narrower (the
  // tool tip keeps the whole text).
  void ElideTexts();
  // Chooses entry AIndex and shows what it means (type text, image, "Blink").
  void ShowTarget(int AIndex);
  // Index of the chosen entry.
  int Target() const;
  TTargetImage Image() const { return FImage; }

  QWidget* Panel;
  QLabel* ConfigPortLabel;
  QLabel* ConfigNameLabel;
  QLabel* ConfigTypeLabel;
  QComboBox* DestComboBox;
  QLabel* DeviceTypeLabel;
  QPushButton* Blink;
  QLabel* Bow;
  int LastSelected = 0;
  TDummyTree TRootNode;
  bool Selected = false;
  std::int32_t ConfigVersion = 0;
  std::int32_t ConfigCtrType = 0;
  const int Index;

 private:
  void SetImage(TTargetImage AImage);
  void ClearTarget(TTargetImage AImage);
  void ShowDevice(TDevice* ADevice);
  bool SameType(TDevice* ADevice) const;

  TOpenprojectconfig* FOwner;
  TTargetImage FImage = tiNotUsed;
};

enum TOpenState : std::uint8_t { stStartOpen, stTempDevice, stWaituntilLoad, stWaituntilParWriten, stIdle };

class TOpenprojectconfig : public QDialog {
 public:
  // Offline rows are opened through AOpener (not owned; none: such a row fails).
  explicit TOpenprojectconfig(TOfflineDeviceOpener* AOpener = nullptr, QWidget* AParent = nullptr);
  ~TOpenprojectconfig() override;

  // The configurations of a project container: one per element of its "Items", each a
  // dictionary with an "Info". A container without "Items", or with an element that is no
  // such dictionary, raises "File corrupted!" and keeps the list as it was, and so does one
  // whose "ControllerType" or "ControllerVersion" no 32 bits hold.
  // The drives are given the name of ApplicationState's ProjectFileName.
  void SetProject(TSLDictionary& Container);
  // The device the project was opened from.
  void SetSelDevice(TDevice* ADevice);
  // A configuration load ended (or was aborted).
  void SetLoadFinished() { FLoadFinishedFlag = true; }
  // Opens every configuration offline, without the window.
  void openoffline();

  // Builds the rows and the defaults; called when the window is shown.
  void FormShow();
  // Frees the rows and clears every device's mark.
  void FormClose();
  void OpenProjectClick();
  void CancelProjectClick();
  void AllNotUsedClick() { AllDevicesSelect(TargetNotUsed); }
  void AllOfflineClick() { AllDevicesSelect(TargetOffline); }
  void HelpBtnClick();
  void ScrollBar1Scroll(int NewPosition);
  // A click on a tree node ticks or unticks it with its descendants and ancestors.
  void OpenTreeViewMouseDown(QTreeWidgetItem* Item);

  void DefaultComboBoxes();
  void LockSelectedDevice();
  void AllDevicesSelect(int AEntry);
  // Reduces each configuration's "Items" to the ticked items.
  void SaveTreeSelections();
  // The tree of the current row.
  void ShowTree(TOpenConfig* Row);
  // Every row but ARow loses its mark.
  void Select(TOpenConfig* ARow);

  // The devices a row may offer: every started device of the manager.
  static std::vector<TDevice*> TargetDevices();
  // The device of that name, none without one: a row names its devices, so that one that
  // went (and another at its address) is not taken for it.
  static TDevice* FindDevice(const AnsiString& Name);
  // "ETH 1.2.3.4", "ETH_v6 <address>", the port name, or the caption without a port.
  static AnsiString GetPort(TDevice* ADevice);
  QPixmap StateImage(int AState) const;
  QPixmap ArrowImage(TTargetImage AImage) const;
  int RowHeight() const;
  int Scaled(int Pixels) const;
  // The application's selection colour, lightened so that the texts on it stay readable.
  QColor SelectionColour() const;

  // Filled by the application before the window is shown, in project order.
  std::vector<std::unique_ptr<TConfigObject>> ConfigList;
  std::vector<std::unique_ptr<TOpenConfig>> ItemList;
  TOpenState OpenState = stIdle;
  int DeviceIndex = 0;
  int LastScrollPos = 0;
  const int Sensitivity = 20;  // pixels per scroll step
  // None once it went: the dialog is kept for the next project, opened for another drive.
  TFreedPtr<TDevice> SelectedDevice;
  bool GroupeOpenOfflineFlag = false;
  AnsiString FDeviceName;  // the row's device being loaded, none between rows
  AnsiString FFileNameOnly;

  QWidget* TopPanel;
  QWidget* RowsPanel;
  QWidget* RowsHost;
  QScrollBar* ScrollBar1;
  QTreeWidget* OpenTreeView;
  QWidget* HelpPanel;
  QPushButton* HelpBtn;
  QPushButton* AllNotUsedBtn;
  QPushButton* AllOfflineBtn;
  QPushButton* CancelBtn;
  QPushButton* OpenProjectBtn;

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  void CreateControls();
  void Translate();
  void AddConfig(int AIndex);
  void ClearRows();
  // The state machine, one step per scheduler round while it runs.
  void OpenConfigStateMachine();
  void TempDeviceStep();
  void WaitUntilLoadStep();
  // A load that cannot start, or a device that failed or went: the row counts as failed.
  void RowFailed();
  void NextRow();
  void Finish();
  bool StartLoad(TDevice* ADevice, TSLDictionary* AConfig);
  void StartWriteConfigPar(TDevice& ADevice);
  void WriteConfigParEnd();
  void InstallLoadFinished();
  void EnableChoice(bool Enabled);

  TOfflineDeviceOpener* FOpener;
  std::unique_ptr<TExecuteControl> OpenExecuteControl;
  bool FLoadFinishedFlag = false;
  bool FParWritenFinishedFlag = false;
  bool FEarlierRowFailed = false;  // while a row loads: whether a row before it failed
  bool FShown = false;
  TParameterTextWrite FNameWrite;
  // How much wider than designed each fitted column is, in the window's headings and in
  // the rows: as wide as its longest text.
  std::array<int, TOpenConfig::FittedColumns> FWidened{}, FRowsWidened{};
  void FitColumns();
  // How much each fitted column widens: to its longest text, inside the screen's width.
  std::array<int, TOpenConfig::FittedColumns> ColumnExtras() const;
};

}  // namespace vt
