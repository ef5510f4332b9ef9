// The parameter service's raw-data import: the lines of a ".pvl" file into the nodes
// they name, then one write of those nodes, and the check that a file is whole; see
// ParameterService.h and RawDataImport.h.
#include "parameters/data/RawDataImport.h"

#include <algorithm>
#include <optional>

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/IntegerParameters.h"
#include "parameters/values/RadioParameters.h"
#include "parameters/values/StringParameters.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/objects/AskOutsideStep.h"

namespace vt {

namespace {

// A text parameter spans the UPIDs above its own, four characters each.
constexpr std::size_t CharsPerUPID = 4;
constexpr std::size_t MaxUPIDChars = 5;

// A checked parameter line.
struct TRawDataLine {
  int Number = 0;    // from 1, for the message
  AnsiString Field;  // the UPID as the line writes it, for the message
  AnsiString ValueField;
  std::int32_t UPID = 0;
  TRawDataValue Value;
};

// Every parameter line, checked before any is taken: a bad one refuses the whole file.
std::vector<TRawDataLine> CheckedLines(const std::vector<AnsiString>& Lines) {
  std::vector<TRawDataLine> checked;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    TRawDataFields fields;
    if (!RawDataFields(Lines[i], fields)) continue;
    const int number = static_cast<int>(i + 1);
    try {
      // Five digits at most: the UPID's pattern fits.
      const auto upid = static_cast<std::int32_t>(RawDataNumber(fields.UPID, fields.Base).Pattern);
      checked.push_back({number, fields.UPID, fields.Value, upid,
                         RawDataNumber(fields.Value, fields.Base)});
    } catch (const EConvertError& e) {
      throw EConvertError(Format("Raw data line %d: %s", number, e.Message()));
    }
  }
  return checked;
}

// Sets the value of a radio or enumeration directory; false for any other folder, which
// has no value a line could set.
bool SetChoiceValue(TParameter* Node, std::uint32_t Value) {
  if (auto* bit = dynamic_cast<TRadioDirBitParameter*>(Node)) {
    bit->SetValue(Value);
  } else if (auto* byte = dynamic_cast<TRadioDir8Parameter*>(Node)) {
    byte->SetValue(Value);
  } else if (auto* word = dynamic_cast<TRadioDir16Parameter*>(Node)) {
    word->SetValue(Value);
  } else if (auto* dword = dynamic_cast<TRadioDir32Parameter*>(Node)) {
    dword->SetValue(Value);
  } else if (auto* enum8 = dynamic_cast<TEnumDir8Parameter*>(Node)) {
    enum8->SetValue(Value);
  } else if (auto* enum16 = dynamic_cast<TEnumDir16Parameter*>(Node)) {
    enum16->SetValue(Value);
  } else if (auto* enum32 = dynamic_cast<TEnumDir32Parameter*>(Node)) {
    enum32->SetValue(Value);
  } else {
    return false;
  }
  return true;
}

bool IsEnumDirectory(const TParameter* Node) {
  return dynamic_cast<const TEnumDir8Parameter*>(Node) || dynamic_cast<const TEnumDir16Parameter*>(Node) ||
         dynamic_cast<const TEnumDir32Parameter*>(Node);
}

bool IsChoice(const TParameter* Node) { return Node->IsDirectory() || IsEnumDirectory(Node); }

// A selection of 8 or 16 bits takes no value wider than itself; a plain folder has no size.
bool FitsChoice(TParameter& Node, std::uint32_t Value) {
  const std::int32_t size = Node.GetSize();
  return size <= 0 || size >= 4 || Value >> (8 * size) == 0;
}

bool Is64Bit(const TParameter& Node) { return Node.IsUInt64() || Node.IsSInt64(); }

// An integer's value from its field: a 64-bit parameter's wide field as it is, a 32-bit
// pattern by the parameter's sign ("FFFFFFFF" is -1 of a signed one, 4294967295 of an
// unsigned one), as the export writes them.
std::int64_t IntegerValue(const TParameter& Node, const TRawDataValue& Value) {
  if (Value.Wide && Is64Bit(Node)) return static_cast<std::int64_t>(Value.Pattern);
  const auto pattern = static_cast<std::uint32_t>(Value.Pattern);
  if (Node.TypeStr().starts_with("SInt")) return static_cast<std::int32_t>(pattern);
  return pattern;
}

bool InRange(TGenericIntParameter& Node, std::int64_t Value) {
  if (auto* wide = dynamic_cast<TUInt64Parameter*>(&Node)) {
    const auto value = static_cast<std::uint64_t>(Value);
    return value >= wide->GetMinValueUInt() && value <= wide->GetMaxValueUInt();
  }
  return Value >= Node.GetMinValueInt() && Value <= Node.GetMaxValueInt();
}

// The bytes of a text whose characters the lines above its UPID carry: text parameters
// and text folders alike, as the export writes both; none for any other node.
std::optional<std::size_t> TextSize(TParameter* Node) {
  if (auto* text = dynamic_cast<TStringParameter*>(Node)) return text->MaxSize();
  if (auto* folder = dynamic_cast<TCapDirParameter*>(Node)) return folder->MaxSize();
  return std::nullopt;
}

// Takes checked lines into their nodes and lists the nodes to write. A text is
// gathered over the lines of the UPIDs above its own and set once its lines end. What
// it tells shows once the import has ended: a box open in the middle would let a
// log-out free the nodes it goes on with.
class TRawDataImport {
 public:
  explicit TRawDataImport(const TParameterService& Service) : FService(Service) {}

