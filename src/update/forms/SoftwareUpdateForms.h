// The program's own update: the offer "Software-Update" of a newer release with its notes
// and the start-up check's switch, and "Download Progress" while the new setup file comes.
// The update task decides and downloads; these windows only show and collect.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vt {

class TSoftwareUploadForm : public QDialog {
 public:
  explicit TSoftwareUploadForm(QWidget* Parent = nullptr);

  QLabel *Image1, *Label1;
  QPlainTextEdit* Memo1;
  QCheckBox* CheckBox1;
  QPushButton *Button2, *Button3;

 protected:
  void showEvent(QShowEvent* Event) override;
};

class TSWUploadProgressForm : public QDialog {
 public:
  explicit TSWUploadProgressForm(QWidget* Parent = nullptr);

  QProgressBar* ProgressBar1;
  QPushButton* Button1;

 protected:
  // Closing asks for the download's end as "Cancel Download" does.
  void closeEvent(QCloseEvent* Event) override;
};

}  // namespace vt
