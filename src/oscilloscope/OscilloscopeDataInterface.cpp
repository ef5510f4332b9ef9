// The data interface "Oscilloscope"; see OscilloscopeDataInterface.h.
#include "oscilloscope/OscilloscopeDataInterface.h"

#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/SettingsValues.h"
#include "platform/Exceptions.h"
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
  switch (ExecCtrl->Command()) {
    case dcGetData:
      if (const TOsciClient* client = FOwner->GetClient(FOwner->GetClientIndex(WideToAnsi(item->GetDataName()))))
        PutObject(*item->DataDict(), u"Data", FOwner->ClientDictionary(*client).get());
      break;
    case dcPutData:
      FOwner->AddClient(WideToAnsi(item->GetDataName()),
                        CheckedCast<TSLNamedCollection>(item->DataDict()->GetObjWithName(u"Data")), true);
      break;
    case dcBegin: FOwner->Provider().BeginUpdate(); break;
    case dcEnd: FOwner->Provider().EndOfUpdate(); break;
    default: break;
  }
  ExecCtrl->SetStatus(0);
}

}  // namespace vt