  // Raises for a line whose value its parameter cannot take as the line gives it: the
  // file is refused whole before any value is taken, never clamped or read as another.
  void Check(const TRawDataLine& Line) const {
    TParameter* node = FService.FindParameterWithDeviceUPID(Line.UPID);
    const bool integer = node && node->IsInteger();
    if (Line.Value.Pattern > UINT32_MAX && !(integer && Is64Bit(*node))) Refuse(Line, "is not a valid integer value");
    if (!node) return;
    const bool outside =
        integer ? !InRange(*static_cast<TGenericIntParameter*>(node), IntegerValue(*node, Line.Value))
                : IsChoice(node) && !FitsChoice(*node, static_cast<std::uint32_t>(Line.Value.Pattern));
    if (outside) Refuse(Line, Format("is out of the range of $%4.4X", node->MasterUPID()));
  }

  // The export writes device UPIDs: a parameter whose device UPID is not its master
  // UPID is found by the one the file names, not taken for another or lost.
  void Take(const TRawDataLine& Line) {
    TParameter* node = FService.FindParameterWithDeviceUPID(Line.UPID);
    // An enumeration's value is written by the export like a radio directory's: it comes
    // back the same way, where it was lost with a "coud not be written".
    if (node && (node->IsBoolean() || node->IsInteger() || node->IsString() || IsChoice(node))) {
      Flush();
      TakeValue(node, Line.Value);
      return;
    }
    // A text folder's characters come back like a text parameter's, where each of its
    // lines was refused with "coud not be written".
    TParameter* below = NodeBelow(Line.UPID);
    if (below && TextSize(below)) {
      const auto characters = static_cast<std::uint32_t>(Line.Value.Pattern);
      TakeText(below, static_cast<std::size_t>(Line.UPID - below->UPID()), characters);
      return;
    }
    FTold.push_back(AnsiToWide("$" + Line.Field + " coud not be written"));
  }
  // Sets the text being gathered, cut to what its parameter holds, which is said. The
  // text ends at its first zero, as a read of it does: the zeros that fill the last
  // lines would otherwise be taken, shown and named as the drive's text.
  void Flush() {
    if (!FText) return;
    const std::size_t max = *TextSize(FText);
    FBuffer.resize(std::min(FBuffer.find('\0'), FBuffer.size()));
    if (FBuffer.size() > max) {
      FTold.push_back(AnsiToWide(Format("$%4.4X ", FText->MasterUPID()) + TextTruncatedWarning));
      FBuffer.resize(max);
    }
    FText->SetStrValue(FBuffer);
    FNodes.push_back(FText);
    FText = nullptr;
  }
  const std::vector<TParameter*>& Nodes() const { return FNodes; }
  std::vector<std::u16string> Told() { return std::move(FTold); }

