// The decoding of event-log entries on small SL fixtures: time texts, real time with the
// locale pinned, placeholders, UPID tags, the skip of overwritten entries, message and
// error sources with their records and help texts.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include "StorageFixture.h"
#include "TestUtil.h"
#include "logs/EventDecoding.h"
#include "logs/EventLogService.h"
#include "parameters/service/ParameterService.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "sl/values/Scalars.h"

namespace {

using namespace vt;

// Two sources: 1001h with an enumeration entry of four records (code 2 twice), a
// non-enumeration entry after it, and 0201h without any.
const char* const Sources =
    "[A [D /Name 'OS' /Caption 'Operating System' /SourceID 4097 /MsgArr [A"
    " [D /MSGType 13 /EnumChildArray [A"
    "  [R [D:H /Value 0 /Caption '' /HelpTextDict [D ]] [A 1 'Started' [D /English 'See <UPID>01300.' /German '']]]"
    "  [R [D:C /Value 0 /Caption '' /Classification ''] [A 2 'Axis #0,0,DEC,0,0# limit #1,0,HEX,0,0# now' 'ERROR']]"
    "  [R [D:T /Value 0 /Caption ''] [A 2 'twice']]"
    "  [R [D:H /Value 0 /Caption '' /HelpTextDict [D ]]"
    "   [A 4 'Stopped' [D /English 'Stop <UPID>00027.<BR>Then' /German 'Halt']]]]]"
    " [D /MSGType 7 /EnumChildArray [A [R [D:T /Value 0 /Caption ''] [A 3 'never']]]]"
    " [D /MSGType 13 /EnumChildArray [A [R [D:T /Value 0 /Caption ''] [A 3 'after']]]]]]"
    " [D /Name 'MC' /Caption 'Motion' /SourceID 513 /MsgArr [A [D /MSGType 13]]]]";

class EventDecodingTest : public test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    QLocale::setDefault(QLocale::c());
    List = TRef<TSLArray>(CheckedCast<TSLArray>(Sl(Sources)));
    for (int i = 0; i < List->GetCount(); ++i)
      Messages.push_back(std::make_unique<TMessageSource>(*CheckedCast<TSLNamedCollection>(List->GetObjAtIndex(i))));
  }
  void TearDown() override {
    Messages.clear();
    List.reset();
    QLocale::setDefault(QLocale::system());
    StorageTest::TearDown();
  }
  TEventEntry Entry(const std::string& Fields, const std::string& Source = "/ID 4097") {
    TRef<TSLObject> dict(Sl("[D " + Source + " /TimeLow 5 /TimeMidLow 0 /TimeMidHigh 1 /TimeHigh 0 " + Fields + "]"));
    return TEventEntry(*CheckedCast<TSLNamedCollection>(dict.get()));
  }

  TRef<TSLArray> List;
  std::vector<std::unique_ptr<TMessageSource>> Messages;
  // Parameter 1300 only: what the parameter service would name.
  TUPIDTagReference Reference = [](std::int32_t UPID) -> std::optional<AnsiString> {
    if (UPID == 1300) return AnsiString("0514h (OS tree)");
    if (UPID == 27) return AnsiString("001Bh (Operating hours <UPID>00027)");
    return std::nullopt;
  };
};

TEST_F(EventDecodingTest, TimeTexts) {
  EXPECT_EQ(ConvertTimeToStr(((12 * 60 + 3) * 60 + 4) * 1000LL + 5), "000012:03:04.005");
  EXPECT_EQ(ConvertTimeToStr(1234567LL * 3600000), "1234567:00:00.000");
  EXPECT_EQ(RealTimeText(0, 1, 0), "1 Jan 1970 18:12:16");
  EXPECT_EQ(RealTimeText(0, 1, -2), "1 Jan 1970 16:12:16");
  EXPECT_EQ(RealTimeText(0xFFFF, 0xFFFF, 0), "");
  EXPECT_EQ(RealTimeText(0, 0, 5), "");
}

