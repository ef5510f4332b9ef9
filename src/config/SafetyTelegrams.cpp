// The safety module's telegrams; see SafetyTelegrams.h.
#include "config/SafetyTelegrams.h"

#include <utility>

#include "comm/client/BasicTalkService.h"
#include "comm/client/TelegramPatterns.h"
#include "config/ConfigLimits.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "runtime/coding/Checksums.h"

namespace vt {

namespace {

constexpr char FrameStart = '\xA4';
// Answer offsets.
constexpr std::size_t LengthAt = 2, StatusAt = 3, DataAt = 4;
// Eight hexadecimal digits are the most that fit 32 bits, so a text cut to this length cannot
// overflow the number it is parsed into.
constexpr std::size_t ChecksumDigits = 8;
constexpr std::uint8_t FailureStatus = 0x80;
// Error codes the program reports a broken answer with.
constexpr std::int32_t ErroneousFrame = 22;

void PutByte(std::string& Out, std::uint32_t Value) { Out += static_cast<char>(Value & 0xFF); }

// High byte first: 12345678h goes out as 12 34 56 78. Only the checksum of a validate is sent this
// way; the CRCs and the year go low byte first.
void PutBigEndian(std::string& Out, std::uint32_t Value) {
  for (int shift = 24; shift >= 0; shift -= 8) PutByte(Out, Value >> shift);
}

// Sends the Size lowest bytes and drops the rest: the year 2024 is 07E8h and goes out with Size 2
// as E8 07.
void PutLittleEndian(std::string& Out, std::uint32_t Value, int Size) {
  for (int i = 0; i < Size; ++i) PutByte(Out, Value >> (8 * i));
}

std::string Command(TSafetyCommand Code) { return std::string(1, static_cast<char>(Code)); }

}  // namespace

TSafetySrvCollection::TSafetySrvCollection(TBasicTalkService* TalkService)
    : FRequest(std::make_unique<TCustomPattern>(TalkService, SafetyRequestTalkId)),
      FSystemCmd(std::make_unique<TCustomPattern>(TalkService, SafetySystemTalkId)) {}

// Defined here because the header only declares TCustomPattern, and the unique pointers need the
// complete type to delete it.
TSafetySrvCollection::~TSafetySrvCollection() = default;

// The length is a single byte, so a body may have at most 255 bytes. With counter 0 the one-byte
// body 0Ch gives A4 00 01 0C and the check byte A9h.
std::string SafetyFrame(std::uint8_t Counter, std::string_view Body) {
  std::string frame{FrameStart, static_cast<char>(Counter), static_cast<char>(Body.size())};
  frame.append(Body);
  frame += static_cast<char>(CalculateXORChecksum(frame));
  return frame;
}

std::string SafetyTextField(const WideString& Text, std::size_t Width) {
  // The cut comes after the conversion, so Width counts bytes as sent. A text that fills the field
  // has no closing 00h.
  std::string field = WideToAnsi(Text).substr(0, Width);
  field.resize(Width, '\0');
  return field;
}

std::string LoginBody(const WideString& User, const WideString& Password) {
  return Command(scLogin) + SafetyTextField(User, SafetyUserWidth) + SafetyTextField(Password, SafetyPasswordWidth);
}

std::string SendParametersBody(std::string_view Image) {
  // Checked before anything is built, so an image that is too long leaves no partial body behind.
  if (Image.size() > SafetyImageLimit) throw Exception("parameter image too long");
  std::string body = Command(scSendParameters);
  body.append(Image);
  // The CRC covers the image alone, without the command byte before it.
  PutLittleEndian(body, CalculateCRC32_QD02(Image), 4);
  return body;
}

// The group's values are not sent themselves; they enter the body only through the CRC.
std::string VerifyGroupBody(std::string_view Mask, std::string_view GroupValues) {
  std::string body = Command(scVerifyGroup);
  body.append(Mask);
  PutLittleEndian(body, SafetyGroupCRC(GroupValues, Mask), 4);
  return body;
}

// The fields have fixed places: command, checksum, year, five single bytes and a zero make 13
// bytes before the user name. Checksum and year differ in byte order, so they need different
// helpers.
std::string ValidateBody(std::uint32_t Checksum, const TSafetyDateTime& When, const WideString& User,
                         const WideString& Password) {
  std::string body = Command(scValidate);
  PutBigEndian(body, Checksum);
  PutLittleEndian(body, When.Year, 2);
  for (std::uint8_t field : {When.Month, When.Day, When.Hour, When.Minute, When.Second}) PutByte(body, field);
  PutByte(body, 0);
  return body + SafetyTextField(User, SafetyUserWidth) + SafetyTextField(Password, SafetyPasswordWidth);
}

// The new password goes first. Both fields have the same width, so a swap would not show in the
// frame's length.
std::string ChangePasswordBody(const WideString& NewPassword, const WideString& CurrentPassword) {
  return Command(scChangePassword) + SafetyTextField(NewPassword, SafetyPasswordWidth) +
         SafetyTextField(CurrentPassword, SafetyPasswordWidth);
}

std::string SafetyGroupMask(const std::vector<std::int32_t>& Ids) {
  std::string mask(SafetyMaskBytes, '\0');
  // Id 10 sets bit 2 of byte 1, which is 04h. The range test keeps the write inside the mask, and
  // a repeated id sets the same bit again.
  for (const std::int32_t id : Ids)
    if (id >= 0 && id < static_cast<std::int32_t>(SafetyMaskBytes * 8))
      mask[id / 8] |= static_cast<char>(1 << (id % 8));
  return mask;
}

// The mask comes after the values here, although the body carries it before the CRC; another order
// gives another CRC.
std::uint32_t SafetyGroupCRC(std::string_view GroupValues, std::string_view Mask) {
  std::string bytes(GroupValues);
  bytes.append(Mask);
  return CalculateCRC32_QD02(bytes);
}

bool ParseSafetyChecksum(const WideString& Text, std::uint32_t& Checksum) {
  const AnsiString text = WideToAnsi(Text);
  const std::size_t x = text.find_first_of("xX");
  // For "0x1A2B3C4D" the digits start at position 2. A text that ends with its "x" leaves them
  // empty, which is refused below, and Checksum is written only on success.
  const std::string digits = text.substr(x == AnsiString::npos ? 0 : x + 1, ChecksumDigits);
  const auto value = TryParseWhole<std::uint32_t>(digits, 16);
  if (!value || digits.empty()) return false;
  Checksum = *value;
  return true;
}

TSafetyAnswer ReadSafetyAnswer(std::string_view Received) {
  TSafetyAnswer answer;
  // With exactly five bytes, the byte at DataAt is both the error code and the check byte, and
  // Data stays empty.
  if (Received.size() <= DataAt) return answer;
  answer.Complete = true;
  const auto length = static_cast<std::uint8_t>(Received[LengthAt]);
  answer.Status = static_cast<std::uint8_t>(Received[StatusAt]);
  answer.ErrorCode = static_cast<std::uint8_t>(Received[DataAt]);
  const std::string_view checked = Received.substr(0, Received.size() - 1);
  answer.CheckByteRight = CalculateXORChecksum(checked) == static_cast<std::uint8_t>(Received.back());
  // The data end before the check byte, also when the length names more.
  const std::size_t count = length > 0 ? length - 1u : 0u;
  // The length counts the status too: a length of 3 means two data bytes. A length of 0 is caught
  // above, since subtracting from it would wrap.
  answer.Data = std::string(checked.substr(DataAt, count));
  return answer;
}

// A status with the failure bit fails whatever its other bits say.
bool AcknowledgedAnswer(const TSafetyAnswer& Answer) {
  // A status of 00h is not a failure but is not acknowledged either, because neither bit is set;
  // A0h has bit 5 set and still fails the first test.
  return Answer.Complete && Answer.Status < FailureStatus && (Answer.Status & 0x60) != 0 && Answer.CheckByteRight;
}

bool PlainAnswer(const TSafetyAnswer& Answer) { return Answer.Complete && (Answer.Status & 0xF0) == 0x60; }

bool DamagedAnswer(const TSafetyAnswer& Answer) {
  // A failed status with a wrong check byte is not counted as damaged.
  return !Answer.Complete || (Answer.Status < FailureStatus && !Answer.CheckByteRight);
}

bool RefusedWith(const TSafetyAnswer& Answer, std::int32_t Code) {
  // Stricter than SafetyFailureText, which takes the code of a failed answer even when its check
  // byte is wrong.
  return Answer.Complete && Answer.CheckByteRight && Answer.Status >= FailureStatus && Answer.ErrorCode == Code;
}

TSegmentStatus SegmentStatus(const TSafetyAnswer& Answer) {
  // Tested first because an incomplete answer still has status 0, which the switch would turn into
  // ssOther.
  if (!Answer.Complete) return ssFailed;
  switch (Answer.Status & 0xF0) {
    case 0x60:
      return ssLast;
    case 0x70:
      return ssMore;
    case 0x80:
      return ssFailed;
    default:
      return ssOther;
  }
}

AnsiString GetQD02ErrorString(std::int32_t Code) {
  static constexpr std::pair<std::int32_t, const char*> Texts[] = {
      {0, "No Error"},
      {1, "Payload length mismatch"},
      {2, "Parameter error"},
      {3, "No write access"},
      {4, "No read access"},
      {5, "Version conflict"},
      {6, "Request length mismatch"},
      {7, "Response length mismatch"},
      {8, "Device is in the wrong state"},
      {9, "Wrong request type"},
      {10, "Wrong response type"},
      {11, "Wrong data length"},
      {12, "Safety parameter file not present"},
      {13, "Safety parameter file access"},
      {16, "No iParServer available"},
      {18, "BCC calculation failed"},
      {19, "Timeout detected"},
      {20, "Receive buffer overrun"},
      {21, "Wrong Parity"},
      {22, "Erroneous frame"},
      {23, "Erroneous frame counter"},
      {36, "Unexpected command"},
      {37, "Incorrect login data"},
      {38, "Parameter not yet verified"},
      {40, "Out of range"},
      {41, "Unexpected request"},
      {42, "Login session expired"},
      {43, "Wrong FW version"},
      {44, "Wrong safety parameter version"},
  };
  // The codes have gaps, so the table is searched rather than indexed; 14, for example, falls
  // through to the last return.
  for (const auto& [code, text] : Texts)
    if (code == Code) return text;
  return "Unknown Error";
}

AnsiString SafetyFailureText(const TSafetyAnswer& Answer) {
  if (!Answer.Complete) return GetQD02ErrorString(ResponseLengthMismatch);
  // Without a failed status the error code is just the first data byte, so its text would mislead.
  // The test for completeness comes earlier because the code would then be 0, "No Error".
  if (Answer.Status < FailureStatus && !Answer.CheckByteRight) return GetQD02ErrorString(ErroneousFrame);
  return GetQD02ErrorString(Answer.ErrorCode);
}

}  // namespace vt
