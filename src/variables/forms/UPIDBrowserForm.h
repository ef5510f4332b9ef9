// The UPID browser: the modal dialog with which the user picks the UPID of a parameter or
// a variable of one device, or collects a list of them. It browses a copy of the device's
// parameter folders and variable sections, made afresh for each call and freed when the
// call returns, so that nothing the user does here touches the device's own tree. The
// device freed while it is browsed (logged out) ends the call as Cancel does.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <vector>

#include "parameters/values/UPIDTexts.h"
#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

class TDevice;
class TDirItem;
class TEntryItem;
class TEntryManager;
class TGenericDirParameter;
class TModelItem;
class TModelManager;
class TModelTreeWidget;
class TParameter;
class TVarItem;

// One collected item: Key is its master UPID in decimal; a parameter's is set.
struct TUPIDListEntry {
  AnsiString Key;
  TParameter* Parameter = nullptr;
};
using TUPIDList = std::vector<TUPIDListEntry>;

// What GetUPID offers (VarEnable).
enum TUPIDBrowseMode : int { ubParametersOnly = 0, ubParametersAndVariables = 1, ubVariablesOnly = 2 };

// The browser on Device's parameters and variables at Initial, as the parameter view's
// "UPID Browser..." offers it (SetParameterUPIDChoice); -1 when cancelled.
std::int32_t BrowseParameterUPID(TDevice& Device, std::int32_t Initial);

// The browsed tree and its manager; the manager goes with it.
class TBrAppModItem {
 public:
  TBrAppModItem(TModelTreeWidget* ATreeView, std::unique_ptr<TModelManager> AModelManager);
  ~TBrAppModItem();
  TModelTreeWidget* TreeView;
  std::unique_ptr<TModelManager> ModelManager;
};

class TUPIDBrowserForm : public QDialog {
 public:
  explicit TUPIDBrowserForm(QWidget* Parent = nullptr);
  ~TUPIDBrowserForm() override;

  // The chosen UPID, -1 when cancelled. A list switches on multi-selection: it is
  // emptied on cancel and holds the collected items on OK.
  std::int32_t GetUPID(TDevice* ADevice, std::int32_t AInitUPID, int VarEnable, TUPIDList* AList);

  // Jumps to the UPID typed into UPIDEdt (Enter); a UPID not found, or a drive freed,
  // changes nothing.
  void Button1Click();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildForm();
  void SetPermission();
  void SetInitPath();
  // The path of UPID and whether it names a parameter or a variable the device has.
  AnsiString InitPathOf(std::int32_t UPID, bool& Exists) const;
  AnsiString DefaultPath() const;
  AnsiString DevicePath(const AnsiString& Below) const;
  void GoToPath(const AnsiString& Path);
  void EntryManagerUpdate();
  void ShowEntry(TEntryItem* AEntry);
  void AddListItemsOfGenericDirPar(TGenericDirParameter* Dir);
  void AddListItemsOfVarDirItem(TDirItem* Dir);
  void AddChildNodeRows(TModelItem* Node);
  QTreeWidgetItem* AddRow(const AnsiString& Caption, int Image);
  void SetUPID(std::int32_t UPID, const AnsiString& Path);
  AnsiString EntryPath() const;
  void ListViewChange();
  void ListViewDblClick();
  void AddParameterToList(TParameter* Parameter);
  void AddVariableToList(TVarItem* Variable);
  void AddToList(TUPIDListEntry Entry, std::int32_t MasterUPID);
  void RejectTypedUPID();
  void FreeModel();
  // What the browser shows of a freed section or variable goes (a script may log its drive
  // out while the browser is up): a variable's rows at once; with a section its copy of the
  // tree names, the browsing ends as cancelled.
  void SectionFreed(const TDirItem* Dir);
  void VariableFreed(const TVarItem* Var);

  TDevice* FDevice = nullptr;
  std::uint8_t FPermission = 0x40;
  std::int32_t FUPID = -1;
  std::int32_t FInitUPID = -1;
  bool FInitRequest = false;
  bool FInitUPIDExist = false;
  bool FMulti = false;
  TUPIDList* FUPIDList = nullptr;
  bool fParameterON = false;
  bool FPositioning = false;  // the tree follows a path: one listing at its end
  bool FSectionGone = false;  // its copy of the tree names a freed section: nothing is listed
  std::unique_ptr<TBrAppModItem> CurrentModel;
  TEntryItem* CurrentEntry = nullptr;
  TModelItem* ParModel = nullptr;
  TModelItem* VarModel = nullptr;
  std::unique_ptr<TEntryManager> EntryManager;

  QWidget* MainPanel;
  TModelTreeWidget* MainTreeView;
  QTreeWidget* ListView;
  QLineEdit* UPIDEdt;
  QLabel* PathLbl;
  QLabel* TxtUpidList;
  QLabel* TextUPIDListLabel;
  QPushButton* OkBtn;
  QPushButton* Button2;
  TFreedWatch<TDevice> FDeviceFreed{[this](const TDevice* Device) {
    if (Device != FDevice) return;
    FDevice = nullptr;
    reject();
  }};
  // Last: the watches end first.
  TFreedWatch<TDirItem> FSectionFreed{[this](const TDirItem* Dir) { SectionFreed(Dir); }};
  TFreedWatch<TVarItem> FVariableFreed{[this](const TVarItem* Var) { VariableFreed(Var); }};
};

// The one browser, made at the first call.
TUPIDBrowserForm& UPIDBrowserForm();
// Frees the browser (the program's end, the tests).
void FreeUPIDBrowserForm();

}  // namespace vt
