// The parameter comparison window ("Compare Parameters"): two open devices, the ranges
// to compare, the list of the parameters whose values differ or that only one device has,
// and that list saved as a raw-data text file. It reads the parameter services' values of
// the moment and talks to no drive. Shown modally by the commander's "Compare Parameters".
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include "parameters/data/ParameterComparison.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vt {

class TDevice;
class TExpListView;

class TCompPar1 : public QDialog {
 public:
  explicit TCompPar1(QWidget* Parent = nullptr);

  // Lists the device manager's devices and shows the window modally; does nothing
  // without a device.
  void ShowM();

  QComboBox* ComboBox1;
  QComboBox* ComboBox2;
  QCheckBox* OSBox;
  QCheckBox* MCBox;
  QCheckBox* IntfBox;
  QCheckBox* AppBox;
  QCheckBox* SafetyBox;
  QCheckBox* WritableBox;
  QCheckBox* RawDataCheckBox;
  QLabel* Label3;
  QPushButton* Save;
  QPushButton* Compare;
  QPushButton* Close;
  QWidget* ListViewPanel;
  TExpListView* DiffListView1;

  // Escape closes as the window's close button does.
  void reject() override;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  QWidget* TopPanel();
  QWidget* BottomPanel();
  TDevice* Device(const QComboBox* Box) const;
  // Lists the device manager's devices, the first two chosen; false without a device.
  bool ListDevices();
  // The device lists and range boxes for the two chosen devices.
  void ExecuteChange();
  void ActiveTrees(const TTreeNames& Names1, const TTreeNames& Names2);
  void CompareClick();
  void SaveClick();
  void CloseClick();
  void showData();
  void LayoutButtons();

  QWidget* FBottomPanel;
  TParaObjectList FDeviceList_1;
  TParaObjectList FDeviceList_2;
  TDifferenceList FDifferenceList;
  std::int32_t FUser = 7;
};

// The window, made on first use and kept until FreeCompPar1.
TCompPar1& CompPar1();
void FreeCompPar1();

}  // namespace vt
