// The safety module's telegrams: the two free-form patterns that carry them, the request
// frame (A4h, counter, length, body, XOR check byte), the bodies of every command with
// their text fields (Windows-1252, padded with 00h), the group mask and CRC of a verify,
// the checks of an answer and the module's error texts. Pure byte work; the safety
// service decides what is sent when.
//
// Threads: any; the collection's patterns belong to the talk service's thread rules.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextConversion.h"

namespace vt {

class TBasicTalkService;
class TCustomPattern;

// The two telegram patterns of one safety service.
class TSafetySrvCollection {
 public:
  explicit TSafetySrvCollection(TBasicTalkService* TalkService);
  ~TSafetySrvCollection();
  TSafetySrvCollection(const TSafetySrvCollection&) = delete;
  TSafetySrvCollection& operator=(const TSafetySrvCollection&) = delete;

  // Talk id 99h: one safety request frame.
  const TCustomPattern& Request() const { return *FRequest; }
  // Talk id 9Ah: one system-command byte.
  const TCustomPattern& SystemCmd() const { return *FSystemCmd; }

 private:
  std::unique_ptr<TCustomPattern> FRequest;
  std::unique_ptr<TCustomPattern> FSystemCmd;
};

// Command bytes of the request frame's body.
enum TSafetyCommand : std::uint8_t {
  scLogin = 0x01,
  scSendParameters = 0x02,
  scReadParameters = 0x04,
  scVerifyGroup = 0x05,
  scReportFirst = 0x06,
  scValidate = 0x07,
  scChangePassword = 0x0A,
  scLogout = 0x0C,
  scReportNext = 0x16,
};

// The system-command bytes.
inline constexpr char SystemStateCommand = '\x00';
inline constexpr char SystemInitCommand = '\x02';

// A4h, the counter, the body's length, the body and the XOR of all that.
std::string SafetyFrame(std::uint8_t Counter, std::string_view Body);
// The text in Windows-1252, cut or padded with 00h to Width bytes.
std::string SafetyTextField(const WideString& Text, std::size_t Width);

// The bodies (command byte and fields) of the commands that carry fields.
std::string LoginBody(const WideString& User, const WideString& Password);
// Refuses an image that does not fit one frame: "parameter image too long".
std::string SendParametersBody(std::string_view Image);
std::string VerifyGroupBody(std::string_view Mask, std::string_view GroupValues);
struct TSafetyDateTime {
  std::uint16_t Year = 0;
  std::uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};
std::string ValidateBody(std::uint32_t Checksum, const TSafetyDateTime& When, const WideString& User,
                         const WideString& Password);
std::string ChangePasswordBody(const WideString& NewPassword, const WideString& CurrentPassword);

// The 30-byte membership mask of a group whose children have these ids: id k in 0 to
// 239 sets bit k mod 8 of byte k div 8; other ids set nothing.
std::string SafetyGroupMask(const std::vector<std::int32_t>& Ids);
// The CRC-32 a verify sends: over the group's values followed by the mask.
std::uint32_t SafetyGroupCRC(std::string_view GroupValues, std::string_view Mask);

// The checksum a validate sends, from the text of the validate dialog: the up to eight
// characters after the first "x" (or from the start without one) as a hexadecimal
// number; none for a text that is no such number.
bool ParseSafetyChecksum(const WideString& Text, std::uint32_t& Checksum);

// One answer of the request pattern as received: length (offset 2), status (3), error
// code (4) and the data between the status and the check byte, which is the last byte
// received whatever the length says.
struct TSafetyAnswer {
  // At least the five bytes the checks read.
  bool Complete = false;
  std::uint8_t Status = 0;
  std::uint8_t ErrorCode = 0;
  bool CheckByteRight = false;
  std::string Data;
};
TSafetyAnswer ReadSafetyAnswer(std::string_view Received);

// The three tests of the commands. Acknowledged: a status below 80h with bit 5 or 6 set
// and the right check byte. Plain: a high nibble of 6; the check byte is not looked at.
bool AcknowledgedAnswer(const TSafetyAnswer& Answer);
bool PlainAnswer(const TSafetyAnswer& Answer);
// A report segment by its status's high nibble: 6 the last, 7 more to come, 8 failed;
// any other neither ends nor fails. The check byte only warns.
enum TSegmentStatus : std::uint8_t { ssLast, ssMore, ssFailed, ssOther };
TSegmentStatus SegmentStatus(const TSafetyAnswer& Answer);

// The module's error code for an answer of the wrong length, and for a wrong user or
// password.
constexpr std::int32_t ResponseLengthMismatch = 7;
constexpr std::int32_t IncorrectLoginData = 37;
// A failure the module answered with this error code, received whole.
bool RefusedWith(const TSafetyAnswer& Answer, std::int32_t Code);
// An answer that did not come through whole: too short to hold an error code, or with a
// wrong check byte while its status did not fail.
bool DamagedAnswer(const TSafetyAnswer& Answer);

// The module's text of an error code; "Unknown Error" for a code without one.
AnsiString GetQD02ErrorString(std::int32_t Code);
// What a failed answer is reported with: the text of its error code; for an answer too
// short to hold one "Response length mismatch", and for one whose status did not fail
// but whose check byte is wrong "Erroneous frame".
AnsiString SafetyFailureText(const TSafetyAnswer& Answer);

}  // namespace vt
