// The select-list dialog: the user picks one entry of a list, each entry a text with an
// optional object (the parameter view offers the parameter classes to save, each with
// its class root). OK is refused while nothing is chosen; a double click on an entry
// chooses it and closes with OK.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>
#include <utility>
#include <vector>

#include "platform/TextConversion.h"

class QListWidget;
class QPushButton;

namespace vt {

// The entries: text and object, in list order.
using TSelectListItems = std::vector<std::pair<AnsiString, void*>>;

class TSelectListDlg : public QDialog {
 public:
  // Named "SelectListDlg", captioned "Dialog", with "ListBox", "OKBtn" and "CancelBtn".
  explicit TSelectListDlg(QWidget* Parent = nullptr);

  // Shows the dialog modally: true exactly when closed with OK.
  bool Execute();
  TSelectListItems GetItems() const { return FItems; }
  // Replaces the entries by a copy of Items; nothing is chosen.
  void SetItems(const TSelectListItems& Items);
  // The chosen entry, -1 for none.
  int GetItemIndex() const;
  // -1, or an index outside the list, chooses none.
  void SetItemIndex(int Index);

 protected:
  void done(int Result) override;

 private:
  TSelectListItems FItems;
  QListWidget* ListBox;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

}  // namespace vt