// The texts put together by hand read as the general formatter and QDateTime have them, at
// the ends of each field and across days, years and the 32-bit wrap of the offset.
TEST_F(EventDecodingTest, TimeTextsMatchTheGeneralFormatters) {
  for (const std::int64_t ms : {0LL, 1LL, 999LL, 59999LL, 3599999LL, 3600000LL, 999999LL * 3600000 + 3599999,
                                 1000000LL * 3600000 + 61001, 0xFFFFFFFFLL * 3600000 + 0xFFFFFFFFLL}) {
    const auto u = static_cast<std::uint64_t>(ms);
    EXPECT_EQ(ConvertTimeToStr(ms), Format("%6.6u:%2.2u:%2.2u.%3.3u", u / 3600000, u % 3600000 / 60000,
                                           u % 60000 / 1000, u % 1000));
  }
  const struct {
    std::uint16_t low, high;
    std::int64_t offset;
  } cases[] = {{0, 1, 0},       {0x5180, 1, 0},  {0x517F, 1, 0},      {0x6789, 0x6500, 1},
               {0x5180, 0, -24}, {0xFFFE, 0xFFFF, 0}, {0xFFFF, 0xFFFE, 1}, {1, 0, -1}};
  for (const auto& c : cases) {
    const auto seconds = static_cast<std::uint32_t>(c.low + c.high * 65536LL + c.offset * 3600);
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    EXPECT_EQ(RealTimeText(c.low, c.high, c.offset), WideToAnsi(DateText(time.date()) + u" " + TimeText(time.time())))
        << c.low << " " << c.high << " " << c.offset;
  }
}

