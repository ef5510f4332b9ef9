// Curve blocks of raw-data files; see CurveRawData.h.
#include "curves/CurveRawData.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <optional>
#include <vector>

#include "curves/Curve.h"
#include "curves/CurveLimits.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"

namespace vt {

namespace {

constexpr std::size_t NameBytes = 22;
constexpr std::size_t InfoWords = 18;  // of the 70-byte info block

// The words a block of Bytes bytes takes: (n - 1) div 4 + 1, so an empty block still one.
std::size_t WordCount(std::size_t Bytes) { return Bytes == 0 ? 1 : (Bytes - 1) / 4 + 1; }

// The Count lowest bytes of Value, lowest first.
void AddIntToByteString(std::string& Bytes, std::int64_t Value, int Count) {
  for (int i = 0; i < Count; ++i) Bytes += static_cast<char>(static_cast<std::uint64_t>(Value) >> (8 * i) & 0xFF);
}

void AddTextStringToByteString(std::string& Bytes, const AnsiString& Text, std::size_t Count) {
  const std::string cut = Text.substr(0, Count);
  Bytes += cut;
  Bytes.append(Count - cut.size(), '\0');
}

// The little-endian number of Count bytes at At; Signed extends the top bit.
std::int64_t BytesToInt(const std::string& Bytes, std::size_t At, int Count, bool Signed) {
  std::uint64_t value = 0;
  for (int i = Count - 1; i >= 0; --i)
    value = value << 8 | (At + i < Bytes.size() ? static_cast<std::uint8_t>(Bytes[At + i]) : 0u);
  if (Signed && Count < 8 && (value >> (8 * Count - 1) & 1)) value |= ~std::uint64_t{0} << (8 * Count);
  return static_cast<std::int64_t>(value);
}

// A word line: exactly eight hexadecimal digits and "h". Anything else is no word: a
// damaged digit read as another would be downloaded as another setpoint.
std::optional<std::uint32_t> Word(const AnsiString& Line) {
  if (Line.size() != 9 || Line[8] != 'h') return std::nullopt;
  return TryParseWhole<std::uint32_t>(std::string_view(Line).substr(0, 8), 16);
}

// The tag lines that belong to a curve block only: outside one, its start line was lost.
bool IsCurveTag(const AnsiString& Line) {
  for (const char* tag : {"@CurveType", "@CurveName,", "@CurveID,", "@InfoBlockByteSize,", "@DataBlockByteSize,"})
    if (Line.starts_with(tag)) return true;
  return Line == "@StartInfo" || Line == "@EndInfo" || Line == "@Value";
}

std::int64_t Int(const TCurve& Curve, const char16_t* Key) { return Curve.Info()->GetIntWithName(Key); }

void WriteLines(TAtomicFile& Out, const std::vector<AnsiString>& Lines) {
  for (const AnsiString& line : Lines) Out.WriteLine(line);
}

// The bytes a setpoint of "DataTypeSize" Size takes in a block read: a size the 32-bit
// setpoints cannot have reads as 4.
int SetpointWidth(std::int64_t Size) { return Size >= 1 && Size <= 4 ? static_cast<int>(Size) : 4; }

// The curve of a block read whole: its info from the info bytes, its setpoints from the
// data bytes by their size.
void CompleteCurve(TCurve& Curve, const std::string& Info, const std::string& Data) {
  TSLDictionary& info = *Curve.Info();
  Curve.SetDataOffset(BytesToInt(Info, 0, 2, false));
  Curve.SetObjType(BytesToInt(Info, 2, 2, false));
  const std::int64_t count = BytesToInt(Info, 4, 2, false);
  const std::int64_t size = BytesToInt(Info, 6, 2, false);
  Curve.SetDataTypeSize(size);
  AnsiString name = Info.substr(8, NameBytes);
  name = name.substr(0, name.find('\0'));
  Curve.SetName(name);
  Curve.SetCurveName(name);
  Curve.SetID(static_cast<std::int32_t>(BytesToInt(Info, 30, 2, false)));
  info.SetIntWithName(u"XLength", BytesToInt(Info, 32, 4, true));
  Curve.SetXDimUUID(static_cast<std::int32_t>(BytesToInt(Info, 36, 2, false)));
  Curve.SetYDimUUID(static_cast<std::int32_t>(BytesToInt(Info, 38, 2, false)));
  Curve.SetWizardType(static_cast<std::int32_t>(BytesToInt(Info, 40, 2, false)));
  for (int i = 0; i < MaxWizardPars; ++i) info.SetIntWithName(WizardParKeys[i], BytesToInt(Info, 42 + 4 * i, 4, true));
  const int width = SetpointWidth(size);
  for (std::int64_t i = 0; i < count && static_cast<std::size_t>((i + 1) * width) <= Data.size(); ++i)
    Curve.AddNewIntData(static_cast<std::int32_t>(BytesToInt(Data, static_cast<std::size_t>(i * width), width, true)));
  Curve.SetNoOfSetPoints(Curve.Data()->GetCount());
}

}  // namespace

// Reads the curve blocks of a file's lines, each checked whole: a block must run
// through its info and data parts to "@EndObject", each part holding exactly the words
// of its bytes, or the whole file is refused, so that a file cut short or a lost line
// never passes as a shorter list or curve.
class TCurveBlockReader {
 public:
  explicit TCurveBlockReader(TDeviceService* Owner) : FOwner(Owner) {}