 private:
  [[noreturn]] static void Refuse(const TRawDataLine& Line, const AnsiString& Why) {
    throw EConvertError(Format("Raw data line %d: '%s' %s", Line.Number, Line.ValueField, Why));
  }
  TParameter* NodeBelow(std::int32_t UPID) const {
    for (std::int32_t u = UPID - 1; u >= 0; --u)
      if (TParameter* node = FService.FindParameterWithDeviceUPID(u)) return node;
    return nullptr;
  }
  void TakeValue(TParameter* Node, const TRawDataValue& Value) {
    if (Node->IsBoolean()) {
      Node->SetBoolValue(Value.Pattern == 1);
      // An option's value is its directory's, which the write sends.
      FNodes.push_back(Node->IsChild() ? Node->Parent() : Node);
    } else if (Node->IsInteger()) {
      const std::int64_t value = IntegerValue(*Node, Value);
      if (auto* wide = dynamic_cast<TUInt64Parameter*>(Node))
        wide->SetUIntValue(usSI, static_cast<std::uint64_t>(value));
      else
        Node->SetIntValue(usSI, value);
      FNodes.push_back(Node);
    } else if (IsChoice(Node) && SetChoiceValue(Node, static_cast<std::uint32_t>(Value.Pattern))) {
      FNodes.push_back(Node);
    }
    // A text's own line carries no characters.
  }
  // Line K above the text carries its characters 4(K - 1) + 1 to 4K, the first in the
  // value's lowest byte.
  void TakeText(TParameter* Text, std::size_t K, std::uint32_t Value) {
    if (Text != FText) {
      Flush();
      FBuffer = Text->GetValid() ? Text->GetStrValue() : AnsiString();
      FText = Text;
    }
    if (FBuffer.size() < CharsPerUPID * K) FBuffer.resize(CharsPerUPID * K, '\0');
    for (std::size_t i = 0; i < CharsPerUPID; ++i)
      FBuffer[CharsPerUPID * (K - 1) + i] = static_cast<char>((Value >> (8 * i)) & 0xFF);
  }

  const TParameterService& FService;
  std::vector<TParameter*> FNodes;
  std::vector<std::u16string> FTold;  // the boxes, in the order of the lines
  TParameter* FText = nullptr;  // the text being gathered
  AnsiString FBuffer;
};

}  // namespace

bool RawDataFields(std::string_view Line, TRawDataFields& Fields) {
  Fields = {};
  int field = 1;
  bool marked = false;        // an "h" in field 1 or 2
  bool blankSeparated = false;  // field 1 ends with ", "
  for (std::size_t i = 0; i + 1 < Line.size(); ++i) {
    const char c = Line[i];
    if (c == '@') break;
    if (c == ',') {
      if (field == 1) blankSeparated = Line[i + 1] == ' ';
      ++field;
    } else if (c != ' ' && c != 'h') {
      if (field == 1) Fields.UPID += c;
      if (field == 2) Fields.Value += c;
    } else if (c == 'h' && field <= 2) {
      marked = true;
    }
  }
  // The decimal form of the text export; every other line is read as hexadecimal.
  if (blankSeparated && !marked) Fields.Base = 10;
  return !Fields.UPID.empty() && Fields.UPID.size() <= MaxUPIDChars && !Fields.Value.empty();
}

TRawDataValue RawDataNumber(const AnsiString& Field, int Base) {
  const auto value = TryParseWhole<std::uint64_t>(Field, Base);
  if (!value) throw EConvertError(Format("'%s' is not a valid integer value", Field));
  return {*value, Field.size() > RawDataNarrowDigits(Base)};
}

void CheckRawDataFile(const std::vector<AnsiString>& Lines) {
  if (Lines.size() < 2 || Lines[0] != RawDataFileType || !Lines[1].starts_with("@FormatVersion,"))
    throw Exception("File corrupted! It does not begin with the head of a raw data file");
  // Only version 1 files end without the mark; a version this reader does not know is
  // no file it could read.
  if (Lines[1] == RawDataFormatVersion1) return;
  if (Lines[1] != RawDataFormatVersion)
    throw Exception("File corrupted! Its format version " + Lines[1].substr(Lines[1].find(',') + 1) + " is unknown");
  const auto last = std::find_if(Lines.rbegin(), Lines.rend(), [](const AnsiString& Line) { return !Line.empty(); });
  if (*last != RawDataEndMark)
    throw Exception("File corrupted! It ends before its end mark " + AnsiString(RawDataEndMark));
}

void TParameterService::SetParameterValue_PVL(const std::vector<AnsiString>& Lines) {
  // Another transaction's list would be replaced, and a stopped service writes nothing.
  if (!IsReady()) throw Exception(Format("%s.%s: not allowed in current state", ClassName(), "SetParameterValue_PVL"));
  // Nothing is taken: the values would show as set while none reaches the drive.
  if (FOwner->DeviceType() == dtConnectionLost) {
    TellOutsideStep(this, u"The raw data were not imported: the connection to the drive is lost");
    return;
  }
  const std::vector<TRawDataLine> checked = CheckedLines(Lines);
  TRawDataImport import(*this);
  for (const TRawDataLine& line : checked) import.Check(line);
  for (const TRawDataLine& line : checked) import.Take(line);
  import.Flush();
  TellOutsideStep(this, import.Told());
  ClearWorkList();
  for (TParameter* node : import.Nodes()) MarkForWrite(node);
  FState = stModify;
  PVL_Flag = true;
  StartWork();
}

}  // namespace vt
