// Saving all variables: before a configuration is saved with its variables, the dialog
// "How to save variables" asks whether to save what was read, read the variables not
// read yet, or read them all, and then reads the variables of each online drive through
// its variable service while the wait window "Information" is shown. The commander's
// read-all command reads all variables of one drive the same way, without dialog or wait
// window. A drive logged out, or a variable section of the drive being read deleted, stops
// the dialog's run: nothing is to be saved then, and the user is told why.
//
// Threads: the GUI thread only. The dialog and the wait window run nested loops in which
// the scheduler keeps running the services' passes.
#pragma once

#include <QDialog>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "devices/DeviceService.h"
#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"
#include "variables/VariableService.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace vt {

class TDevice;
class TDirItem;
class TServiceClient;

// The wait window while a drive's variables are read; the run closes it.
class TInformation : public QDialog {
 public:
  explicit TInformation(QWidget* Parent = nullptr);
  QLabel* Label1;

 protected:
  // Only the run closes the window: Esc and the close button are ignored.
  void reject() override {}
};

class TSaveAllV1 : public QDialog, public TSaveAllRun {
 public:
  enum TStatus : std::uint8_t {
    STReady,
    STReadAllUpdate,
    STReadAllExecute,
    STNotValidUpdate,
    STNotValidExecute,
    STFnSaveUpdate,
    STFnSaveExecute,
    STDeviceUpdate,
    STDeviceExecute,
  };

  // Becomes the variable services' save-all run.
  explicit TSaveAllV1(QWidget* Parent = nullptr);
  ~TSaveAllV1() override;

  // The dialog, then on OK one run per online drive with a variable service, in the
  // device manager's order, each while the wait window is shown. Cyclic reading pauses
  // until the last run has ended, on every way out. A run stopped under a drive logged out
  // or a section deleted ends them all, as Cancel does (Ok_Clickt false), with the users
  // given back and the reason shown.
  void ShowSAV(TDevice* Device);
  // Reads every variable of the drive, without dialog or wait window; nothing for a
  // drive without a variable service. FeedbackFunction hears the end.
  void FReadAllVar(TDevice* Device);
  // Reads the variables of an online drive that have no value yet while the wait window
  // is shown, without dialog; the drive's user is back when it returns. Nothing for a
  // drive that is not online or has no variable service.
  void ReadNotValid(TDevice* Device);

  bool SaveFlag(const TVariableService* Service) const override { return FSaveFlag && Service == FVService.get(); }
  // The answer of the placed requests has come.
  void Continue() override;

  TStatus Status() const { return FStatus; }
  bool ReadAllFlag() const { return FReadAllFlag; }

  // Called once when a read has completed, then cleared.
  std::function<void()> FeedbackFunction;
  // The dialog was left with OK.
  bool Ok_Clickt = false;

  QRadioButton* nSave;
  QRadioButton* readnotvalid;
  QRadioButton* readall;
  QPushButton* OK;
  QPushButton* Cancel;
  TInformation* Information;

 private:
  // One drive's run: its client, the first state, the wait window until the run ends.
  void RunDevice(TDevice& Device, TStatus First);
  void VariableClientUpdate();
  void VariableClientExecute();
  void freadnotvalid();
  void freadall();
  // The drive's user is kept in the module service, which gives it back when its
  // configuration save ends, and becomes "DEVELOPER", who may read every variable.
  void SwitchToDeveloper();
  void EndRun();
  // A drive gone offline or silent past the time-out ends its run.
  void WatchRun();
  void AbortRun(const char* Why);
  // What was freed under a run: the drive, which lets go of it, or one of its sections.
  void DeviceFreed(const TDevice* Device);
  void SectionFreed(const TDirItem* Section);
  // The run ends at once; Why, shown at the end, says that nothing is to be saved.
  void StopRun(const AnsiString& Why);
  // A drive's run that ended without every variable it was to read: the others' runs go
  // on, and the end says that nothing is to be saved, naming the drive and Why.
  void NoteUnread(const AnsiString& Why);
  // Busy service or reader: the client lets the provider go and looks again at its next
  // update, from Update.
  void LookAgain(TStatus Update);
  void ForEachVariable(const std::function<void(TVarItem&)>& Visit) const;
  // A run starts with no read marked failed, and counts at its end the variables whose
  // read it asked for got no value; those it never asks for do not count.
  void ForgetFailedReads();
  int FailedReads() const;

  TDevice* FDevice = nullptr;  // none once freed
  TServicePtr<TVariableService> FVService;
  std::int32_t FChoice = 0;  // which read is pending: 0 none, 1 not read ones, 2 all
  std::unique_ptr<TServiceClient> FVariableClient;
  std::int32_t ReceiveDeviceCounter = 0;
  bool FReadAllFlag = false;
  bool FSaveFlag = false;
  TStatus FStatus = STReady;
  WideString TempUserString;
  QTimer FWatch;
  std::chrono::steady_clock::time_point FLastProgress;
  // The drives of the runs under way, compared only, and why they were stopped.
  std::vector<const TDevice*> FDrives;
  AnsiString FStopReason;
  AnsiString FUnread;  // the drives whose variables were not all read, and why
  TFreedWatch<TDevice> FDeviceFreed{[this](const TDevice* Device) { DeviceFreed(Device); }};
  TFreedWatch<TDirItem> FSectionFreed{[this](const TDirItem* Section) { SectionFreed(Section); }};
};

// The program's one, made at first use.
TSaveAllV1& SaveAllV1();
void FreeSaveAllV1();

}  // namespace vt
