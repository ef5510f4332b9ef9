// The oscilloscope service's data interface "Oscilloscope": each recording is one data
// item of a drive configuration (type and path "Oscilloscope", version 1, named by the
// recording), its "Data" the recording dictionary; loading one makes the recording anew,
// marked as imported; one of another drive type's configuration waits for the question
// whether its samples are fitted to this drive. A save or load is one update of the
// service's provider.
//
// Threads: the GUI thread only; Execute runs in a step of the module service's execute
// control.
#pragma once

#include "devices/DataInterface.h"

namespace vt {

class TOsciService;

class TOsciDataInterface : public TDataInterface {
 public:
  explicit TOsciDataInterface(TOsciService* AOwner) : FOwner(AOwner) {}

  int GetTypeCount() const override { return 1; }
  AnsiString GetTypeName(int AIndex) const override;
  int GetDataCount() const override;
  void GetDataInfo(int AIndex, TDataItem* ADataItem) override;
  // 2 stores the recording of the item's name (nothing without one), 3 makes one from
  // the item's "Data", 4 and 7 bracket the provider's update.
  void Execute(TExecuteControl* ExecCtrl) override;

  TOsciService* Owner() const { return FOwner; }

 private:
  void PutData(TExecuteControl& ExecCtrl, const TDataItem& Item);

  TOsciService* const FOwner;
};

}  // namespace vt
