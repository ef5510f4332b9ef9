// "Add userdefined variables": a developer adds a memory variable (name, 32-bit
// hexadecimal address, integer type) to the section "User Defined" of a drive and hands
// it to the control panel's list of extra variables. The opener sets the device first.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vt {

class TDevice;
class TVarItem;
class TVariableService;

// The address of an 8-character text, its halves read as hexadecimal (blanks skipped,
// either letter case); none for any other length or a half holding another character.
std::optional<std::uint32_t> UserVariableAddress(const AnsiString& Text);

class TUserdefvarDialog : public QDialog {
 public:
  explicit TUserdefvarDialog(QWidget* Parent = nullptr);

  // The list of "User Defined" by caption; the item's variable fills the edits.
  void UserDefListViewSelectItem();
  // Hides the dialog, then adds the variable, or finds the one of that caption and
  // address, and hands it to the control panel; "Address is not correct" for an address
  // that is not 8 hexadecimal digits, 0, or a drive without both services.
  void OkButtonClick();
  void CancelButtonClick() { hide(); }

  QListWidget* UserDefListView;
  QLabel* VarNameLbl;
  QLineEdit* VarNameEdt;
  QLabel* VarAddrLbl;
  QLineEdit* VarAddrEdt;
  QLabel* VarTypeLbl;
  QComboBox* VarTypeCmBox;
  QPushButton* OkButton;
  QPushButton* CancelButton;
  TFreedPtr<TDevice> FDevice;  // none once freed (logged out)
  // The variable chosen or made last; none once it is freed.
  TFreedPtr<TVarItem> FVarItem;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  TVariableService* Service() const;
};

}  // namespace vt
