// Curve blocks of raw-data files; see CurveRawData.h.
#include "curves/CurveRawData.h"

#include <cstdint>

#include "curves/Curve.h"
#include "curves/CurveLimits.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace vt {

namespace {

constexpr std::size_t NameBytes = 22;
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

// Up to four hexadecimal digits of either case, blanks skipped; anything else reads 0.
std::uint32_t Half(const AnsiString& Line, std::size_t From) {
  std::uint32_t value = 0;
  for (std::size_t i = From; i < From + 4 && i < Line.size(); ++i) {
    const char c = Line[i];
    if (c == ' ') continue;
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return 0;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// The word of a hexadecimal line as its four bytes, lowest first.
void AddWordLine(std::string& Bytes, const AnsiString& Line) {
  AddIntToByteString(Bytes, static_cast<std::int64_t>(Half(Line, 0)) << 16 | Half(Line, 4), 4);
}

std::int64_t Int(const TCurve& Curve, const char16_t* Key) { return Curve.Info()->GetIntWithName(Key); }

void WriteLines(TAtomicFile& Out, const std::vector<AnsiString>& Lines) {
  for (const AnsiString& line : Lines) Out.WriteLine(line);
}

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
  const int width = size >= 1 && size <= 4 ? static_cast<int>(size) : 4;
  for (std::int64_t i = 0; i < count && static_cast<std::size_t>((i + 1) * width) <= Data.size(); ++i)
    Curve.AddNewIntData(static_cast<std::int32_t>(BytesToInt(Data, static_cast<std::size_t>(i * width), width, true)));
  Curve.SetNoOfSetPoints(Curve.Data()->GetCount());
}

}  // namespace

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
  const TSLArray& data = *Curve.Data();
  for (int i = 0; i < data.GetCount(); ++i) AddIntToByteString(bytes, Curve.GetDataInt(i), size);
  return bytes;
}

std::vector<AnsiString> CurveWordLines(const std::string& Bytes, bool Hex) {
  std::vector<AnsiString> lines;
  const std::size_t words = Bytes.empty() ? 1 : (Bytes.size() - 1) / 4 + 1;
  for (std::size_t k = 0; k < words; ++k) {
    const auto word = static_cast<std::uint32_t>(BytesToInt(Bytes, 4 * k, 4, false));
    lines.push_back(Hex ? Format("%8.8X", word) + "h" : std::to_string(word));
  }
  return lines;
}

void WriteCurveRawData(const TCurve& Curve, TAtomicFile& File, bool Hex, bool Download) {
  const std::string info = CurveInfoBytes(Curve), data = CurveDataBytes(Curve);
  WriteLines(File, {"", "@StartObject,Curve", AnsiString("@CurveType,") + (Download ? "Download" : "Help"),
                   "@CurveName," + Curve.GetCurveName(), "@CurveID," + std::to_string(Curve.GetID()),
                   "@InfoBlockByteSize," + std::to_string(Curve.GetDataOffset()),
                   "@DataBlockByteSize," + std::to_string(Curve.GetNoOfSetPoints() * Curve.GetDataTypeSize()),
                   "@StartInfo", "@Value"});
  WriteLines(File, CurveWordLines(info, Hex));
  WriteLines(File, {"@EndInfo", "@StartData", "@Value"});
  WriteLines(File, CurveWordLines(data, Hex));
  WriteLines(File, {"@EndData", "@EndObject"});
}

TCurveBlocks ReadCurveBlocks(const std::vector<AnsiString>& Lines, TDeviceService* Owner) {
  enum { Outside, Header, InInfo, Between, InData } state = Outside;
  TCurveBlocks blocks;
  std::unique_ptr<TCurve> curve;
  std::string info, data;
  bool download = false;
  for (const AnsiString& line : Lines) {
    if (line.empty() || line[0] != '@') {
      if (state == InInfo) AddWordLine(info, line);
      if (state == InData) AddWordLine(data, line);
      continue;
    }
    if (line == "@StartObject,Curve") {
      blocks.Found = true;
      download = false;
      curve.reset();
      state = Header;
    } else if (line == "@StartInfo" && state == Header) {
      curve = std::make_unique<TCurve>();
      curve->SetCurveSrv(Owner);
      info.clear();
      data.clear();
      state = InInfo;
    } else if (line == "@EndInfo" && state == InInfo) {
      state = Between;
    } else if (line == "@StartData" && state == Between) {
      state = InData;
    } else if (line.size() >= 11 && line.compare(0, 10, "@CurveType") == 0 && state == Header) {
      download = line.substr(11) == "Download";
    } else if (line == "@EndData" && state == InData) {
      CompleteCurve(*curve, info, data);
      (download ? blocks.Download : blocks.Help).push_back(std::move(curve));
      state = Outside;
    }
  }
  return blocks;
}

}  // namespace vt
