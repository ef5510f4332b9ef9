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
#include "parameters/values/RadioParameters.h"
#include "parameters/values/StringParameters.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"

namespace vt {

namespace {

// A text parameter spans the UPIDs above its own, four characters each.
constexpr std::size_t CharsPerUPID = 4;
constexpr std::size_t MaxUPIDChars = 5;

// A checked parameter line.
struct TRawDataLine {
  AnsiString Field;  // the UPID as the line writes it, for the message
  std::int32_t UPID = 0;
  std::uint32_t Value = 0;
};

// Every parameter line, checked before any is taken: a bad one refuses the whole file.
std::vector<TRawDataLine> CheckedLines(const std::vector<AnsiString>& Lines) {
  std::vector<TRawDataLine> checked;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    TRawDataFields fields;
    if (!RawDataFields(Lines[i], fields)) continue;
    try {
      checked.push_back({fields.UPID, static_cast<std::int32_t>(RawDataNumber(fields.UPID, fields.Base)),
                         RawDataNumber(fields.Value, fields.Base)});
    } catch (const EConvertError& e) {
      throw EConvertError(Format("Raw data line %d: %s", static_cast<int>(i + 1), e.Message()));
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

// The bytes of a text whose characters the lines above its UPID carry: text parameters
// and text folders alike, as the export writes both; none for any other node.
std::optional<std::size_t> TextSize(TParameter* Node) {
  if (auto* text = dynamic_cast<TStringParameter*>(Node)) return text->MaxSize();
  if (auto* folder = dynamic_cast<TCapDirParameter*>(Node)) return folder->MaxSize();
  return std::nullopt;
}

// Takes checked lines into their nodes and lists the nodes to write. A text is
// gathered over the lines of the UPIDs above its own and set once its lines end.
class TRawDataImport {
 public:
  explicit TRawDataImport(const TParameterService& Service) : FService(Service) {}

  // The export writes device UPIDs: a parameter whose device UPID is not its master
  // UPID is found by the one the file names, not taken for another or lost.
  void Take(const TRawDataLine& Line) {
    TParameter* node = FService.FindParameterWithDeviceUPID(Line.UPID);
    // An enumeration's value is written by the export like a radio directory's: it comes
    // back the same way, where it was lost with a "coud not be written".
    if (node && (node->IsBoolean() || node->IsInteger() || node->IsString() || node->IsDirectory() ||
                 IsEnumDirectory(node))) {
      Flush();
      TakeValue(node, Line.Value);
      return;
    }
    // A text folder's characters come back like a text parameter's, where each of its
    // lines was refused with "coud not be written".
    TParameter* below = NodeBelow(Line.UPID);
    if (below && TextSize(below)) {
      TakeText(below, static_cast<std::size_t>(Line.UPID - below->UPID()), Line.Value);
      return;
    }
    ShowMessage(AnsiToWide("$" + Line.Field + " coud not be written"));
  }
  // Sets the text being gathered, cut to what its parameter holds, which is said. The
  // text ends at its first zero, as a read of it does: the zeros that fill the last
  // lines would otherwise be taken, shown and named as the drive's text.
  void Flush() {
    if (!FText) return;
    const std::size_t max = *TextSize(FText);
    FBuffer.resize(std::min(FBuffer.find('\0'), FBuffer.size()));
    if (FBuffer.size() > max) {
      ShowMessage(AnsiToWide(Format("$%4.4X ", FText->MasterUPID()) + TextTruncatedWarning));
      FBuffer.resize(max);
    }
    FText->SetStrValue(FBuffer);
    FNodes.push_back(FText);
    FText = nullptr;
  }
  const std::vector<TParameter*>& Nodes() const { return FNodes; }

 private:
  TParameter* NodeBelow(std::int32_t UPID) const {
    for (std::int32_t u = UPID - 1; u >= 0; --u)
      if (TParameter* node = FService.FindParameterWithDeviceUPID(u)) return node;
    return nullptr;
  }
  void TakeValue(TParameter* Node, std::uint32_t Value) {
    if (Node->IsBoolean()) {
      Node->SetBoolValue(Value == 1);
      // An option's value is its directory's, which the write sends.
      FNodes.push_back(Node->IsChild() ? Node->Parent() : Node);
    } else if (Node->IsInteger()) {
      Node->SetIntValue(usSI, static_cast<std::int32_t>(Value));
      FNodes.push_back(Node);
    } else if ((Node->IsDirectory() || IsEnumDirectory(Node)) && SetChoiceValue(Node, Value)) {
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

std::uint32_t RawDataNumber(const AnsiString& Field, int Base) {
  const auto value = TryParseWhole<std::uint32_t>(Field, Base);
  if (!value) throw EConvertError(Format("'%s' is not a valid integer value", Field));
  return *value;
}

void CheckRawDataFile(const std::vector<AnsiString>& Lines) {
  if (Lines.size() < 2 || Lines[0] != RawDataFileType || !Lines[1].starts_with("@FormatVersion,"))
    throw Exception("File corrupted! It does not begin with the head of a raw data file");
  if (Lines[1] != RawDataFormatVersion) return;
  const auto last = std::find_if(Lines.rbegin(), Lines.rend(), [](const AnsiString& Line) { return !Line.empty(); });
  if (*last != RawDataEndMark)
    throw Exception("File corrupted! It ends before its end mark " + AnsiString(RawDataEndMark));
}

void TParameterService::SetParameterValue_PVL(const std::vector<AnsiString>& Lines) {
  // Another transaction's list would be replaced, and a stopped service writes nothing.
  if (!IsReady()) throw Exception(Format("%s.%s: not allowed in current state", ClassName(), "SetParameterValue_PVL"));
  // Nothing is taken: the values would show as set while none reaches the drive.
  if (FOwner->DeviceType() == dtConnectionLost) {
    ShowMessage(u"The raw data were not imported: the connection to the drive is lost");
    return;
  }
  const std::vector<TRawDataLine> checked = CheckedLines(Lines);
  TRawDataImport import(*this);
  for (const TRawDataLine& line : checked) import.Take(line);
  import.Flush();
  ClearWorkList();
  for (TParameter* node : import.Nodes()) MarkForWrite(node);
  FState = stModify;
  PVL_Flag = true;
  StartWork();
}

}  // namespace vt
