// The graph's export question "Export Information": the recording's data as a CSV file
// (Yes), the drive's whole configuration through the commander's export (the button
// whose symbol it shows), or nothing. One instance serves the whole program.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace vt {

class TImageList;

class TExportInfoWindow : public QDialog {
 public:
  explicit TExportInfoWindow(QWidget* Parent = nullptr);

  // The texts from the translation table and the export symbol from Images.
  void FormShow(const TImageList* Images);

  QWidget* MainPnl;
  QLabel* InfoLbl1;
  QWidget* SymbolPnl;
  QLabel* SymbolLbl;
  QLabel* SymbolImg;
  QWidget* FooterPnl;
  QPushButton* OkBtn;         // Yes: the recording's data
  QPushButton* ExpConfigBtn;  // OK: the configuration
  QPushButton* CancelBtn;
};

TExportInfoWindow& ExportInfoWindow();
void FreeExportInfoWindow();

}  // namespace vt
