// The variable service's data interface "Variables": what a drive configuration keeps of
// its variables. Each section that holds something worth keeping is one data item (type
// "Variables", version 1, named by the section's caption) whose "Items" are the
// configuration records of its variables: every variable of a user's section, the read
// ones of the drive's. Loading one fills a drive section's variables with the stored
// values, and makes a user's section anew.
//
// Threads: the GUI thread only; Execute runs in a step of the module service's execute
// control, and an import holds the service's provider through a client of its own.
#pragma once

#include <set>
#include <vector>

#include "devices/DataInterface.h"

namespace vt {

class TDirItem;
class TExecuteControl;
class TServiceClient;
class TSLArray;
class TVariableService;

class TVariableDataInterface : public TDataInterface {
 public:
  explicit TVariableDataInterface(TVariableService* AOwner) : FOwner(AOwner) {}

  int GetTypeCount() const override { return 1; }
  // "Variables" for 0, else raises "index out of bounds".
  AnsiString GetTypeName(int AIndex) const override;
  // The top sections worth keeping: a user's section with a variable, a drive section
  // the user may read with a read variable in it or below it.
  int GetDataCount() const override;
  // Raises "index out of bounds" past the last such section.
  void GetDataInfo(int AIndex, TDataItem* ADataItem) override;
  // Command 2 stores the item's section into its "Items" (none: empty, the section went
  // since the items were listed); command 3 loads them, holding the service for the
  // step: a record that raises still lets the service go, and fails the item; command 5,
  // before any item loads, refuses an item as PrepareImport says.
  void Execute(TExecuteControl* ExecCtrl) override;
  // The read variables of every section below Dir, depth first, each section once.
  void AddAllVarsToArray(TSLArray& Array, const TDirItem& Dir) const;

 private:
  std::vector<TDirItem*> ExportableSections() const;
  void Export(TExecuteControl& Control, TDataItem& Item) const;
  void Import(TExecuteControl& Control, TDataItem& Item);
  void ImportRecords(TDataItem& Item);
  // The first pass of a load refuses the whole load for an item whose section could not
  // be told apart: a second item of one name, or a new section whose name is taken.
  void PrepareImport(const TDataItem& Item);
  // The import's client when the provider makes it current.
  void ExecuteSetData(TServiceClient* Client);

  TVariableService* const FOwner;
  TServiceClient* TemporaryClient = nullptr;
  TExecuteControl* WaitingExecCtrl = nullptr;
  std::set<AnsiString> FPreparedNames;  // the items of this load's first pass
};

}  // namespace vt
