// The safety module's telegrams byte by byte: the frames of every command, the text
// fields, the group mask and CRC, the validate checksum text, the three answer tests on
// statuses and check bytes, short answers, and the module's error texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "config/SafetyTelegrams.h"
#include "platform/Exceptions.h"
#include "runtime/coding/Checksums.h"

using namespace vt;

namespace {

std::string Zeros(std::size_t Count) { return std::string(Count, '\0'); }

// A frame's body is its bytes after the start byte, counter and length, before the check.
std::string BodyOf(const std::string& Frame) { return Frame.substr(3, Frame.size() - 4); }

TEST(SafetyFrames, WorkedFramesOfTheCommandsWithoutFields) {
  EXPECT_EQ(SafetyFrame(0, Bytes({scReadParameters})), Bytes({0xA4, 0x00, 0x01, 0x04, 0xA1}));
  EXPECT_EQ(SafetyFrame(0, Bytes({scLogout})), Bytes({0xA4, 0x00, 0x01, 0x0C, 0xA9}));
  EXPECT_EQ(SafetyFrame(0, Bytes({scReportFirst})), Bytes({0xA4, 0x00, 0x01, 0x06, 0xA3}));
  EXPECT_EQ(SafetyFrame(1, Bytes({scReportNext})), Bytes({0xA4, 0x01, 0x01, 0x16, 0xB2}));
}

// Each body: its command, its fields at their widths, and a frame whose check byte
// makes the XOR of the whole frame 0.
TEST(SafetyFrames, BodiesOfTheCommandsWithFields) {
  const std::string login = LoginBody(u"abc", u"123456789012345678901234");
  EXPECT_EQ(login, Bytes({0x01}) + "abc" + Zeros(17) + "123456789012345678901234");
  // Longer texts are cut to their fields, and the ANSI code page holds "ü".
  EXPECT_EQ(LoginBody(u"Jürgen-with-a-long-name", u""), Bytes({0x01}) + "J\xFCrgen-with-a-long-n" + Zeros(24));

  // The group's values are not sent: they enter the CRC before the mask.
  const std::string mask = SafetyGroupMask({0, 9, 239});
  const std::string values("\x12\x34Zone\0\0", 8);
  const std::string verify = VerifyGroupBody(mask, values);
  const std::uint32_t crc = CalculateCRC32_QD02(values + mask);
  EXPECT_EQ(verify, Bytes({0x05}) + mask +
                        Bytes({int(crc & 0xFF), int(crc >> 8 & 0xFF), int(crc >> 16 & 0xFF), int(crc >> 24)}));
  EXPECT_EQ(verify.size(), 35u);

  const std::string validate = ValidateBody(0x1A2B3C4D, {2025, 12, 31, 23, 59, 58}, u"admin", u"secret");
  EXPECT_EQ(validate, Bytes({0x07, 0x1A, 0x2B, 0x3C, 0x4D, 0xE9, 0x07, 12, 31, 23, 59, 58, 0}) + "admin" + Zeros(15) +
                          "secret" + Zeros(18));
  EXPECT_EQ(validate.size(), 57u);

  const std::string password = ChangePasswordBody(u"new", u"old");
  EXPECT_EQ(password, Bytes({0x0A}) + "new" + Zeros(21) + "old" + Zeros(21));
  EXPECT_EQ(password.size(), 49u);

  const std::string image = Bytes({0x00, 0x01, 0x86, 0xA0}) + "SAFE";
  const std::uint32_t imageCRC = CalculateCRC32_QD02(image);
  EXPECT_EQ(SendParametersBody(image), Bytes({0x02}) + image +
                                           Bytes({int(imageCRC & 0xFF), int(imageCRC >> 8 & 0xFF),
                                                  int(imageCRC >> 16 & 0xFF), int(imageCRC >> 24)}));

  for (const std::string& body : {login, verify, validate, password}) {
    const std::string frame = SafetyFrame(0, body);
    EXPECT_EQ(BodyOf(frame), body);
    EXPECT_EQ(static_cast<std::uint8_t>(frame[2]), body.size());
    EXPECT_EQ(CalculateXORChecksum(frame), 0);
  }
}

// An image of 246 bytes fills one frame to its 255 bytes; one more byte is refused.
TEST(SafetyFrames, ImageLongerThanOneFrameIsRefused) {
  EXPECT_EQ(SafetyFrame(0, SendParametersBody(std::string(246, 'x'))).size(), 255u);
  try {
    SendParametersBody(std::string(247, 'x'));
    ADD_FAILURE() << "a long image was taken";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "parameter image too long");
  }
}

TEST(SafetyFrames, GroupMaskByIds) {
  std::string expected = Zeros(30);
  expected[0] = '\x01';
  expected[1] = '\x02';
  expected[29] = '\x80';
  EXPECT_EQ(SafetyGroupMask({0, 9, 239}), expected);
  EXPECT_EQ(SafetyGroupMask({0, 9, 239, 240, -1}), expected);
  EXPECT_EQ(SafetyGroupMask({}), Zeros(30));
  EXPECT_EQ(SafetyGroupMask({7, 8, 15})[0], '\x80');
}

