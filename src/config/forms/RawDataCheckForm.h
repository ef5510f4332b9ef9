// The raw-data export dialog "Select the data to be exported.": a tree of what the
// commander's raw-data export may write (the parameters, all or the changed ones, single
// help and download curves, the command table entries) and the number form, Hex or Dec.
// The dialog writes nothing: after OK the export asks its getters. The program keeps one
// from start-up; the parameter text export reads its Hex choice also when it was never
// shown.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <memory>

#include "config/SelectionTrees.h"

class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

class TDevice;
class TParameterService;

class TRawDataCheckForm : public QDialog {
 public:
  explicit TRawDataCheckForm(QWidget* Parent = nullptr);
  ~TRawDataCheckForm() override;

  // Builds the tree for the drive's services, none of which is kept; without a parameter
  // service "Parameters" has no box. Curves gives the drive's curves and whether its
  // command table offers entries (its parameter flag is not read).
  void InitExportRawData(TParameterService* AParameterService, const TRawDataSources& Curves = {});

  bool GetExportRawData() const;
  bool GetExportParameters() const;
  // Else only the changed parameters are meant.
  bool GetExportParametersAll() const;
  bool GetExportCurves() const;
  bool GetExportCommandTable() const;
  // False for an index past the curves.
  bool GetExportHelpCurveWithIndex(int Index) const;
  bool GetExportDownloadCurveWithIndex(int Index) const;

  // A press on the tree's selected node, as the mouse gives it.
  void PressNode(QTreeWidgetItem* Item);

  QTreeWidget* TreeView;
  QRadioButton* HexRadio;
  QRadioButton* DecReadio;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void ShowTree();
  void ShowStates();

  std::unique_ptr<TRawDataNode> RootNode;
};

// The program's one, made at start-up (and at first use).
TRawDataCheckForm& RawDataCheckForm();
void FreeRawDataCheckForm();
// The device's parameter service; none without device or service.
TParameterService* ParameterServiceOf(TDevice* Device);
// Numbers of raw-data texts in hexadecimal: the dialog's last choice, Hex before any.
bool RawDataExportInHex();

}  // namespace vt
