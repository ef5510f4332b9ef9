// The curve service's data interface "Curves": every curve of both lists as one item of
// the type "Curves", the help curves first; a load puts help curves into the help list,
// download curves into the download list and, on an online drive, writes them into the
// drive before the load ends.
//
// Threads: the GUI thread only; Execute runs in a step of the module service's execute
// control.
#pragma once

#include <cstdint>

#include "devices/DataInterface.h"

namespace vt {

class TCurveService;

class TCurveDataInterface : public TDataInterface {
 public:
  explicit TCurveDataInterface(TCurveService* AOwner) : FOwner(AOwner) {}

  int GetTypeCount() const override { return 1; }
  AnsiString GetTypeName(int) const override { return "Curves"; }
  int GetDataCount() const override;
  void Execute(TExecuteControl* ExecCtrl) override;
  void GetDataInfo(int AIndex, TDataItem* ADataItem) override;
  TCurveService* Owner() const { return FOwner; }

 private:
  void StoreNextCurve(TExecuteControl& ExecCtrl);
  // The first curve of a load asks whether the help list is emptied first.
  void PrepareImport(TExecuteControl& ExecCtrl);
  void RestoreCurve(TExecuteControl& ExecCtrl);
  void Finish(TExecuteControl& ExecCtrl);
  // Continues the load that waits for the download.
  void ExecuteSetData();

  TCurveService* const FOwner;
  std::int32_t CurveIndex = 0;
  bool DeleteFlag = false;
  bool DownloadCurveFound = false;
};

}  // namespace vt
