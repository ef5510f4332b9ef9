// The curve data interface; see CurveDataInterface.h.
#include "curves/CurveDataInterface.h"

#include <memory>

#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "platform/Dialogs.h"
#include "runtime/objects/AskOutsideStep.h"
#include "runtime/tasks/ExecuteControls.h"

namespace vt {

// Saves a curve service's curves as data items and loads them back, one Execute call per command.
// Indexes count the help curves first, then the download curves: with 3 help curves, index 4 is
// download curve 1. dcBegin opens a provider update and resets the position and flags that the
// later commands share; dcEnd closes the update. The delete question and the drive download make
// the load wait; both resume it through ExecuteSetData, and status 1 tells the command that its
// wait is over.
int TCurveDataInterface::GetDataCount() const {
  return FOwner->GetNumberOfHelpCurves() + FOwner->GetNumberOfDownloadCurves();
}

void TCurveDataInterface::GetDataInfo(int AIndex, TDataItem* ADataItem) {
  const int help = FOwner->GetNumberOfHelpCurves();
  // When the lookup gives no curve, the name stays unset, while path, type and version are still
  // filled in.
  if (const TCurve* curve = AIndex < help ? FOwner->GetHelpCurveAtIndex(AIndex)
                                          : FOwner->GetDownloadCurveAtIndex(AIndex - help))
    ADataItem->SetDataName(AnsiToWide(curve->GetCurveName()));
  ADataItem->SetDataPath(u"Curves");
  ADataItem->SetTypeName(u"Curves");
  ADataItem->SetVersion(static_cast<std::uint16_t>(TheCurveManager().GetActualVersion()));
}

void TCurveDataInterface::Execute(TExecuteControl* ExecCtrl) {
  // Kept on every command because ExecuteSetData, called later from a callback, has no other way
  // to reach the control.
  SetCurrentExecCtrl(ExecCtrl);
  switch (ExecCtrl->Command()) {
    case dcBegin:
      FOwner->Provider().BeginUpdate();
      CurveIndex = 0;
      DeleteFlag = true;
      DownloadCurveFound = false;
      return ExecCtrl->SetStatus(0);
    case dcGetData:
      StoreNextCurve(*ExecCtrl);
      return ExecCtrl->SetStatus(0);
    case dcPrepareImport:
      // No SetStatus(0) follows here or at dcEnd: both methods may leave status 1 behind to mark a
      // wait.
      return PrepareImport(*ExecCtrl);
    case dcPutData:
      RestoreCurve(*ExecCtrl);
      return ExecCtrl->SetStatus(0);
    case dcEnd:
      return Finish(*ExecCtrl);
    default:
      return;
  }
}

// The chosen items in item order (a save of everything chooses none: every item then);
// past the last curve nothing is stored. Only the saved copy of a download curve says it
// is in the drive: the live curve keeps its own flag.
void TCurveDataInterface::StoreNextCurve(TExecuteControl& ExecCtrl) {
  while (CurveIndex < ImpExpCount() && !GetImpExpDataAt(CurveIndex)) ++CurveIndex;
  const int help = FOwner->GetNumberOfHelpCurves();
  const bool download = CurveIndex >= help;
  const TCurve* curve =
      download ? FOwner->GetDownloadCurveAtIndex(CurveIndex - help) : FOwner->GetHelpCurveAtIndex(CurveIndex);
  if (!curve) return;
  // Moves on only after a curve was found, so the next dcGetData starts its search behind this
  // one.
  ++CurveIndex;
  auto data = MakeRef<TSLDictionary>();
  curve->SaveDataToDict(*data);
  if (download) CheckedCast<TSLDictionary>(data->GetObjWithName(u"Info"))->SetBoolWithName(u"Downloaded", true);
  TSLDictionary& item = *static_cast<TDataItem*>(ExecCtrl.Data())->DataDict();
  if (item.NameExists(u"Data")) item.RemoveObject(u"Data");
  item.AddObject(u"Data", data.get());
}

// The load waits for the answer (AskOutsideStep.h).
void TCurveDataInterface::PrepareImport(TExecuteControl& ExecCtrl) {
  // Read before the status is cleared, or the answered pass would look like a first one.
  const bool answered = ExecCtrl.Status() == 1;
  ExecCtrl.SetStatus(0);
  // The flag falls with the first item even when the help list is empty; otherwise the second item
  // would ask about curves this load has just added.
  if (answered || !std::exchange(DeleteFlag, false) || FOwner->GetNumberOfHelpCurves() == 0) return;
  // The wait is set up before the question, so that ExecuteSetData finds a waiting control
  // whenever the answer comes.
  ExecCtrl.Wait(this);
  ExecCtrl.SetStatus(1);
  AskOutsideStep(
      FOwner,
      [] {
        return MessageDlg(u"Delete all curves in the help window before add the new curves from file?",
                          mtConfirmation, MsgDlgButton(mbYes) | MsgDlgButton(mbNo));
      },
      [this](TModalResult Answer) {
        // Any answer but Yes keeps the curves; the load continues either way.
        if (Answer == mrYes)
          while (TCurve* curve = FOwner->GetHelpCurveAtIndex(0)) FOwner->RemoveEdit(curve);
        ExecuteSetData();
      });
}

// A curve of another version raises; the module service logs it and goes on.
void TCurveDataInterface::RestoreCurve(TExecuteControl& ExecCtrl) {
  const TDataItem& item = *static_cast<TDataItem*>(ExecCtrl.Data());
  const auto& data = *CheckedCast<TSLDictionary>(item.DataDict()->GetObjWithName(u"Data"));
  // The curve keeps the dictionaries it opens: a copy leaves the configuration as it is.
  TRef<TSLDictionary> copy(data.CopyDictionary());
  auto curve = std::make_unique<TCurve>(*item.GetInfoDict(), *copy);
  if (!item.IsDownloadedCurve()) return FOwner->InsertEdit(std::move(curve), FOwner->GetNumberOfHelpCurves());
  // Only the first download curve of a load empties the download list: of three, the second and
  // third just append. A load without any leaves the list alone.
  if (!std::exchange(DownloadCurveFound, true)) {
    while (TCurve* old = FOwner->GetDownloadCurveAtIndex(0)) {
      old->SetDownloaded(false);
      FOwner->RemoveDownload(old);
    }
  }
  // The saved copy says "Downloaded", but this curve has not been written to the drive yet.
  curve->SetDownloaded(false);
  FOwner->InsertDownload(std::move(curve), FOwner->GetNumberOfDownloadCurves());
}

void TCurveDataInterface::Finish(TExecuteControl& ExecCtrl) {
  // Second pass, after the download: the update that dcBegin opened is closed only now.
  if (ExecCtrl.Status() == 1) {
    ExecCtrl.SetStatus(0);
    return FOwner->Provider().EndOfUpdate();
  }
  if (ExecCtrl.Status() != 0) return;
  if (DownloadCurveFound && FOwner->Online()) {
    ExecCtrl.Wait(this);
    ExecCtrl.SetStatus(1);
    return FOwner->Download(false, false, [this](void*) { ExecuteSetData(); });
  }
  FOwner->Provider().EndOfUpdate();
}

void TCurveDataInterface::ExecuteSetData() {
  TExecuteControl* control = CurrentExecCtrl();
  // A callback that comes when the control no longer waits for this object does nothing.
  if (control && control->WaitingObject() == this) control->Continue(this);
}

}  // namespace vt
