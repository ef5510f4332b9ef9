// The scan's adapter form ("Choose the Interface"): the network interface a scan goes out
// on, the IP version and whether to ask one drive group only; and the scan's progress
// form ("Scanning ..."), a read-only log the shell fills while replies come in.
// GUI thread only.
#pragma once

#include <QDialog>

#include <functional>

#include "comm/ports/AdapterList.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace vt {

class TProgramRegistry;
class TToggleSwitch;

class TAdapterForm : public QDialog {
 public:
  // Settings: the per-user view settings, whose "LoginConfig" the form restores at its
  // first list and writes at "Continue". LastIPVersion: the shell's latest, 4 or 6.
  TAdapterForm(TProgramRegistry& Settings, int LastIPVersion, QWidget* Parent = nullptr);

  void UpdateAdapterList();
  int GetInterfaceCount() const { return static_cast<int>(FAdapterInfoList.size()); }
  bool IPv6Chosen() const;
  // The adapter chosen in the list; none while the list is empty.
  const TAdapterInfo* ChosenAdapter() const;
  bool AllGroupsChosen() const;
  int GroupNumber() const;
  // The version the shell keeps for the next scan; set at "Continue".
  int FLastIPVersion;

  AnsiString FInterfaceName;
  int FGroupSelActive = 0;
  int FGroupNumber = 0;

  // Where the adapters come from (the system's by default).
  std::function<void(AnsiString& ErrStr, TAdapterInfoList& List)> ReadAdapters = Get_AdaptersInfo;

 private:
  void Continue();
  void RestoreLoginConfig();
  void ShowVersionColours();

  TProgramRegistry& FSettings;
  TAdapterInfoList FAdapterInfoList;
  bool FirstShow = true;
  QComboBox* AdapterCbo;
  QRadioButton* AllGroupsRadio;
  QRadioButton* OnlyOneRadio;
  QSpinBox* GroupNumberSpin;
  TToggleSwitch* IPVersionToggleSwitch;
  QLabel* IPv4Lbl;
  QLabel* IPv6Lbl;
};

class TScanForm : public QDialog {
 public:
  explicit TScanForm(QWidget* Parent = nullptr);
  QPlainTextEdit* Memo;
};

}  // namespace vt
