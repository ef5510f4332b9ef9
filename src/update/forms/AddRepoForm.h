// The dialog "Add new repository" that adds or edits one motor-data repository.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include "update/Repositories.h"

class QLineEdit;
class QPushButton;

namespace vt {

class TAddRepo : public QDialog {
 public:
  explicit TAddRepo(QWidget* Parent = nullptr);

  void ClearEdts();
  // Fills the edits from RepoObj.
  void EditRepo();

  TRepoObj* RepoObj = nullptr;  // the record edited, set by the caller before showing

  QLineEdit *RepoNameEdt, *URLEdt, *UserNameEdt, *PasswordEdt, *DateEdt;
  QPushButton *OkBtn, *CancelBtn;

 private:
  void OkBtnClick();
  void CancelBtnClick();
};

}  // namespace vt