TEST(SafetyFrames, ChecksumTextOfTheValidateDialog) {
  const struct {
    std::u16string text;
    bool valid;
    std::uint32_t value;
  } cases[] = {{u"0x1A2B3C4D", true, 0x1A2B3C4D}, {u"12345678", true, 0x12345678},
               {u"Checksum: 0xdeadbeef99", true, 0xDEADBEEF}, {u"0x12", true, 0x12},
               {u"0xZZ", false, 0},          {u"0x", false, 0},
               {u"", false, 0},             {u"0x-1", false, 0}};
  for (const auto& c : cases) {
    std::uint32_t value = 0;
    EXPECT_EQ(ParseSafetyChecksum(c.text, value), c.valid) << WideToUtf8(c.text);
    if (c.valid) {
      EXPECT_EQ(value, c.value) << WideToUtf8(c.text);
    }
  }
}

// An answer frame: two bytes not read, the length, the status, the data and the check.
std::string Answer(int Status, const std::string& Data, bool RightCheck) {
  std::string a = Bytes({0xA4, 0x00, static_cast<int>(Data.size() + 1), Status}) + Data;
  const std::uint8_t check = CalculateXORChecksum(a);
  return a + static_cast<char>(RightCheck ? check : check ^ 0x55);
}

TEST(SafetyAnswers, StatusesAndCheckBytesUnderEachTest) {
  const struct {
    int status;
    bool acknowledgedRight, acknowledgedWrong, plain;
    TSegmentStatus segment;
  } cases[] = {
      {0x20, true, false, false, ssOther}, {0x60, true, false, true, ssLast}, {0x70, true, false, false, ssMore},
      {0x40, true, false, false, ssOther}, {0x80, false, false, false, ssFailed},
      // The failure bit wins over bits 5 and 6.
      {0xA0, false, false, false, ssOther}, {0xE0, false, false, false, ssOther}, {0x00, false, false, false, ssOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const TSafetyAnswer right = ReadSafetyAnswer(Answer(c.status, "\x05", true));
    const TSafetyAnswer wrong = ReadSafetyAnswer(Answer(c.status, "\x05", false));
    EXPECT_TRUE(right.CheckByteRight);
    EXPECT_FALSE(wrong.CheckByteRight);
    EXPECT_EQ(AcknowledgedAnswer(right), c.acknowledgedRight);
    EXPECT_EQ(AcknowledgedAnswer(wrong), c.acknowledgedWrong);
    // The plain and the segmented test ignore the check byte.
    EXPECT_EQ(PlainAnswer(right), c.plain);
    EXPECT_EQ(PlainAnswer(wrong), c.plain);
    EXPECT_EQ(SegmentStatus(right), c.segment);
    EXPECT_EQ(SegmentStatus(wrong), c.segment);
    EXPECT_EQ(right.ErrorCode, 5);
  }
}

TEST(SafetyAnswers, DataLengthAndShortAnswers) {
  const TSafetyAnswer segment = ReadSafetyAnswer(Answer(0x70, "Report line\r\n", true));
  EXPECT_EQ(segment.Data, "Report line\r\n");
  // A length beyond what came: the data stop before the last byte, the check byte.
  std::string cut = Answer(0x60, "abc", true);
  cut[2] = '\x40';
  EXPECT_EQ(ReadSafetyAnswer(cut).Data, "abc");
  // A length short of the bytes: only what it names.
  std::string longer = Answer(0x60, "abcdef", true);
  longer[2] = '\x03';
  EXPECT_EQ(ReadSafetyAnswer(longer).Data, "ab");
  // Fewer than five bytes hold no status and error code to test: failed under every test.
  for (const std::string& shortAnswer : {std::string(), Bytes({0xA4, 0, 1, 0x60})}) {
    const TSafetyAnswer a = ReadSafetyAnswer(shortAnswer);
    EXPECT_FALSE(a.Complete);
    EXPECT_FALSE(AcknowledgedAnswer(a));
    EXPECT_FALSE(PlainAnswer(a));
    EXPECT_EQ(SegmentStatus(a), ssFailed);
  }
  // Five bytes: the status and, at the check byte's place, the error code.
  const TSafetyAnswer least = ReadSafetyAnswer(Answer(0x60, "", true));
  EXPECT_TRUE(least.Complete && PlainAnswer(least) && AcknowledgedAnswer(least));
  EXPECT_EQ(least.Data, "");
}

TEST(SafetyAnswers, ErrorTexts) {
  const std::pair<int, const char*> texts[] = {{0, "No Error"},
                                               {13, "Safety parameter file access"},
                                               {14, "Unknown Error"},
                                               {16, "No iParServer available"},
                                               {17, "Unknown Error"},
                                               {23, "Erroneous frame counter"},
                                               {24, "Unknown Error"},
                                               {35, "Unknown Error"},
                                               {37, "Incorrect login data"},
                                               {39, "Unknown Error"},
                                               {44, "Wrong safety parameter version"},
                                               {45, "Unknown Error"},
                                               {-1, "Unknown Error"},
                                               {255, "Unknown Error"}};
  for (const auto& [code, text] : texts) EXPECT_EQ(GetQD02ErrorString(code), text) << code;
  // A failed answer names its code; one too short to hold a code, and one that failed by
  // its check byte alone, name what went wrong with the frame.
  EXPECT_EQ(SafetyFailureText(ReadSafetyAnswer(Answer(0x80, "\x25", true))), "Incorrect login data");
  EXPECT_EQ(SafetyFailureText(ReadSafetyAnswer(Answer(0x80, "\x25", false))), "Incorrect login data");
  EXPECT_EQ(SafetyFailureText(ReadSafetyAnswer(Bytes({0xA4, 0, 1}))), "Response length mismatch");
  EXPECT_EQ(SafetyFailureText(ReadSafetyAnswer(Answer(0x60, "", false))), "Erroneous frame");
}

}  // namespace
