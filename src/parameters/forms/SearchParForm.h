// The search dialog of the commander's find commands: a UPID, typed in the program's UPID
// display mode, or a piece of a caption. A UPID is checked before the dialog closes with
// OK, so the caller always reads one between 0 and 65535; the last one is kept between
// uses. The caller ticks UPIDTypeChk or CapTypeChk before showing it.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>
#include <cstdint>

#include "platform/TextConversion.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vt {

// The UPID of a search text: decimal, or in hexadecimal with blanks and tabs around it,
// an optional leading "$" and trailing "h" or "H". Raises "Invalid Hexadecimal Value!"
// for an empty hexadecimal text, the number parser's conversion error for one that is
// no number, and the range message for one outside 0 to 65535 (FFFFh).
std::int32_t SearchTextToUPID(const AnsiString& Text, bool Hex);

class TSearchParForm : public QDialog {
 public:
  explicit TSearchParForm(QWidget* Parent = nullptr);

  std::int32_t UPID() const { return FUPID; }
  void SetUPID(std::int32_t Value) { FUPID = Value; }
  const AnsiString& SearchCaption() const { return FCaption; }

  QLabel* Label2;
  QRadioButton* UPIDTypeChk;
  QRadioButton* CapTypeChk;
  QLabel* SearchTypeLbl;
  QLineEdit* UPIDEdit;
  QPushButton* Button1;
  QPushButton* Button2;

 protected:
  void showEvent(QShowEvent* Event) override;
  // Only a close with OK is checked; a refused entry keeps the dialog open.
  void done(int Result) override;

 private:
  void FormShow();
  void UPIDTypeChkClick();
  void CapTypeChkClick();
  // The label and the edit for the UPID choice: the stored UPID in the display mode.
  void ShowUPID();
  bool FormCloseQuery();

  std::int32_t FUPID = 0;
  AnsiString FCaption;
};

}  // namespace vt