  void Take(const AnsiString& Line) {
    ++FLine;
    // Other objects' blocks may hold words; outside any block a word is a curve's too.
    if (IsCurveTag(Line) ? FState == Outside || FState == Foreign : FState == Outside && Word(Line))
      throw Exception(
          Format("The curves could not be imported! Line %d stands outside a curve block: %s", FLine, Line));
    if (Line.empty() || Line[0] != '@') return TakeWord(Line);
    if (Line.starts_with("@StartObject,")) return StartObject(Line == "@StartObject,Curve");
    if (Line == "@EndObject") return EndObject();
    if (FState == Header) return TakeHeader(Line);
    if (Line == "@EndInfo" && FState == InInfo) return EndInfo();
    if (Line == "@StartData" && FState == Between) FState = InData;
    if (Line == "@EndData" && FState == InData) EndData();
  }
  TCurveBlocks Finish() {
    if (FState != Outside && FState != Foreign) Refuse("The block has no end mark!");
    return std::move(FBlocks);
  }

 private:
  // Foreign: in another object's block.
  enum { Outside, Foreign, Header, InInfo, Between, InData, AfterData } FState = Outside;

  [[noreturn]] void Refuse(const std::string& Reason) const {
    throw Exception(Format("Curve block %d ('%s') could not be imported! %s", FNumber, FName, Reason));
  }
  // A word of the info or the data part; the other parts hold none.
  void TakeWord(const AnsiString& Line) {
    if (FState != InInfo && FState != InData) return;
    const auto word = Word(Line);
    if (!word) Refuse(Format("Line %d is no word of eight hexadecimal digits and \"h\"!", FLine));
    AddIntToByteString(FState == InInfo ? FInfo : FData, *word, 4);
  }
  void StartObject(bool Curve) {
    if (FState != Outside && FState != Foreign) Refuse("The block has no end mark!");
    if (!Curve) {
      FState = Foreign;
      return;
    }
    FBlocks.Found = true;
    ++FNumber;
    FName.clear();
    FDataBytes.reset();
    FDownload.reset();
    FState = Header;
  }
  void TakeHeader(const AnsiString& Line) {
    if (Line == "@StartInfo") {
      // Without its kind the curve would land in the help list and leave the drive.
      if (!FDownload) Refuse("Its curve type is neither Help nor Download!");
      FCurve = std::make_unique<TCurve>();
      FCurve->SetCurveSrv(FOwner);
      FInfo.clear();
      FData.clear();
      FState = InInfo;
    } else if (Line == "@CurveType,Help" || Line == "@CurveType,Download") {
      FDownload = Line.ends_with("Download");
    } else if (Line.starts_with("@CurveName,")) {
      FName = Line.substr(11);
    } else if (Line.starts_with("@DataBlockByteSize,")) {
      FDataBytes = TryStrToInt64(Line.substr(19)).value_or(-1);
    }
  }
  void EndInfo() {
    if (FInfo.size() != 4 * InfoWords) Refuse(Format("%d info words instead of %d!", FInfo.size() / 4, InfoWords));
    FState = Between;
  }
  // The setpoints take "NoOfSetPoints" times their size in bytes, which the byte-size
  // line, when there is one, must say too, as the export writes it: of "DataTypeSize".
  void EndData() {
    const std::int64_t count = BytesToInt(FInfo, 4, 2, false), size = BytesToInt(FInfo, 6, 2, false);
    const auto bytes = static_cast<std::size_t>(count * SetpointWidth(size));
    if (FDataBytes && *FDataBytes != count * size)
      Refuse(Format("Data block byte size %d instead of %d!", *FDataBytes, count * size));
    if (FData.size() != 4 * WordCount(bytes))
      Refuse(Format("%d data words instead of %d!", FData.size() / 4, WordCount(bytes)));
    CompleteCurve(*FCurve, FInfo, FData);
    (*FDownload ? FBlocks.Download : FBlocks.Help).push_back(std::move(FCurve));
    FState = AfterData;
  }
  // Ends the curve block open, if any; one that ends before its data refuses the file.
  void EndObject() {
    if (FState == Outside || FState == Foreign) {
      FState = Outside;
      return;
    }
    if (FState != AfterData) Refuse("The block ends before its data!");
    FState = Outside;
  }

