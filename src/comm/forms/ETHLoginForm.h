// The Ethernet scan list ("Login"): one line per drive that answered a scan, with its
// state, address, MAC-ID, group, name, type, release, login ID and password, from which
// the user logs in to all or selected drives, makes them blink, installs firmware on one
// or scans again. It only presents and collects: its modal result tells the shell what to
// do, and the shell reads Checked, UserID and Password of each drive. GUI thread only.
#pragma once

#include <QColor>
#include <QDialog>
#include <QLabel>

#include <memory>
#include <vector>

#include "comm/login/ETHDeviceInfo.h"

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace vt {

class TSLNamedCollection;

// What the shell does after the list closes.
enum TETHLoginResult {
  elrBlink = QDialog::Accepted,  // OK (1)
  elrAbort = 3,
  elrScanAgain = 4,              // Retry
  elrInstall = 5,                // Ignore
  elrLoginSelected = 6,          // Yes
  elrLoginAll = 14,              // YesToAll
};

// Sort columns.
enum TETHSortColumn { escIPAddress, escMACID, escGroup, escDeviceName, escDeviceType, escReleaseInfo };

class TETHLoginForm;

// One line of the list; its controls are children of Panel on the list's scroll box.
class TETHLoginLine {
 public:
  TETHLoginLine(TETHLoginForm& Form, QWidget* Parent, int Index);

  void Show(const TETHDeviceInfo& Device, const QColor& Colour);
  void SetVisible(bool Visible, const QColor& Colour);

  QFrame* Panel;
  QFrame* ChkPnl;
  QCheckBox* LoginChk;
  QLabel* VirtImage;
  QLabel* IPLbl;
  QLabel* MACIDLbl;
  QLabel* GroupLbl;
  QLabel* DeviceNameLbl;
  QLabel* DeviceTypeLbl;
  QLabel* ReleaseInfoLbl;
  QLineEdit* UserIDEdt;
  QLineEdit* PasswordEdt;

 private:
  void SetColour(const QColor& Colour);
  TETHLoginForm& FForm;
};

// A label that tells of clicks and turns blue under the mouse.
class THeaderLabel : public QLabel {
 public:
  THeaderLabel(const QString& Text, QWidget* Parent, std::function<void()> OnClick);

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

 private:
  std::function<void()> FOnClick;
};

class TETHLoginForm : public QDialog {
 public:
  explicit TETHLoginForm(QWidget* Parent = nullptr);
  ~TETHLoginForm() override;

  // The drives of the latest scan and the view settings' "LoginConfig" (or none). A drive
  // at an address listed before keeps its login ID (the shell carried it over); the
  // others start with the default one.
  void Initialize(const TETHDeviceList& Devices, const TSLNamedCollection* LoginConfig);
  int GetNumOfLines() const { return static_cast<int>(LineList.size()); }
  void SetLineVisibility(int Index, bool Visible, const QColor& Colour);
  TETHLoginLine& GetLine(int Index) { return *LineList.at(static_cast<std::size_t>(Index)); }
  // The drive shown in line Index.
  TETHDeviceInfo* DisplayedDevice(int Index) const { return SortedETHDevices.at(static_cast<std::size_t>(Index)); }

  void SortBy(TETHSortColumn Column);
  TETHSortColumn SortedProperty() const { return FSortedProperty; }
  bool SortAscending() const { return FSortAscending; }

  // Set by "Scan Again", cleared by the shell before each showing.
  bool FScanAgain = false;
  // Whether the shell can install firmware on a drive of the list; without it "Install
  // FW on Selected" stays disabled.
  bool FInstallAvailable = false;
  AnsiString FUserName = "User";

  // A line's edits and check box store into their drive.
  void LineChecked(int Index, bool Checked);
  void LineUserID(int Index, const QString& Text);
  void LinePassword(int Index, const QString& Text);
  int Px(int Pixels) const;

 protected:
  void showEvent(QShowEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

 private:
  void CreateControls();
  void UpdateView();
  void UpdateButtons();
  void ToggleHelp();
  void TranslateCaptions();

  std::vector<std::unique_ptr<TETHLoginLine>> LineList;
  TETHDeviceList InputETHDEvices;
  std::vector<TETHDeviceInfo*> SortedETHDevices;
  TETHSortColumn FSortedProperty = escIPAddress;
  bool FSortAscending = true;
  double ScaleMultiplier = 1.0;

  QScrollArea* ScrollBox;
  QWidget* ListBox;
  QFrame* LegendPnl;
  QPushButton* ScanAgainBtn;
  QPushButton* BlinkBtn;
  QPushButton* HelpBtn;
  QPushButton* LoginAllBtn;
  QPushButton* LoginBtn;
  QPushButton* AbortBtn;
  QPushButton* InstallBtn;
};

}  // namespace vt
