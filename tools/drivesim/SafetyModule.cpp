// The drive's safety module; see SafetyModule.h.
#include "SafetyModule.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "DriveImage.h"
#include "DriveModel.h"
#include "FrameLog.h"

namespace drivesim {

namespace {

// The first command carries framed requests with counter, length and check byte. The second
// carries a single bare byte, 00h to ask for the state or 02h to initialise.
constexpr char RequestCommand = '\x99';
constexpr char SystemCommand = '\x9A';
constexpr char FrameStart = '\xA4';
// The status byte that leads the body of an answer frame: done, more report segments to fetch, or
// failed with one error code byte after it.
constexpr std::uint8_t SafetyDone = 0x60;
constexpr std::uint8_t MoreSegments = 0x70;
constexpr std::uint8_t Failed = 0x80;
// The module's states as the status answer carries them.
constexpr std::uint8_t StateNotValidated = 2;
constexpr std::uint8_t StateValidated = 3;

// Error codes of the module.
constexpr std::uint8_t ParameterError = 2;
constexpr std::uint8_t RequestLengthMismatch = 6;
constexpr std::uint8_t WrongState = 8;
constexpr std::uint8_t WrongDataLength = 11;
constexpr std::uint8_t BCCFailed = 18;
constexpr std::uint8_t ErroneousFrame = 22;
constexpr std::uint8_t ErroneousFrameCounter = 23;
constexpr std::uint8_t UnexpectedCommand = 36;
constexpr std::uint8_t IncorrectLogin = 37;
constexpr std::uint8_t NotVerified = 38;
constexpr std::uint8_t UnexpectedRequest = 41;

// Text fields have a fixed width on the wire; a shorter text ends at its first 00h, and one that
// fills the width has no terminator.
constexpr std::size_t UserWidth = 20;
constexpr std::size_t PasswordWidth = 24;
// One bit per parameter id, so 30 bytes reach ids 0 to 239.
constexpr std::size_t MaskBytes = 30;
// A segment's text stays well inside the 255 bytes of an answer.
constexpr std::size_t SegmentLimit = 240;

// The module's CRC-32: polynomial F4ACFB13h, most significant bit first, preset
// FFFFFFFFh, nothing reflected, no final XOR.
std::uint32_t Crc32(std::string_view Bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char b : Bytes) {
    crc ^= static_cast<std::uint32_t>(b) << 24;
    // The shift binds tighter than the XOR: the register moves left first, and the polynomial goes
    // in only when the bit shifted out was set.
    for (int i = 0; i < 8; ++i) crc = crc & 0x80000000 ? crc << 1 ^ 0xF4ACFB13 : crc << 1;
  }
  return crc;
}

char Xor(std::string_view Bytes) {
  unsigned char x = 0;
  for (unsigned char b : Bytes) x ^= b;
  return static_cast<char>(x);
}

// Used for the CRC sent behind the image that is read. The CRCs received with an image or a group
// are little-endian instead, so the two orders must not be mixed.
std::string BigEndian(std::uint32_t Value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(Value >> shift & 0xFF);
  return bytes;
}

// A text field: its bytes up to the first 00h.
std::string Field(std::string_view Fields, std::size_t At, std::size_t Width) {
  // Without a 00h, find gives npos and the whole width is kept. Callers check the total length
  // first, since substr throws when the start lies past the end.
  const std::string_view field = Fields.substr(At, Width);
  return std::string(field.substr(0, field.find('\0')));
}

std::string Hex(std::string_view Bytes) {
  std::string text;
  char byte[4];
  for (unsigned char b : Bytes) {
    std::snprintf(byte, sizeof byte, text.empty() ? "%02X" : " %02X", b);
    text += byte;
  }
  return text;
}

}  // namespace

// The image is the parameters' default values joined in table order, and the layout keeps each id
// with its size so that Values can cut it up again. A state byte of 0 counts as not set and
// becomes "not validated"; any other value given stands.
TSafetyModule::TSafetyModule(const TOptions& Options, std::string LogName, TDriveState& State)
    : FLogName(std::move(LogName)), FState(State), FUser(Options.SafetyUser), FPassword(Options.SafetyPassword) {
  for (const TSafetyParameter& p : SafetyParameters()) {
    FLayout.emplace_back(p.Id, p.Default.size());
    FDefaultImage += p.Default;
  }
  FImage = FDefaultImage;
  if (FState.SafetyByte == 0) FState.SafetyByte = StateNotValidated;
}