  TDeviceService* FOwner;
  TCurveBlocks FBlocks;
  std::unique_ptr<TCurve> FCurve;
  std::string FInfo, FData;
  int FNumber = 0;  // of the file's curve blocks, from 1
  AnsiString FName;  // of "@CurveName,", for the message
  std::optional<std::int64_t> FDataBytes;  // of "@DataBlockByteSize,"
  std::optional<bool> FDownload;           // of "@CurveType,"
  int FLine = 0;                           // of the file, from 1
};

std::string CurveInfoBytes(const TCurve& Curve) {
  std::string bytes;
  AddIntToByteString(bytes, Curve.GetDataOffset(), 2);
  AddIntToByteString(bytes, Curve.GetObjType(), 2);
  AddIntToByteString(bytes, Curve.GetNoOfSetPoints(), 2);
  AddIntToByteString(bytes, Curve.GetDataTypeSize(), 2);
  AddTextStringToByteString(bytes, Curve.GetCurveName(), NameBytes);
  AddIntToByteString(bytes, Curve.GetID(), 2);
  AddIntToByteString(bytes, Int(Curve, u"XLength"), 4);
  AddIntToByteString(bytes, Curve.GetXDimUUID(), 2);
  AddIntToByteString(bytes, Curve.GetYDimUUID(), 2);
  AddIntToByteString(bytes, Curve.GetWizardType(), 2);
  for (int i = 0; i < MaxWizardPars; ++i) AddIntToByteString(bytes, Curve.GetWizardParIntValue(i), 4);
  return bytes;
}

std::string CurveDataBytes(const TCurve& Curve) {
  std::string bytes;
  const int size = static_cast<int>(Curve.GetDataTypeSize());
  const std::vector<std::int32_t> values = Curve.GetDataArrayInts();
  bytes.reserve(values.size() * static_cast<std::size_t>(std::max(size, 0)));
  for (const std::int32_t value : values) AddIntToByteString(bytes, value, size);
  return bytes;
}

void WriteWordLines(TAtomicFile& File, const std::string& Bytes, bool Hex) {
  // Formatted in place: a long curve has tens of thousands of words.
  static constexpr char Digits[] = "0123456789ABCDEF";
  char line[16];
  for (std::size_t k = 0; k < WordCount(Bytes.size()); ++k) {
    auto word = static_cast<std::uint32_t>(BytesToInt(Bytes, 4 * k, 4, false));
    if (!Hex) {
      File.WriteLine(std::string_view(line, static_cast<std::size_t>(std::to_chars(line, line + 16, word).ptr - line)));
      continue;
    }
    for (int i = 7; i >= 0; --i, word >>= 4) line[i] = Digits[word & 0xF];
    line[8] = 'h';
    File.WriteLine(std::string_view(line, 9));
  }
}

void WriteCurveRawData(const TCurve& Curve, TAtomicFile& File, bool Hex, bool Download) {
  const std::string info = CurveInfoBytes(Curve), data = CurveDataBytes(Curve);
  WriteLines(File, {"", "@StartObject,Curve", AnsiString("@CurveType,") + (Download ? "Download" : "Help"),
                   "@CurveName," + Curve.GetCurveName(), "@CurveID," + std::to_string(Curve.GetID()),
                   "@InfoBlockByteSize," + std::to_string(Curve.GetDataOffset()),
                   "@DataBlockByteSize," + std::to_string(Curve.GetNoOfSetPoints() * Curve.GetDataTypeSize()),
                   "@StartInfo", "@Value"});
  WriteWordLines(File, info, Hex);
  WriteLines(File, {"@EndInfo", "@StartData", "@Value"});
  WriteWordLines(File, data, Hex);
  WriteLines(File, {"@EndData", "@EndObject"});
}

TCurveBlockStream::TCurveBlockStream(TDeviceService* Owner) : FReader(std::make_unique<TCurveBlockReader>(Owner)) {}
TCurveBlockStream::~TCurveBlockStream() = default;
void TCurveBlockStream::Take(const AnsiString& Line) { FReader->Take(Line); }
TCurveBlocks TCurveBlockStream::Finish() { return FReader->Finish(); }

TCurveBlocks ReadCurveBlocks(const std::vector<AnsiString>& Lines, TDeviceService* Owner) {
  TCurveBlockStream stream(Owner);
  for (const AnsiString& line : Lines) stream.Take(line);
  return stream.Finish();
}

}  // namespace vt
