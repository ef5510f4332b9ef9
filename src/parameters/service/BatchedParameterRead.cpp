// The batched parameter read; see BatchedParameterRead.h.
#include "parameters/service/BatchedParameterRead.h"

#include <algorithm>

#include "comm/client/ListReads.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkService.h"
#include "devices/Device.h"
#include "parameters/ParameterLimits.h"
#include "parameters/service/MissingUPIDPrompt.h"
#include "parameters/service/ParameterService.h"
#include "parameters/service/ParameterTelegrams.h"
#include "parameters/values/FloatParameters.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/RadioParameters.h"
#include "platform/Format.h"
#include "runtime/objects/AskOutsideStep.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/ApplicationState.h"

namespace vt {

namespace {

// The value of Bytes as an unsigned little-endian number.
std::uint64_t LittleEndianValue(std::string_view Bytes) {
  std::uint64_t v = 0;
  // Goes from the last byte to the first, so the bytes 34 12 give 0x1234. Bytes after the eighth
  // are ignored, and no bytes give 0.
  for (std::size_t i = std::min<std::size_t>(Bytes.size(), 8); i-- > 0;)
    v = v << 8 | static_cast<std::uint8_t>(Bytes[i]);
  return v;
}

// The classes whose batched value goes in as raw bytes.
bool TakesRawBytes(TParameter* P) {
  // Some types are known by their type text, the others by their class. A parameter matching
  // neither is set as a number in SetDataToParameter.
  const AnsiString& type = P->TypeStr();
  return type == "String" || type == "UInt16 Enumerator" || type == "UInt32 Enumerator" || type == "UInt8 Enumerator" ||
         dynamic_cast<TRadioDir16Parameter*>(P) || dynamic_cast<TRadioDir8Parameter*>(P) ||
         dynamic_cast<TRadioDir32Parameter*>(P) || dynamic_cast<TRadioDirBitParameter*>(P) ||
         dynamic_cast<TGenericIntParameter*>(P) || dynamic_cast<TGenericFloatParameter*>(P);
}

}  // namespace

// NewParameter gathers parameters in a ROM and a RAM list until one no longer fits, then
// SendMultParameter requests one list. That list stays filled while its request is out, because
// ListAnswer walks it to split the answer; then Drop empties it and ParameterWorkExecute goes on.
// When an answer cannot be split, SendinSingle and SingleAnswer read the same list one by one, and
// SingleFlag tells ReciveMultParameter which of the two ways an answer belongs to.
TReadMultParameter::TReadMultParameter(TParameterService* AService) : FService(AService) {}

// ---- Capacity ----

bool TReadMultParameter::DriveReadsRAMLists(std::uint8_t ProtocolVersion, std::uint8_t CommandSetVersion) {
  // Protocols 0x50 to 0x5F need command set 2 or higher, those from 0x60 on need 3: 0x55 with set
  // 2 passes, 0x60 with set 2 does not. Below 0x50 the result is false.
  if (ProtocolVersion >= 0x50 && ProtocolVersion <= 0x5F) return CommandSetVersion > 1;
  return ProtocolVersion >= 0x60 && CommandSetVersion > 2;
}

bool TReadMultParameter::DriveReadsRAMLists() const {
  // Without a talk service the versions are unknown and the answer is no, which keeps parameters
  // with a ROM address out of the RAM list.
  const auto* talk = FService->Device()->Sibling<TTalkService>("TalkService");
  return talk && DriveReadsRAMLists(talk->ProtocolVersion(), talk->CommandSetVersion());
}

namespace {

int FrameLimit(TParameterService* Service) {
  const auto* talk = Service->Device()->Sibling<TTalkService>("TalkService");
  return ListFrameLimit(talk ? talk->MaxBufferSize() : 0);
}

}  // namespace

int TReadMultParameter::ByteBudget() const {
  // Worked out on each call, so a changed setting or buffer size counts from the next offer on.
  return ListValueBudget(ApplicationState().MultiReadSize, FrameLimit(FService));
}

int TReadMultParameter::MaxListEntries() const { return ListMaxEntries(FrameLimit(FService)); }

bool TReadMultParameter::Fits(TCommand Command, std::int32_t Size) {
  // Two limits hold at once, the bytes of the values and the number of entries. With a budget of
  // 100 and 96 bytes listed, a size of 4 still fits and 5 does not.
  return LengthOf(Command) + Size <= ByteBudget() &&
         static_cast<int>(ListOf(Command).size()) < MaxListEntries();
}

bool TReadMultParameter::Listable(TParameter* Parameter) const {
  const std::int32_t size = Parameter->GetSize();
  // A value larger than the whole budget would not fit even into an empty list, so NewParameter
  // must not wait for room for it.
  if (size <= 0 || size > ByteBudget() || MaxListEntries() < 1) return false;
  if (Parameter->AddrUsage() & AddrRomRead) return true;
  return (Parameter->AddrUsage() & AddrRamRead) && DriveReadsRAMLists();
}

int TReadMultParameter::RAMROMListFlag() const {
  // Bit 0 stands for a filled ROM list, bit 1 for a filled RAM list; SendLast takes 3 as both
  // filled.
  return (MessageList.empty() ? 0 : 1) | (MessageRAMList.empty() ? 0 : 2);
}

// ---- Offers ----

void TReadMultParameter::AddToList(TParameter* Parameter) {
  if (Parameter->IsSafetyParameter()) {
    // Never read in a list; unmarked, so that a later transaction may mark it again.
    Parameter->ClrAttrFlag(AttrReadPending);
    return;
  }
  const std::int32_t size = Parameter->GetSize();
  const bool rom = (Parameter->AddrUsage() & AddrRomRead) != 0;
  if (rom) {
    MessageList.push_back(Parameter);
    StorageLength += size;
  }
  // A parameter without a ROM address goes to the RAM list alone. One with both addresses can
  // stand in both lists, and its size is then counted in each.
  if (!rom || ((Parameter->AddrUsage() & AddrRamRead) && DriveReadsRAMLists())) {
    MessageRAMList.push_back(Parameter);
    StorageRAMLength += size;
  }
}

std::uint8_t TReadMultParameter::NewParameter(TParameter* UParameter, bool LastFlag) {
  // While the one-by-one reading runs, an offer only requests the entry at SingleIndex; UParameter
  // is not added.
  if (SingleFlag == 1) {
    SendinSingle();
    return MultSingleSent;
  }
  LastParameter = false;
  // Offered again after the list before it went out: it is in its lists already.
  if (LastParameterAdded) return SendLast();
  if (!Listable(UParameter)) {
    // Read singly by the work step once nothing is in flight.
    SendAny();
    return MultListSent;
  }
  const std::int32_t size = UParameter->GetSize();
  const bool rom = (UParameter->AddrUsage() & AddrRomRead) != 0;
  const bool ram = !rom || ((UParameter->AddrUsage() & AddrRamRead) && DriveReadsRAMLists());
  const bool safety = UParameter->IsSafetyParameter();
  // Safety parameters skip the checks for room, since AddToList does not list them.
  if (!safety && rom && !Fits(TCommand::ROM, size)) {
    // With both lists full the RAM list goes first. UParameter is in neither list yet and has to
    // be offered again; it is added once both have room.
    SendMultParameter(ram && !Fits(TCommand::RAM, size) ? TCommand::RAM : TCommand::ROM);
    return MultListSent;
  }
  if (!safety && ram && !Fits(TCommand::RAM, size)) {
    SendMultParameter(TCommand::RAM);
    return MultListSent;
  }
  AddToList(UParameter);
  if (!LastFlag) return MultAdded;
  // Remembers that the last parameter is listed, so that offering it again leads straight to
  // SendLast and does not list it twice.
  LastParameterAdded = true;
  return SendLast();
}

std::uint8_t TReadMultParameter::SendLast() {
  // With both lists filled, the RAM list goes out and LastParameter stays false; the next call
  // finds only the ROM list and sends that as the last one.
  switch (RAMROMListFlag()) {
    case 0:
      return MultNothingLeft;
    case 3:
      SendMultParameter(TCommand::RAM);
      return MultListSent;
    default:
      LastParameter = true;
      SendAny();
      return MultLastSent;
  }
}

void TReadMultParameter::SendAny() {
  // With both lists empty this picks ROM, and SendMultParameter then sends nothing and sets
  // NoLengthFlag.
  SendMultParameter(MessageRAMList.empty() ? TCommand::ROM : TCommand::RAM);
}

void TReadMultParameter::SendMultParameter(TCommand Command) {
  // Set before the request goes out: the answer is stored with this flag, and SendinSingle chooses
  // its read mode by it.
  RAMFlag = Command == TCommand::RAM ? 1 : 0;
  const std::vector<TParameter*>& list = ListOf(Command);
  NoLengthFlag = list.empty();
  if (NoLengthFlag) return;
  // One mode byte, then two bytes for each UPID, the low one first: 0x1234 goes out as 34 12. The
  // answer is split in this same order.
  std::string payload(1, static_cast<char>(Command == TCommand::RAM ? GetModeRAMList : GetModeROMList));
  for (const TParameter* p : list) {
    payload += static_cast<char>(p->UPID() & 0xFF);
    payload += static_cast<char>(p->UPID() >> 8 & 0xFF);
  }
  FService->GetRequest(payload, [this](TTalkActor* Actor) { ReciveMultParameter(Actor); });
}

void TReadMultParameter::Abandon() {
  // Drop comes before Clear, as it needs the filled lists to find the parameters whose pending
  // mark must go. Clear alone would leave them marked.
  Drop(TCommand::ROM);
  Drop(TCommand::RAM);
  Clear();
}

void TReadMultParameter::Clear() {
  MessageList.clear();
  MessageRAMList.clear();
  StorageLength = StorageRAMLength = 0;
  SingleIndex = 0;
  SingleFlag = 0;
  LastParameter = LastParameterAdded = NoLengthFlag = false;
  FErrors = 0;
}

// ---- Answers ----

bool TReadMultParameter::Starting() const { return FService->ServiceStatus() == dsStarting; }

void TReadMultParameter::ReciveMultParameter(TTalkActor* Actor) {
  if (SingleFlag == 1)
    SingleAnswer(Actor);
  else
    ListAnswer(Actor);
}

// True means that the same request is to be sent again. During the login the first failure aborts
// the login and nothing is repeated. Afterwards up to MaxLoginReadRepeats failures in a row are
// repeated: with a limit of 3, the fourth returns false and the count starts again at 0.
bool TReadMultParameter::Repeat(std::span<TParameter* const> Read, std::uint8_t Status) {
  if (Starting()) {
    FErrors = 0;
    // front() must not be called on an empty span, so the abort then names no parameter.
    if (Read.empty())
      FService->AbortLogin();
    else
      FService->AbortLogin(*Read.front(), Read.size(), Status);
    return false;
  }
  if (++FErrors <= MaxLoginReadRepeats) return true;
  FErrors = 0;
  return false;
}

void TReadMultParameter::Drop(TCommand Command) {
  for (TParameter* p : ListOf(Command)) p->ClrAttrFlag(AttrReadPending);
  ListOf(Command).clear();
  LengthOf(Command) = 0;
}

void TReadMultParameter::ListAnswer(TTalkActor* Actor) {
  const TCommand command = InFlight();
  const std::uint8_t result = Actor->GetResult();
  // The status does not say which entry was unknown, so the whole list is read one by one from its
  // start, which finds it.
  if (result == ParStatusUnknownUPID) {
    FErrors = 0;
    SingleIndex = 0;
    return SendinSingle();
  }
  if (result != ParStatusOk) {
    if (Repeat(ListOf(command), result)) return SendMultParameter(command);
    // The list is left as it is and no further work is started. In any other state each entry's
    // failure is noted, the list is dropped and the work goes on.
    if (Starting() || FService->ServiceStatus() == dsError) return;
    for (TParameter* p : ListOf(command)) FService->NoteFailure(p, result);
    Drop(command);
    return FService->ParameterWorkExecute();
  }
  FErrors = 0;
  // An answer that is not the listed values to the byte cannot be split among them: they
  // are read one by one.
  const std::string data = FService->GetResponse(*Actor);
  if (data.size() != static_cast<std::size_t>(LengthOf(command))) {
    SingleIndex = 0;
    return SendinSingle();
  }
  std::size_t offset = 0;
  // The length check above lets the sizes cut the answer without a gap: sizes 2, 4 and 1 take
  // bytes 0 to 1, 2 to 5 and 6.
  for (TParameter* p : ListOf(command)) {
    const auto size = static_cast<std::size_t>(p->GetSize());
    SetDataToParameter(p, std::string_view(data).substr(offset, size), RAMFlag);
    offset += size;
  }
  Drop(command);
  FService->ParameterWorkExecute();
}

void TReadMultParameter::SendinSingle() {
  const TCommand command = InFlight();
  const std::vector<TParameter*>& list = ListOf(command);
  // Requests the entry at SingleIndex. Past the end, the one-by-one reading is over: index and
  // flag are reset, so that the next answer counts as a list answer again, and the list is
  // dropped.
  if (SingleIndex < static_cast<std::int32_t>(list.size())) {
    SingleFlag = 1;
    const TParameter* p = list[static_cast<std::size_t>(SingleIndex)];
    FService->GetRequest(ParameterPayload(RAMFlag == 1 ? GetModeRAM : GetModeROM, p->UPID()),
                         [this](TTalkActor* Actor) { ReciveMultParameter(Actor); });
    return;
  }
  SingleIndex = 0;
  SingleFlag = 0;
  Drop(command);
  FService->ParameterWorkExecute();
}

void TReadMultParameter::SingleAnswer(TTalkActor* Actor) {
  // The lists were given up meanwhile: the fall-back ends.
  if (SingleIndex >= static_cast<std::int32_t>(ListOf(InFlight()).size())) return SendinSingle();
  TParameter* p = ListOf(InFlight())[static_cast<std::size_t>(SingleIndex)];
  std::uint8_t result = Actor->GetResult();
  const std::string data = FService->GetResponse(*Actor);
  const auto size = static_cast<std::size_t>(p->GetSize());
  if (result == ParStatusOk && data.size() != size) {
    // A value of another size is not this parameter's: after the start the read failed;
    // during the login it stays not valid, as a description that does not match the
    // drive must not stop it.
    LogError(Format("TReadMultParameter.SingleAnswer: the answer for UPID %4.4xh holds %d bytes, not the %d of '%s'",
                    p->UPID(), static_cast<int>(data.size()), static_cast<int>(size), p->Caption()));
    result = ParStatusNoValue;
  }
  // The order of the cases matters: a missing value is passed over only during the login, and what
  // no earlier case takes goes to Repeat. Cases that return here skip NextSingle, so SingleIndex
  // still points at this entry.
  if (result == ParStatusOk) {
    FErrors = 0;
    SetDataToParameter(p, data, RAMFlag);
  } else if (result == ParStatusNoValue && Starting()) {
    FErrors = 0;
    p->ClrAttrFlag(AttrReadPending);
  } else if (result == ParStatusUnknownUPID || result == ParStatusNoData) {
    FErrors = 0;
    p->ClrAttrFlag(AttrReadPending);
    // The reading pauses here; the answer to the question decides whether it goes on.
    return ReportMissing(*p);
  } else if (Repeat({&p, 1}, result)) {
    return SendinSingle();  // the same UPID again
  } else if (FService->ServiceStatus() == dsError) {
    return;
  } else {
    FService->NoteFailure(p, result);
    p->ClrAttrFlag(AttrReadPending);
  }
  NextSingle();
}

void TReadMultParameter::NextSingle() {
  // The index moves on only here, so a repeat asks for the same UPID again.
  ++SingleIndex;
  SendinSingle();
}

// Asked once the step has ended: inside it, the question held every other task, a log-out
// too; the read goes on with the answer only while the service is there.
void TReadMultParameter::ReportMissing(const TParameter& Parameter) {
  // The UPID is copied into the question, which runs later and so does not depend on the reference
  // to Parameter.
  AskOutsideStep(FService, [upid = Parameter.UPID()] { return MissingUPIDAborts(upid); }, [this](bool Aborts) {
    if (!Aborts) return NextSingle();
    if (Starting()) return FService->AbortLogin();
    // After the start there is no login to abort: the rest of the list is given up.
    SingleIndex = static_cast<std::int32_t>(ListOf(InFlight()).size());
    // With the index past the end, SendinSingle takes its closing branch: it clears the pending
    // marks, empties the list and lets the service work on.
    SendinSingle();
  });
}

void TReadMultParameter::SetDataToParameter(TParameter* Parameter, std::string_view Bytes, std::uint8_t RamFlag) {
  if (Parameter->TypeStr() == "Bool") {
    // Only the number 1 is true; a byte 02 gives false.
    Parameter->SetBoolValue(LittleEndianValue(Bytes) == 1);
    Parameter->SetMultBoolValue(RamFlag);
  } else if (TakesRawBytes(Parameter)) {
    Parameter->SetMultValue(Bytes, RamFlag);
  } else {
    // The bytes count as unsigned, so a single byte FF goes in as 255.
    Parameter->SetIntValue(usSI, static_cast<std::int64_t>(LittleEndianValue(Bytes)));
  }
  // Also clears the pending mark, so a parameter that has its value no longer counts as waiting;
  // the service is told last, when the marks are in place.
  Parameter->SetAttrFlag(AttrChanged | AttrValid);
  Parameter->ClrAttrFlag(AttrReadPending);
  FService->SetChangeFlags();
}

}  // namespace vt
