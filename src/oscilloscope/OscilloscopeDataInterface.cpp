// The data interface "Oscilloscope"; see OscilloscopeDataInterface.h.
#include "oscilloscope/OscilloscopeDataInterface.h"

#include <optional>

#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/SettingsValues.h"
#include "platform/Exceptions.h"
#include "runtime/objects/AskOutsideStep.h"
#include "runtime/tasks/ExecuteControls.h"

namespace vt {

namespace {

constexpr char16_t OscilloscopeType[] = u"Oscilloscope";
constexpr std::uint16_t OscilloscopeVersion = 1;

}  // namespace

AnsiString TOsciDataInterface::GetTypeName(int) const { return WideToAnsi(OscilloscopeType); }

int TOsciDataInterface::GetDataCount() const { return FOwner->GetClientsCount(); }

void TOsciDataInterface::GetDataInfo(int AIndex, TDataItem* ADataItem) {
  const TOsciClient* client = FOwner->GetClient(AIndex);
  if (!client) throw EListError(AIndex);
  ADataItem->SetDataName(AnsiToWide(client->FName));
  ADataItem->SetDataPath(OscilloscopeType);
  ADataItem->SetTypeName(OscilloscopeType);
  ADataItem->SetVersion(OscilloscopeVersion);
}

void TOsciDataInterface::Execute(TExecuteControl* ExecCtrl) {
  auto* item = static_cast<TDataItem*>(ExecCtrl->Data());
  // A put that waited for its answer has made its recording.
  const bool answered = ExecCtrl->Status() == 1;
  ExecCtrl->SetStatus(0);
  switch (ExecCtrl->Command()) {
    case dcGetData:
      if (const TOsciClient* client = FOwner->GetClient(FOwner->GetClientIndex(WideToAnsi(item->GetDataName()))))
        PutObject(*item->DataDict(), u"Data", FOwner->ClientDictionary(*client).get());
      break;
    case dcPutData:
      if (!answered) PutData(*ExecCtrl, *item);
      break;
    case dcBegin: FOwner->Provider().BeginUpdate(); break;
    case dcEnd: FOwner->Provider().EndOfUpdate(); break;
    default: break;
  }
}

// A recording of another drive type's configuration: whether its samples are fitted to
// this drive is asked first, the load waiting for the answer (AskOutsideStep.h).
void TOsciDataInterface::PutData(TExecuteControl& ExecCtrl, const TDataItem& Item) {
  const std::string name = WideToAnsi(Item.GetDataName());
  const TRef<TSLNamedCollection> data(CheckedCast<TSLNamedCollection>(Item.DataDict()->GetObjWithName(u"Data")));
  if (!FOwner->LoadedOfAnotherDriveType()) {
    FOwner->AddClient(name, data.get(), true);
    return;
  }
  ExecCtrl.Wait(this);
  ExecCtrl.SetStatus(1);
  // Nothing is asked of a drive on its way out: its load ends with it.
  const auto ask = [Owner = FOwner]() -> std::optional<bool> {
    if (Owner->DeviceGoing()) return std::nullopt;
    return AskToFitSamples();
  };
  AskOutsideStep(FOwner, ask, [this, name, data](std::optional<bool> Fit) {
    if (!Fit) return;
    FOwner->AddClient(name, data.get(), true, *Fit);
    TExecuteControl* control = CurrentExecCtrl();
    if (control && control->WaitingObject() == this) control->Continue(this);
  });
}

}  // namespace vt
