// The telegram patterns; see TelegramPatterns.h and TalkPattern.h.
#include "comm/client/TelegramPatterns.h"

#include <algorithm>

#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace vt {

// ---- What every kind shares ----

std::string TAnswerFields::Rest(std::size_t Max) {
  // FPos counts from 1. The clamp to the frame's size is needed because substr raises out_of_range
  // for a start beyond the end; at the end it gives an empty string instead.
  const std::size_t from = std::min<std::size_t>(FPos - 1, FFrame.size());
  std::string bytes = FFrame.substr(from, Max);
  // Moves by the bytes taken, not by Max: at FPos 4 in a 10-byte frame, Rest(16) returns 7 bytes
  // and leaves FPos at 11.
  FPos += static_cast<int>(bytes.size());
  return bytes;
}

// The header is copied over the start of DataRec before the record is handed over, so every record
// must begin with a TServiceRecordHeader and RecSize must cover it.
void TTalkPattern::Put(TTalkActor& Actor, int RecSize, void* DataRec, std::int32_t User) const {
  const TServiceRecordHeader header{PatternClass().GetPatternId(), FTalkId, FOwner->Serial(), 0, User};
  std::memcpy(DataRec, &header, sizeof header);
  Actor.AddData(RecSize, DataRec);
}

// DataRec is filled before the header is checked, so after an exception it already holds the
// foreign record and must not be used.
void TTalkPattern::Get(const TTalkActor& Actor, int RecSize, void* DataRec) const {
  Actor.GetData(RecSize, DataRec);
  TServiceRecordHeader h;
  std::memcpy(&h, DataRec, sizeof h);
  // A record belongs to this pattern only if kind, command byte and service serial all match; two
  // patterns of one kind with different command bytes reject each other's records. User is not
  // compared.
  if (h.TalkPat != PatternClass().GetPatternId() || h.TalkIdt != FTalkId || h.TalkSrv != FOwner->Serial())
    throw Exception(Format("%s.Get: error in record header", PatternClass().ClassName()));
}

// ---- Kinds ----

TPatternKind<TLoginData> TLoginPattern::Kind("TLoginPattern");
TPatternKind<TGetWordData> TGetWordPattern::Kind("TGetWordPattern");
TPatternKind<TSetWordData> TSetWordPattern::Kind("TSetWordPattern");
TPatternKind<TGetBlockData> TGetBlockPattern::Kind("TGetBlockPattern");
TPatternKind<TSetBlockData> TSetBlockPattern::Kind("TSetBlockPattern");
TPatternKind<TSimpleData> TSimplePattern::Kind("TSimplePattern");
TPatternKind<TAddrActionData> TAddrActionPattern::Kind("TAddrActionPattern");
TPatternKind<TGetStringData> TGetStringPattern::Kind("TGetStringPattern");
TPatternKind<TSetStringData> TSetStringPattern::Kind("TSetStringPattern");
TPatternKind<TCustomData> TCustomPattern::Kind("TCustomPattern");
TPatternKind<TFindInfoData> TFindInfoPattern::Kind("TFindInfoPattern");
TPatternKind<TGetStatusData> TGetStatusPattern::Kind("TGetStatusPattern");
TPatternKind<TSetBitData> TSetBitPattern::Kind("TSetBitPattern");
TPatternKind<TInstanceData> TInstancePattern::Kind("TInstancePattern");
TPatternKind<TCopyBlockData> TCopyBlockPattern::Kind("TCopyBlockPattern");
TPatternKind<TGetFirstEmptyData> TGetFirstEmptyPattern::Kind("TGetFirstEmptyPattern");
TPatternKind<TEraseMemData> TEraseMemPattern::Kind("TEraseMemPattern");
// TCurveData is the same type as TEraseMemData, but this separate kind object gets its own pattern
// id, which keeps the two sorts of record apart in Get.
TPatternKind<TCurveData> TCurvePattern::Kind("TCurvePattern");
TPatternKind<TByteActionData> TByteActionPattern::Kind("TByteActionPattern");

// Append new kinds at the end: one inserted before TSetWordPattern, now 3, would shift that and
// every later id by one.
void RegisterTelegramPatterns(TTalkClient& Client) {
  TTalkPatternClass* const kinds[] = {
      &TLoginPattern::Kind,     &TGetWordPattern::Kind,       &TSetWordPattern::Kind,   &TGetBlockPattern::Kind,
      &TSetBlockPattern::Kind,  &TSimplePattern::Kind,        &TAddrActionPattern::Kind, &TGetStringPattern::Kind,
      &TSetStringPattern::Kind, &TCustomPattern::Kind,        &TFindInfoPattern::Kind,  &TGetStatusPattern::Kind,
      &TSetBitPattern::Kind,    &TInstancePattern::Kind,      &TCopyBlockPattern::Kind, &TGetFirstEmptyPattern::Kind,
      &TEraseMemPattern::Kind,  &TCurvePattern::Kind,         &TByteActionPattern::Kind,
  };
  for (TTalkPatternClass* kind : kinds) Client.RegisterTalkPattern(kind);
}

// ---- Layouts and Put with more than one line ----