// An entry or source with a number its field cannot hold is refused, not cut to another
// time or code; the ends of each field still decode.
TEST_F(EventDecodingTest, NumbersTheirFieldsCannotHoldAreRefused) {
  const struct {
    const char* key;
    const char* value;
    const char* error;  // empty: decoded
  } cases[] = {
      {"ID", "2147483648", "ID: value out of range."},
      {"MsgValue", "-2147483649", "MsgValue: value out of range."},
      {"TimeLow", "65536", "TimeLow: value out of range."},
      {"TimeMidLow", "-1", "TimeMidLow: value out of range."},
      {"TimeMidHigh", "4294967296", "TimeMidHigh: value out of range."},
      {"TimeHigh", "65536", "TimeHigh: value out of range."},
      {"RealTimeLow", "65536", "RealTimeLow: value out of range."},
      {"RealTimeHigh", "-1", "RealTimeHigh: value out of range."},
      {"TimeHigh", "65535", ""},
      {"RealTimeLow", "65535", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    std::string fields;
    for (const std::string key : {"ID", "MsgValue", "TimeLow", "TimeMidLow", "TimeMidHigh", "TimeHigh", "RealTimeLow",
                                  "RealTimeHigh"})
      fields += " /" + key + " " + (key == c.key ? c.value : "1");
    TRef<TSLObject> dict(Sl("[D" + fields + "]"));
    const auto& entry = *CheckedCast<TSLNamedCollection>(dict.get());
    if (*c.error)
      EXPECT_THROW_MSG(TEventEntry{entry}, c.error);
    else
      EXPECT_NO_THROW(TEventEntry{entry});
  }
  TRef<TSLObject> source(Sl("[D /Name 'X' /SourceID 4294967296 /MsgArr [A]]"));
  EXPECT_THROW_MSG(TMessageSource{*CheckedCast<TSLNamedCollection>(source.get())}, "SourceID: value out of range.");
}

// An entry's fields are found in any letter case and among others, in a dictionary as in a
// record; the optional ones may be missing, a missing or non-integer required one is refused.
TEST_F(EventDecodingTest, EntryFieldsInAnyLetterCaseAndKind) {
  const auto read = [this](const std::string& Text) {
    TRef<TSLObject> value(Sl(Text));
    return TEventEntry(*CheckedCast<TSLNamedCollection>(value.get()));
  };
  for (const std::string text :
       {"[D /Other 9 /id 4097 /MSGVALUE 2 /timelow 5 /TimeMidLow 1 /TIMEMIDHIGH 2 /TimeHigh 0 /realtimelow 3"
        " /RealTimeHigh 4 /utctimeoffset -2 /extarray [A 7] /Extra 'x']",
        "[R [D:E /ID 0 /MsgValue 0 /TimeLow 0 /TimeMidLow 0 /TimeMidHigh 0 /TimeHigh 0 /RealTimeLow 0"
        " /RealTimeHigh 0 /UTCTimeOffset 0 /ExtArray 0] [A 4097 2 5 1 2 0 3 4 -2 [A 7]]]"}) {
    SCOPED_TRACE(text);
    const TEventEntry entry = read(text);
    EXPECT_EQ(entry.ID, 4097);
    EXPECT_EQ(entry.MsgValue, 2);
    EXPECT_EQ(entry.Milliseconds, 5 + 65536 + 2 * 3600000LL);
    EXPECT_EQ(entry.RealTimeLow, 3);
    EXPECT_EQ(entry.RealTimeHigh, 4);
    EXPECT_EQ(entry.UTCTimeOffset, -2);
    ASSERT_TRUE(entry.ExtArray);
    EXPECT_EQ(entry.ExtArray->GetCount(), 1);
  }
  const TEventEntry bare = read("[D /ID 1 /MsgValue 2 /TimeLow 0 /TimeMidLow 0 /TimeMidHigh 0 /TimeHigh 0]");
  EXPECT_FALSE(bare.RealTimeLow || bare.RealTimeHigh || bare.UTCTimeOffset || bare.ExtArray);
  EXPECT_THROW_MSG(read("[D /MsgValue 2 /TimeLow 0 /TimeMidLow 0 /TimeMidHigh 0 /TimeHigh 0]"),
                   "event entry: no integer 'ID'");
  EXPECT_THROW_MSG(read("[D /ID 1 /MsgValue 2 /TimeLow 'x' /TimeMidLow 0 /TimeMidHigh 0 /TimeHigh 0]"),
                   "event entry: no integer 'TimeLow'");
}

TEST_F(EventDecodingTest, Placeholders) {
  TRef<TSLArray> ext(CheckedCast<TSLArray>(Sl("[A 7 300 5]")));
  const struct {
    const char* caption;
    const char* text;
  } cases[] = {
      {"plain", "plain"},
      {"Axis #0,0,DEC,0,0# limit #1,0,HEX,0,0#", "Axis 7 limit $012C"},
      {"#2,0,HEX,0,0#", "$0005"},
      {"a#0,0,BIN,0,0#b", "ab"},
      {"#1,0,DEC,0,0# kept after", "300 kept after"},
  };
  // Values at the ends of the formats read as the general formatter writes them.
  TRef<TSLArray> ends(CheckedCast<TSLArray>(Sl("[A -1 0 65535 65536 2147483647 -2147483648 4294967296 171]")));
  for (int i = 0; i < ends->GetCount(); ++i) {
    const std::int64_t value = CheckedCast<TSLLongint>(ends->GetObjAtIndex(i))->GetLongintValue();
    const AnsiString index = std::to_string(i);
    EXPECT_EQ(ExpandPlaceholders("#" + index + ",0,DEC#", ends.get()), Format("%d", value));
    EXPECT_EQ(ExpandPlaceholders("#" + index + ",0,HEX,1,2,3#", ends.get()),
              "$" + Format("%4.4x", static_cast<std::uint32_t>(value)));
  }
  for (const auto& c : cases) EXPECT_EQ(ExpandPlaceholders(c.caption, ext.get()), c.text) << c.caption;
  for (const char* bad : {"#3,0,DEC,0,0#", "#x,0,DEC,0,0#", "#0,y,DEC,0,0#", "#0,0,DEC", "#0#"})
    EXPECT_THROW(ExpandPlaceholders(bad, ext.get()), Exception) << bad;
}

// The five characters after a tag: decimal or "$" hexadecimal; a tag naming nothing, or
// followed by no number, loses only the tag; an inserted text holding the tag stays.
TEST_F(EventDecodingTest, UPIDTags) {
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"see <UPID>01300.", "see 0514h (OS tree)."},
      {"see <UPID>$0514.", "see 0514h (OS tree)."},
      {"see <UPID>00028.", "see 00028."},
      {"see <UPID>xyz", "see xyz"},
      {"<UPID>00027 and <UPID>01300", "001Bh (Operating hours <UPID>00027) and 0514h (OS tree)"},
  };
  for (const auto& c : cases) {
    AnsiString text = c.text;
    TParameterService::ReplaceUPIDTags(text, Reference);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST_F(EventDecodingTest, SkippedEntries) {
  const struct {
    std::int32_t newPtr, ptr, count, skip;
  } cases[] = {
      {300, 200, 48, 3},   // buffer 1000, item 20: capacity 50, moved 100 = 5 entries
      {300, 200, 40, 0},   // room for what came
      {200, 200, 50, 0},   // unmoved, full
      {100, 900, 50, 10},  // wrapped: moved 200
  };
  for (const auto& c : cases) EXPECT_EQ(SkippedEntries(c.newPtr, c.ptr, 1000, 20, c.count), c.skip) << c.newPtr;
  EXPECT_THROW(SkippedEntries(20, 0, 1000, 0, 1), Exception);
}

TEST_F(EventDecodingTest, MessagesFromTheirSources) {
  auto started =
      DecodeMessage(Entry("/MsgValue 1 /RealTimeLow 0 /RealTimeHigh 1 /UTCTimeOffset 0"), Messages, Reference);
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->FSourceCaption, "Operating System");
  EXPECT_EQ(started->FMsgTime, "000001:00:00.005");
  EXPECT_EQ(started->FMsgRealTime, "1 Jan 1970 18:12:16");
  EXPECT_EQ(started->FMsgCaption, "Started");
  // Empty help texts are left out.
  ASSERT_EQ(started->FPropList.GetNoOfInfoStr(), 1);
  EXPECT_EQ(started->FPropList.GetInfoStr("English"), "See 0514h (OS tree).");
  EXPECT_EQ(started->FPropList.GetItemWithName("Msg Text")->GetValue(nullptr), "Started");

  // Two records of the code; the one after the non-enumeration entry is never read.
  auto two = DecodeMessage(Entry("/MsgValue 2 /ExtArray [A 7 300]"), Messages, Reference);
  EXPECT_EQ(two->FMsgCaption, "Axis 7 limit $012C now, twice");
  EXPECT_EQ(two->FMsgRealTime, "");
  EXPECT_EQ(DecodeMessage(Entry("/MsgValue 3"), Messages, Reference)->FMsgCaption, "");
  EXPECT_EQ(DecodeMessage(Entry("/MsgValue 1", "/ID 99"), Messages, Reference), nullptr);
  EXPECT_THROW(Entry("", "/ID 4097"), Exception);  // no code
  EXPECT_THROW(DecodeMessage(Entry("/MsgValue 2 /ExtArray [A 7]"), Messages, Reference), Exception);

  EXPECT_EQ(RecordText(*GetMsgRecFromMsg(*started, Messages), u"Caption"), "Started");
  two->FMsgCaption = "twice";
  EXPECT_EQ(RecordText(*GetMsgRecFromMsg(*two, Messages), u"Caption"), "twice");
  two->FSourceCaption = "Motion";
  EXPECT_EQ(GetMsgRecFromMsg(*two, Messages), nullptr);

  EXPECT_EQ(Messages[0]->Count(), 3);
  EXPECT_THROW(Messages[0]->Messages(3), Exception);
  std::string failure;
  try {
    Messages[1]->Messages(1);
  } catch (const Exception& e) {
    failure = e.what();
  }
  EXPECT_EQ(failure, "TMessageSource.Messages: Index out of bound.");
}