// Returns no value when the drive is to stay silent. Errors of the module itself travel inside a
// frame under an outer StatusOk; StatusError is left to malformed system commands.
std::optional<std::string> TSafetyModule::Answer(char Command, std::string_view Fields) {
  if (Command == SystemCommand) {
    if (Fields.size() != 1) return Reply(Command, StatusError);
    if (Fields[0] == '\x02') {
      // The session ends before the delay is looked at, so an init that gets no answer has still
      // dropped the login and the pending image.
      EndSession();
      if (FState.SafetyInitDelayMs < 0) return std::nullopt;
      FState.AnswerDelayNextMs = FState.SafetyInitDelayMs;
      return Reply(Command, FState.SafetyInitStatus);
    }
    if (Fields[0] != '\x00') return Reply(Command, StatusError);
    // Ready: the module answers its state.
    if (NextFault(FState.SafetyShortNext)) return Reply(Command, StatusOk);
    return Reply(Command, StatusOk, std::string(1, static_cast<char>(FState.SafetyByte)));
  }
  // A frame too short for its header and check byte, or of another length than it
  // names, or with a wrong check byte, is refused before its command is looked at.
  TResult result = Fail(ErroneousFrame);
  std::uint8_t counter = 0;
  // Five bytes are the least: start, counter, length, one body byte and the check. The length
  // counts the body alone, hence the 4 added to it below; a body of 1 byte makes a frame of 5.
  if (Fields.size() >= 5 && Fields[0] == FrameStart) {
    counter = static_cast<std::uint8_t>(Fields[1]);
    const std::size_t length = static_cast<std::uint8_t>(Fields[2]);
    if (Fields.size() != length + 4)
      result = Fail(RequestLengthMismatch);
    else if (Xor(Fields.substr(0, Fields.size() - 1)) == Fields.back() && length > 0)
      result = Request(counter, Fields.substr(3, length));
  }
  // The forced error replaces the result only after the request was carried out, so a login
  // answered this way has still taken effect.
  if (FState.SafetyFailNext >= 0) {
    result = Fail(static_cast<std::uint8_t>(FState.SafetyFailNext));
    FState.SafetyFailNext = -1;
  }
  std::string frame = Frame(counter, result);
  // XOR with a nonzero value always changes the check byte, whatever it was.
  if (NextFault(FState.SafetyBadCheckNext)) frame.back() = static_cast<char>(frame.back() ^ 0x5A);
  // Keeps start, counter, length and status, and drops data and check. A frame has at least 5
  // bytes, so this never lengthens it.
  if (NextFault(FState.SafetyShortNext)) frame.resize(4);
  return Reply(RequestCommand, StatusOk, frame);
}

TSafetyModule::TResult TSafetyModule::Fail(std::uint8_t Code) {
  return {Failed, std::string(1, static_cast<char>(Code))};
}

// The length byte counts the status and the data, so it can name at most 254 data bytes. The check
// covers everything before it, the start byte included.
std::string TSafetyModule::Frame(std::uint8_t Counter, const TResult& Result) {
  std::string frame{FrameStart, static_cast<char>(Counter), static_cast<char>(Result.Data.size() + 1),
                    static_cast<char>(Result.Status)};
  frame += Result.Data;
  return frame + Xor(frame);
}

// Body must not be empty; Answer passes on only bodies of at least one byte. The counter matters
// to the report alone.
TSafetyModule::TResult TSafetyModule::Request(std::uint8_t Counter, std::string_view Body) {
  const std::string_view fields = Body.substr(1);
  switch (static_cast<std::uint8_t>(Body[0])) {
    case 0x01:
      return Login(fields);
    case 0x02:
      return SendParameters(fields);
    case 0x04:
      return fields.empty() ? ReadParameters() : Fail(WrongDataLength);
    case 0x05:
      return VerifyGroup(fields);
    case 0x06:
    case 0x16:
      return fields.empty() ? Report(Body[0] == 0x06, Counter) : Fail(WrongDataLength);
    case 0x07:
      return Validate(fields);
    case 0x0A:
      return ChangePassword(fields);
    case 0x0C:
      EndSession();
      return {SafetyDone, {}};
    default:
      return Fail(UnexpectedCommand);
  }
}

// A wrong user or password also ends a login that stood, though the pending image stays. A wrong
// length is refused earlier and leaves the login as it was.
TSafetyModule::TResult TSafetyModule::Login(std::string_view Fields) {
  if (Fields.size() != UserWidth + PasswordWidth) return Fail(WrongDataLength);
  FLoggedIn = Field(Fields, 0, UserWidth) == FUser && Field(Fields, UserWidth, PasswordWidth) == FPassword;
  if (!FLoggedIn) return Fail(IncorrectLogin);
  return {SafetyDone, {}};
}

