// The "Parameter Import Log" window over the program's list of import warnings: one row
// per warning with its type's icon, the list saved to a chosen log file, shown modally
// after a configuration load; and the "Import Log" box that offers it at the end of a
// load with warnings.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>

#include "devices/ImportWarnings.h"
#include "ui/ImageList.h"

class QPushButton;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace vt {

class TImpWarnForm : public QDialog {
 public:
  // Shows AList, which must outlive the window (the program's list by default).
  explicit TImpWarnForm(TImportWarnings& AList = ImportWarnings());

  // Refills the rows from the list: UPID as "1A2Bh", path and message.
  void UpdateAll();
  // Removes every warning from the list and the rows.
  void Clear();

  // The image of each message type's rows: 116 information, 115 warning, 117 change.
  static int ImageIndex(std::int32_t MsgType);
  const TImageList& Images() const { return FImages; }

  QToolBar* ToolBar1;
  QToolButton* SaveWarningsBtn;
  QTableWidget* ListView1;
  QWidget* BottomPanel;
  QPushButton* CloseBtn;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  // The close button's left edge at the bottom panel's middle.
  void PlaceCloseButton();

  TImportWarnings& FList;
  TImageList FImages;
};

// The end of a configuration load that left warnings: the "Import Log" box names the log
// file (its folder left out); its show button refreshes the warnings window and shows it
// modally. True when the user chose to see the warnings.
bool ExecuteImportLogBox(const WideString& LogFileName);

}  // namespace vt