void TLoginData::GetAnswer(TAnswerFields& F) {
  // The reads must follow the wire order, since each one moves the position. The address size
  // comes before the data size here, the reverse of their declaration in TLoginData.
  ProtocolVersion = F.Byte();
  AddrFieldSize = F.Byte();
  DataFieldSize = F.Byte();
  AddrIncrement = F.Byte();
  MaxBufferSize = F.Byte();
  ProcessorType = F.Word16();
  DeviceType = F.Word16();
  DeviceVersion = F.Word16();
  FlashType = F.Word16();
  // The width comes from the answer itself, so AddrFieldSize must be read first. The fields before
  // it take 5 + 4 * 2 = 13 bytes; with A = 4 the device string starts at the 18th.
  FlashBaseAddr = F.Int(AddrFieldSize);
  const std::string text = F.Rest(16);
  // Without a 0x00, find gives npos and substr keeps the whole text.
  DeviceString.Assign(text.substr(0, text.find('\0')));
}

TLoginAnswer ReadLoginAnswer(const std::string& Frame) {
  TLoginAnswer a;
  TAnswerFields fields(Frame, 0, 0);
  a.GetAnswer(fields);
  // The high four bits select the gap: 0x32 >> 4 is 3 and skips 4 bytes, while 0x40 >> 4 is 4 and
  // skips DataFieldSize bytes.
  fields.Skip(a.ProtocolVersion >> 4 == 3 ? 4 : a.DataFieldSize);
  a.CommandSetVersion = fields.AtEnd() ? 0 : fields.Byte();
  return a;
}

void TLoginPattern::Put(TTalkActor& Actor, std::string_view Password, std::int32_t User) const {
  TLoginData d;
  d.Password.Assign(Password);
  PutData(Actor, d, User);
}

void TGetBlockPattern::Put(TTalkActor& Actor, std::int32_t Address, std::uint8_t Size, std::int32_t User) const {
  TGetBlockData d;
  d.Address = Address;
  // Size is sent with the request and also limits the answer, because GetAnswer takes at most this
  // many bytes.
  d.Size = Size;
  PutData(Actor, d, User);
}

void TSetBlockPattern::Put(TTalkActor& Actor, std::int32_t Address, std::string_view Data, std::int32_t User) const {
  TSetBlockData d;
  d.Address = Address;
  d.Data.Assign(Data);
  // Taken after Assign so that it counts the bytes kept: 300 bytes of Data give 255.
  d.Size = d.Data.Size;
  PutData(Actor, d, User);
}

namespace {

// Whole data words of D bytes in Room bytes; none before the login.
int BlockMaxSize(const TTalkPattern& Pattern, int Overhead) {
  const TTalkServiceInterface* owner = Pattern.Owner();
  // The sizes used below are learned from the login answer, so there is nothing to calculate with
  // before it.
  if (!owner->DeviceOnline())
    throw Exception(Format("%s.GetMaxSize: service is not online", Pattern.PatternClass().ClassName()));
  const int d = owner->DataFieldSize();
  const int room = owner->MaxBufferSize() - Overhead;
  // Integer division rounds down to whole words: a 64-byte buffer less 2 leaves 62, and with D = 4
  // that gives 62 / 4 * 4 = 60. The test on d prevents a division by zero. A result of 0 means no
  // word fits, and a caller stepping by it would make no progress.
  return d > 0 && room > 0 ? room / d * d : 0;
}

}  // namespace

int TGetBlockPattern::GetMaxSize() const { return BlockMaxSize(*this, 2); }

// The request spends the address and one command byte: with a 64-byte buffer, A = 4 and D = 4, 59
// bytes remain and 56 are usable.
int TSetBlockPattern::GetMaxSize() const { return BlockMaxSize(*this, Owner()->AddrFieldSize() + 1); }

void TGetStringPattern::Put(TTalkActor& Actor, std::int32_t Address, std::uint8_t MaxSize, std::int32_t User) const {
  TGetStringData d;
  d.Address = Address;
  d.MaxSize = MaxSize;
  PutData(Actor, d, User);
}

void TSetStringPattern::Put(TTalkActor& Actor, std::int32_t Address, std::uint8_t MaxSize, std::string_view Data,
                            std::int32_t User) const {
  TSetStringData d;
  d.Address = Address;
  d.MaxSize = MaxSize;
  // MaxSize is at most 255, so the cut text always fits the field. PutRequest adds the closing
  // 0x00 on top, so a MaxSize of 20 can send 21 bytes after the address. MaxSize itself is not
  // sent.
  d.Data.Assign(Data.substr(0, MaxSize));
  PutData(Actor, d, User);
}

void TCustomPattern::Put(TTalkActor& Actor, std::string_view Request, std::int32_t User) const {
  TCustomData d;
  // These bytes go out as they stand, so the caller must already have laid out any addresses and
  // data in the drive's field widths.
  d.Request.Assign(Request);
  PutData(Actor, d, User);
}

void TGetStatusPattern::Put(TTalkActor& Actor, std::uint8_t Ident, std::int32_t User) const {
  TGetStatusData d;
  // The answer has no field for Ident, so it stays readable afterwards, unlike the node address
  // and type in TFindInfoData, which the answer overwrites.
  d.Ident = Ident;
  PutData(Actor, d, User);
}

void TInstancePattern::Put(TTalkActor& Actor, std::int32_t Instance, std::int32_t User) const {
  TInstanceData d;
  // The sub-command is fixed when the pattern is built, so each one needs its own pattern object.
  // SubID and Instance are 32-bit in the record but one byte each in the request, so only 0 to 255
  // fit.
  d.SubID = TalkSubID;
  d.Instance = Instance;
  PutData(Actor, d, User);
}

}  // namespace vt