// A new image becomes pending only once its length and CRC are right; until then the earlier one
// stays. Taking it discards the verified groups and the report, which belonged to the old image.
TSafetyModule::TResult TSafetyModule::SendParameters(std::string_view Fields) {
  if (!FLoggedIn) return Fail(WrongState);
  if (Fields.size() != FDefaultImage.size() + 4) return Fail(WrongDataLength);
  const std::string_view image = Fields.substr(0, FDefaultImage.size());
  if (GetLittleEndian(Fields.substr(image.size()), 4) != Crc32(image))
    return Fail(BCCFailed);
  FPending = std::string(image);
  FVerified.clear();
  FSegments.clear();
  FReportRead = false;
  return {SafetyDone, {}};
}

TSafetyModule::TResult TSafetyModule::ReadParameters() {
  std::string data = Image() + BigEndian(Crc32(Image()));
  // The cut or filling comes after the CRC is appended, so a shortened answer loses CRC bytes
  // first. It plays once, as the exchange sets the control back to -1.
  if (FState.SafetyImageBytes >= 0) data.resize(static_cast<std::size_t>(std::exchange(FState.SafetyImageBytes, -1)));
  // Every byte goes out inverted, the CRC too, so zeros used as filling arrive as FFh.
  for (char& b : data) b = static_cast<char>(~b);
  return {SafetyDone, data};
}

// Image must follow the layout, as the default image and an accepted pending one do; the sizes
// alone decide where a value starts.
std::vector<std::pair<std::int32_t, std::string>> TSafetyModule::Values(const std::string& Image) const {
  std::vector<std::pair<std::int32_t, std::string>> values;
  std::size_t at = 0;
  for (const auto& [id, size] : FLayout) {
    values.emplace_back(id, Image.substr(at, size));
    at += size;
  }
  return values;
}

// The members are the ids of the mask's bits, in ascending order, each a parameter of
// the image; their values followed by the mask give the CRC.
TSafetyModule::TResult TSafetyModule::VerifyGroup(std::string_view Fields) {
  if (!FLoggedIn || !FPending) return Fail(WrongState);
  if (Fields.size() != MaskBytes + 4) return Fail(WrongDataLength);
  const std::string_view mask = Fields.substr(0, MaskBytes);
  const auto values = Values(*FPending);
  std::string members;
  std::vector<std::int32_t> ids;
  for (std::int32_t id = 0; id < static_cast<std::int32_t>(MaskBytes * 8); ++id) {
    // Id 10 is bit 2 of mask byte 1, so a mask byte 1 of 04h selects it.
    if (!(static_cast<std::uint8_t>(mask[id / 8]) >> (id % 8) & 1)) continue;
    const auto it = std::find_if(values.begin(), values.end(), [&](const auto& V) { return V.first == id; });
    if (it == values.end()) return Fail(ParameterError);
    members += it->second;
    ids.push_back(id);
  }
  if (ids.empty()) return Fail(ParameterError);
  if (GetLittleEndian(Fields.substr(MaskBytes), 4) != Crc32(members + std::string(mask)))
    return Fail(BCCFailed);
  // Ids are added only after the whole group has passed, so a refused group marks nothing. An id
  // verified twice is listed twice, which changes nothing for the report's lookup.
  FVerified.insert(FVerified.end(), ids.begin(), ids.end());
  return {SafetyDone, {}};
}

// Needs a pending image. The text must be kept exactly as sent, because Validate compares the CRC
// of these bytes.
std::string TSafetyModule::ReportText() const {
  std::string text = "SAFETY PARAMETER REPORT\r\nUser: " + FUser + "\r\n\r\n";
  for (const auto& [id, bytes] : Values(*FPending)) {
    char line[32];
    std::snprintf(line, sizeof line, "ID %03d: ", id);
    const bool verified = std::find(FVerified.begin(), FVerified.end(), id) != FVerified.end();
    text += line + Hex(bytes) + (verified ? "  verified" : "") + "\r\n";
  }
  char crc[40];
  std::snprintf(crc, sizeof crc, "\r\nImage CRC: %08X\r\n", Crc32(*FPending));
  return text + crc;
}

