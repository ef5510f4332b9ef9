// The save-configuration selection dialog: which drives go into a saved project
// configuration and, with the advanced option, which data of each. One line per drive
// with a module service; in advanced mode a tree of the clicked line's interfaces and
// items. The dialog writes no file: it leaves each device's save flag, removes the
// interfaces the user unticked from the caller's interface-name list and sets the
// interfaces' import/export lists; before that it reads the variables an online drive
// has not read yet. The program keeps one from start-up; each showing builds its lines
// anew.
//
// A drive freed while the dialog is open (logged out) cancels it: its line keeps no device,
// and the dialog closes, at once or when the variable read under way has ended.
//
// Threads: the GUI thread only; the variable read runs a nested loop while the
// scheduler keeps the services going.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFrame>

#include <functional>
#include <memory>
#include <vector>

#include "config/SelectionTrees.h"
#include "devices/DataInterface.h"
#include "runtime/objects/DummyTree.h"
#include "runtime/objects/FreedNotice.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

class TDevice;

// One drive's line on the dialog's drive panel; a click on it or its labels selects it.
class TDeviceLine : public QFrame {
 public:
  TDeviceLine(QWidget* Parent, int Scale);

  // Fills the line for the device at Index and builds its selection model.
  void DataUpdate(int Index, TDevice* Device, TIntNameList& FIntNameList);
  // The selection model anew: everything ticked.
  void CreateTree(TIntNameList& FIntNameList);

  QCheckBox* DevCheckBox;
  QLabel* DevLineStateImage;
  QLabel* NameLabel;
  QLabel* PortLabel;
  AnsiString DevName, DevPort;
  std::int32_t DeviceIndex = 0;
  bool Selected = false;
  TDeviceState DevState = dstStopped;
  TDeviceType DevType = dtUnknown;
  TDevice* Device = nullptr;  // none once freed
  TDummyTree TRootNode;
  std::function<void(TDeviceLine&)> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  int FScale;  // the monitor's percentage
};

class TSaveConfDlgForm : public QDialog {
 public:
  explicit TSaveConfDlgForm(QWidget* Parent = nullptr);
  ~TSaveConfDlgForm() override;

  // Before each showing: one line per device of the device manager that has a module
  // service. DeviceList (the project's devices) is not consulted.
  void Init(TDevice* GlobalDevice, TIntNameList& FIntNameList, const std::vector<TDevice*>& DeviceList);

  void PanelClick(TDeviceLine& Line);
  void TreeNodeClick(QTreeWidgetItem* Item);
  void SelectAllClick(bool Checked);
  void AdvancedOptionClick(bool Checked);
  void ReadVarBtnClick();
  void NextBtnClick();
  void UpdateScrollbar();

  int LineCount() const { return static_cast<int>(DeviceLineList.size()); }
  TDeviceLine* Line(int Index) const { return DeviceLineList.at(static_cast<std::size_t>(Index)).get(); }

  // The main window's accent colour, which marks the line whose tree is shown.
  QColor AccentColor = QColor(0x2F, 0xC5, 0xB5);
  TDevice* FSelectedDevice = nullptr;
  std::int32_t DeviceIndex = -1;
  std::int32_t ScrollPositionOld = 0;

  QLabel* InfoLabel;
  QCheckBox* SelectAllChkBox;
  QLabel* NameLbl;
  QLabel* PortLbl;
  QWidget* DrivePanel;
  QScrollBar* DriveScrollBar;
  QTreeWidget* TreeView;
  QCheckBox* AdvancedOptionChkBox;
  QPushButton* ReadVarBtn;
  QPushButton* CancelBtn;
  QPushButton* NextBtn;

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void done(int Result) override;

 private:
  void ShowTree(TDeviceLine& Line);
  void ShowStates();
  void ColourLines(const QColor& Colour);
  void PlaceLines();
  // Reads the variables an online drive has not read yet and rebuilds its model.
  void ReadUnreadVariables(TDeviceLine& Line);
  TDeviceLine* SelectedLine() const;
  int LineHeight() const;

  void DeviceFreed(const TDevice* Device);

  std::vector<std::unique_ptr<TDeviceLine>> DeviceLineList;
  TIntNameList* IntNameList = nullptr;
  bool FReading = false;     // the lines' variables are read: closing would free the lines
  bool FDeviceGone = false;  // a line's device was freed since Init
  TFreedWatch<TDevice> FDeviceFreed{[this](const TDevice* Device) { DeviceFreed(Device); }};
};

// The program's one, made at first use.
TSaveConfDlgForm& SaveConfDlgForm();
void FreeSaveConfDlgForm();
// The accent colour of the dialog, made now or later (the program's button colour).
void SetSaveConfDlgAccentColor(const QColor& Color);

}  // namespace vt
