// String parameters; see StringParameters.h.
#include "parameters/values/StringParameters.h"

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "parameters/service/ParameterService.h"
#include "platform/Exceptions.h"

namespace vt {

namespace {

// Erased drive memory reads as 0xFF.
constexpr char ErasedByte = '\xFF';

}  // namespace

// ---- TGenericStrParameter ----

void TGenericStrParameter::GetScaledValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  Value.UnitStr = TUnitStr();
  Value.ValueStr = GetStrValue();
}

void TGenericStrParameter::GetScaledRAMValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  Value.UnitStr = TUnitStr();
  // The flag is tested first because GetRAMStrValue goes through Checked, which raises while the
  // node is not valid.
  Value.ValueStr = FRAMValueExists ? GetRAMStrValue() : AnsiString("***");
}

void TGenericStrParameter::GetScaledNewValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  Value.UnitStr = TUnitStr();
  Value.ValueStr = GetStrNewValue();
}

// ---- TStringParameter ----

TStringParameter::TStringParameter(TParameterService* AOwner, const TSLNamedCollection* ARecord)
    : TTextValueParameter(AOwner, ARecord, "String", "String Parameter") {}

AnsiString TStringParameter::Checked(TParameterStr& Text) {
  // Committed and RAM text share this test, so a RAM text also raises while the node is not valid.
  if (!GetValid()) throw Exception("Parameter with name " + FCaption.str() + " is not valid");
  if (!Text.empty() && Text.str()[0] == ErasedByte) {
    AnsiString shown = Text;
    // Only the first character is replaced and the length stays: four 0xFF bytes become one 0x00
    // and three 0xFF.
    shown[0] = '\0';
    Text = shown;
  }
  return Text;
}

AnsiString TStringParameter::GetStrValue() { return Checked(FDataCache); }

AnsiString TStringParameter::GetRAMStrValue() { return Checked(FRAMValue); }

AnsiString TStringParameter::GetStrNewValue() {
  if (!GetValid()) throw Exception("Parameter not valid");
  return FNewDataCache;
}

void TStringParameter::SetStrValue(const AnsiString& Value) {
  // The committed text waits for a commit. The service is given the stored text, so a name beyond
  // 64 characters reaches it already cut.
  FTempCache = Value;
  KeepDefinitionFileName(FTempCache);
}

AnsiString TStringParameter::EncodePendingValue() { return FTempCache.str().substr(0, FMaxSize); }

void TStringParameter::CommitRead() {
  RenameDevice(FTempCache);
  CopyTempToData();
}

void TStringParameter::CommitWrite() {
  // Cutting first makes the device's caption and the committed text match the bytes sent: with
  // MaxSize 32, a pending text of 40 characters is committed as its first 32.
  FTempCache = EncodePendingValue();
  CommitRead();
}

bool TStringParameter::ProcessUpdate(TTalkActor* Actor, TBasicTalkService* TalkService) {
  const bool taken = TTelegramParameter::ProcessUpdate(Actor, TalkService);
  // Must follow the shared read, which can replace the pending text; the name handed over is
  // whatever is pending afterwards.
  KeepDefinitionFileName(FTempCache);
  return taken;
}

void TStringParameter::SetMultValue(std::string_view Raw, std::uint8_t RamFlag) {
  // The text goes straight to its copy and not through FTempCache, so an edit still pending
  // survives a batched reply.
  const AnsiString text = CutAtNul(Raw);
  RenameDevice(text);
  (RamFlag == 1 ? FRAMValue : FDataCache) = text;
  KeepDefinitionFileName(text);
}

void TStringParameter::SetSafetyPar(const AnsiString& Raw, bool Login) {
  FDataCache = CutAtNul(Raw);
  // At login the new text starts equal to the committed one, so IsSafetyParActual holds; without
  // login a new text already entered is kept.
  if (Login) FNewDataCache = FDataCache;
}

AnsiString TStringParameter::GetSafetyPar() {
  AnsiString text = FNewDataCache;
  // Five characters with MaxSize 8 gain three zero bytes; SetSafetyPar drops such padding again by
  // cutting at the first one.
  if (text.size() < FMaxSize) text.resize(FMaxSize, '\0');
  return text;
}

void TStringParameter::RenameDevice(const AnsiString& Text) {
  if (FMasterUPID != DriveNameUPID) return;
  TDevice* device = FOwner->Device();
  if (device->Caption() != Text) DeviceManager()->SetDeviceCaption(device->Name(), Text);
}

void TStringParameter::KeepDefinitionFileName(const AnsiString& Text) {
  if (FMasterUPID == ActuatorFileUPID) FOwner->ADFOldName = Text;
  if (FMasterUPID == ModuleFileUPID) FOwner->MDFOldName = Text;
}

}  // namespace vt