// The first segment needs counter 0, each next one the counter after the last; a report
// needs a verified group of the pending image.
TSafetyModule::TResult TSafetyModule::Report(bool First, std::uint8_t Counter) {
  if (!FLoggedIn || !FPending) return Fail(WrongState);
  if (First) {
    if (Counter != 0) return Fail(ErroneousFrameCounter);
    if (FVerified.empty()) return Fail(NotVerified);
    FReport = ReportText();
    const std::size_t wanted = static_cast<std::size_t>(std::max(FState.SafetySegments, 1));
    // Rounding up twice keeps each segment within the limit: 1000 bytes with 3 segments wanted
    // need 5, of 200 bytes each. A large wanted count can yield fewer segments, as 10 bytes in 7
    // parts round to 2 bytes and give 5.
    const std::size_t count = std::max(wanted, (FReport.size() + SegmentLimit - 1) / SegmentLimit);
    const std::size_t size = (FReport.size() + count - 1) / count;
    FSegments.clear();
    for (std::size_t at = 0; at < FReport.size(); at += size) FSegments.push_back(FReport.substr(at, size));
    FNextSegment = 0;
    FReportRead = false;
  } else {
    if (FSegments.empty() || FNextSegment >= FSegments.size())
      return Fail(UnexpectedRequest);
    // The counter is one byte, so the segment index is compared modulo 256. A wrong counter does
    // not advance, and the same segment can be asked for again.
    if (Counter != static_cast<std::uint8_t>(FNextSegment))
      return Fail(ErroneousFrameCounter);
  }
  const std::string& segment = FSegments[FNextSegment++];
  // Set only with the last segment; Validate refuses until then. A report of a single segment is
  // done with its first answer.
  FReportRead = FNextSegment == FSegments.size();
  return {FReportRead ? SafetyDone : MoreSegments, segment};
}

// The fields are the report's CRC in 4 bytes, the date and time, then user and password from byte
// 12. Success makes the pending image the active one and clears it, so a second validation needs a
// new image.
TSafetyModule::TResult TSafetyModule::Validate(std::string_view Fields) {
  if (!FLoggedIn || !FPending) return Fail(WrongState);
  if (Fields.size() != 12 + UserWidth + PasswordWidth)
    return Fail(WrongDataLength);
  if (!FReportRead) return Fail(NotVerified);
  if (Field(Fields, 12, UserWidth) != FUser || Field(Fields, 12 + UserWidth, PasswordWidth) != FPassword)
    return Fail(IncorrectLogin);
  std::uint32_t checksum = 0;
  for (int i = 0; i < 4; ++i) checksum = checksum << 8 | static_cast<std::uint8_t>(Fields[i]);
  // The CRC is taken over the whole report text, not the image, so the sender has to have joined
  // all segments correctly.
  if (checksum != Crc32(FReport)) return Fail(BCCFailed);
  const auto byte = [&](int At) { return static_cast<int>(static_cast<std::uint8_t>(Fields[At])); };
  char when[32];
  // The year is little-endian, unlike the checksum before it: bytes E8 07 03 0F give 2024-03-15.
  // Byte 11 is not read.
  std::snprintf(when, sizeof when, "%04u-%02d-%02d %02d:%02d:%02d", GetLittleEndian(Fields.substr(4), 2), byte(6),
                byte(7), byte(8), byte(9), byte(10));
  FValidated = when;
  FImage = *FPending;
  FPending.reset();
  FReportRead = false;
  FState.SafetyByte = StateValidated;
  Dump();
  return {SafetyDone, {}};
}

// The new password comes first and the current one second. An empty new password is refused, and a
// login that stands is not affected.
TSafetyModule::TResult TSafetyModule::ChangePassword(std::string_view Fields) {
  if (Fields.size() != 2 * PasswordWidth) return Fail(WrongDataLength);
  if (Field(Fields, PasswordWidth, PasswordWidth) != FPassword)
    return Fail(IncorrectLogin);
  const std::string password = Field(Fields, 0, PasswordWidth);
  if (password.empty()) return Fail(ParameterError);
  FPassword = password;
  return {SafetyDone, {}};
}

// Drops what a session built up; the active image, the state byte, the password and the validation
// date stay.
void TSafetyModule::EndSession() {
  FLoggedIn = false;
  FPending.reset();
  FVerified.clear();
  FSegments.clear();
  FReportRead = false;
}

// Restores the default image and the state "not validated"; a changed password and the last
// validation date remain.
void TSafetyModule::Default() {
  EndSession();
  FImage = FDefaultImage;
  FState.SafetyByte = StateNotValidated;
}

void TSafetyModule::Dump() const {
  LogFrame(FLogName, "safety state " + std::to_string(FState.SafetyByte), "");
  LogFrame(FLogName, "safety user " + FUser, "");
  LogFrame(FLogName, "safety password " + FPassword, "");
  LogFrame(FLogName, "safety validated " + (FValidated.empty() ? std::string("never") : FValidated), "");
  LogFrame(FLogName, "safety image", FImage);
  if (FPending) LogFrame(FLogName, "safety pending image", *FPending);
}

}  // namespace drivesim