// A read's decoder works each record's help texts out once: every message still gets
// those of its own records, as decoding it alone gives them.
TEST_F(EventDecodingTest, EachMessageOfAReadGetsTheHelpTextsOfItsRecords) {
  TMessageDecoder decoder(Messages, Reference);
  for (int value : {1, 4, 2, 1, 4}) {
    const TEventEntry entry = Entry("/MsgValue " + std::to_string(value) + " /ExtArray [A 7 300]");
    const auto message = decoder.Decode(entry), alone = DecodeMessage(entry, Messages, Reference);
    ASSERT_EQ(message->FPropList.GetNoOfInfoStr(), alone->FPropList.GetNoOfInfoStr()) << value;
    for (const char* language : {"English", "German"})
      EXPECT_EQ(message->FPropList.GetInfoStr(language), alone->FPropList.GetInfoStr(language)) << value;
    EXPECT_EQ(message->FMsgCaption, alone->FMsgCaption);
  }
  const auto stopped = decoder.Decode(Entry("/MsgValue 4"));
  ASSERT_EQ(stopped->FPropList.GetNoOfInfoStr(), 2);
  EXPECT_EQ(stopped->FPropList.GetInfoStr("English"), "Stop 001Bh (Operating hours <UPID>00027).\rThen");
  EXPECT_EQ(stopped->FPropList.GetInfoStr("German"), "Halt");
}

}  // namespace
