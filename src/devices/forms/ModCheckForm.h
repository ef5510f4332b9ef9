// The configuration item selection: a tree in which the user ticks what goes into a
// configuration export (devices, their data interfaces and data objects) or what is
// taken from a configuration on import. OK writes the choice back: into the interface-
// name list and the interfaces' import/export lists, or by removing the unticked items
// from the configuration's "Items".
//
// Threads: the GUI thread only; modal.
#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "devices/DataInterface.h"
#include "devices/Device.h"
#include "runtime/objects/LookAgain.h"
#include "sl/values/Arrays.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

class TDevice;

class TModCheckForm : public QDialog {
 public:
  // Named "ModCheckForm"; the tree is "TreeView", the buttons "OkBtn" (mrOk) and
  // "CancelBtn" (mrCancel).
  explicit TModCheckForm(QWidget* Parent = nullptr);

  // The export tree of the devices (in order) and the interfaces of AList that name
  // them; AList is edited in place (permissions now, the choice at OK) and must outlive
  // the dialog's use. Every listed interface's import/export list is refilled, all "TRUE".
  void InitExport(TIntNameList& AList, const std::vector<TDevice*>& DeviceList);
  // The import tree of a configuration's "Items"; OK removes the unticked items.
  void InitImport(TSLArray* ItemsArr);

  QTreeWidget* TreeView() const { return FTreeView; }
  // State index of a node: 1 ticked, 2 not ticked, 0 a separator.
  static int StateOf(const QTreeWidgetItem* Node);

  void done(int Result) override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  enum TNodeKind { nkRoot, nkDevice, nkSeparator, nkInterface, nkGroup, nkData, nkType };

  QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, const QString& Text, TNodeKind Kind, int Image);
  void BeginTree(const char* Caption, const char* RootText);
  void AddDevice(TDevice* Device, bool First);
  void AddInterface(QTreeWidgetItem* DeviceNode, TDevice* Device, TDataInterface* Interface);
  void TreeViewMouseDown(QTreeWidgetItem* Node);
  void FormCloseExport();
  void FormCloseImport();

  QTreeWidget* FTreeView;
  bool EnabledClick = false;
  TIntNameList* FIntNameList = nullptr;
  TSLArray* FItemsArray = nullptr;
  bool ExportFlag = true;
  // The export's devices: the choice is taken at OK only while each is still there, with
  // the list and interfaces it owns.
  std::optional<TLookAgain<>> FDevices;
};

// Makes the dialog the handler of the export selection (SelectExportItems).
void InstallItemSelectionDialog();

}  // namespace vt
