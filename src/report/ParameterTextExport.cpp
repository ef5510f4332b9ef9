// See ParameterTextExport.h.
#include "report/ParameterTextExport.h"

#include <optional>

#include "parameters/service/ParameterService.h"
#include "parameters/values/BoolParameters.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/RadioParameters.h"
#include "parameters/values/StringParameters.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"
#include "report/ParameterTreePrint.h"
#include "report/ReportLimits.h"

namespace vt {

namespace {

// One line's fields before they are joined in the chosen form.
struct TTextLine {
  std::int64_t UPID;
  std::uint64_t Value;  // a 32-bit pattern, unless Wide
  std::uint16_t Access;
  AnsiString Caption;
  AnsiString Text;  // the last field
  bool Wide = false;  // the 64-bit pattern, in a field longer than a 32-bit one
};

AnsiString ValueField(const TTextLine& Line, bool Hex) {
  if (Hex) return Line.Wide ? Format("%16.16X", Line.Value) : Format("%8.8X", Line.Value);
  return Line.Wide ? Format("%20.20u", Line.Value) : Format("%u", Line.Value);
}

AnsiString Joined(const TTextLine& Line, bool Hex) {
  if (Hex)
    return Hex4(Line.UPID) + "h," + ValueField(Line, true) + "h," + Format("%4.4X", Line.Access) + "h," +
           Line.Caption + "," + Line.Text;
  return Format("%u, ", static_cast<std::uint32_t>(Line.UPID)) + ValueField(Line, false) +
         Format(", %u, ", Line.Access) + Line.Caption + ", " + Line.Text;
}

// A 64-bit value that a 32-bit field, read by the parameter's sign, would not give back.
bool NeedsWideField(TParameter& Node, std::int64_t Value) {
  if (Node.IsUInt64()) return static_cast<std::uint64_t>(Value) > UINT32_MAX;
  return Node.IsSInt64() && (Value < INT32_MIN || Value > INT32_MAX);
}

// The text and default of a text parameter or a text folder; none for other classes.
struct TTextValue {
  AnsiString Value, Default;
  std::size_t MaxSize;
};
std::optional<TTextValue> TextValueOf(TParameter& Node) {
  if (auto* text = dynamic_cast<TStringParameter*>(&Node)) {
    AnsiString value = text->GetStrValue();
    value.resize(std::min(value.find('\0'), value.size()));
    return TTextValue{value, text->DefaultText(), text->MaxSize()};
  }
  if (auto* folder = dynamic_cast<TCapDirParameter*>(&Node))
    return TTextValue{folder->GetStrValue(), folder->DefaultText(), folder->MaxSize()};
  return std::nullopt;
}

// Piece N (from 1) of a text: its characters 4N - 3 to 4N, fewer or none where it ends.
AnsiString Stringlet(const AnsiString& Text, std::size_t N) {
  const std::size_t first = StringletChars * (N - 1);
  return first < Text.size() ? Text.substr(first, StringletChars) : AnsiString();
}

// The piece as the drive's number: the first character in the lowest byte.
std::uint32_t StringletNumber(const AnsiString& Piece) {
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < Piece.size(); ++i)
    number |= static_cast<std::uint32_t>(static_cast<unsigned char>(Piece[i])) << (8 * i);
  return number;
}

// A text carries all its characters, also past the 64 of a value record: the import
// takes pieces that are missing as a cut text.
std::vector<TTextLine> TextLines(TParameter& Node, const TTextValue& Text, bool All) {
  std::vector<TTextLine> lines;
  if (Text.Value == Text.Default && !All) return lines;
  const std::size_t count = (Text.MaxSize + StringletChars - 1) / StringletChars;
  for (std::size_t n = 1; n <= count; ++n) {
    const AnsiString piece = Stringlet(Text.Value, n);
    if (!All && piece == Stringlet(Text.Default, n)) continue;
    lines.push_back({Node.UPID() + static_cast<std::int64_t>(n), StringletNumber(piece), Node.AddrUsage(),
                     Node.GetPath() + "_" + std::to_string(n), piece});
  }
  return lines;
}

// What a selection writes: its value, compared and written in Mask's bits, and the
// selected option's value text.
struct TChoiceValue {
  std::uint32_t Value, Default;
  AnsiString Text;
};
template <class Dir>
std::optional<TChoiceValue> ChoiceOf(TParameter& Node, std::uint32_t Mask) {
  auto* dir = dynamic_cast<Dir*>(&Node);
  if (!dir) return std::nullopt;
  const auto value = static_cast<std::uint32_t>(dir->GetValue()) & Mask;
  AnsiString text;
  if (auto* child = dir->GetSelectedChild())
    text = child->GetChildValueStr(Node.GetDisplayModeStr()).substr(0, MaxValueTextChars);
  return TChoiceValue{value, static_cast<std::uint32_t>(dir->DefaultValue()) & Mask, text};
}
// In the order the classes are tested; each value in its whole width (the 32-bit
// enumeration's options go past 16 bits).
std::optional<TChoiceValue> SelectionOf(TParameter& Node) {
  if (auto found = ChoiceOf<TEnumDir16Parameter>(Node, 0xFFFF)) return found;
  if (auto found = ChoiceOf<TEnumDir32Parameter>(Node, 0xFFFFFFFF)) return found;
  if (auto found = ChoiceOf<TEnumDir8Parameter>(Node, 0xFF)) return found;
  if (auto found = ChoiceOf<TRadioDir32Parameter>(Node, 0xFFFFFFFF)) return found;
  if (auto found = ChoiceOf<TRadioDir16Parameter>(Node, 0xFFFF)) return found;
  if (auto found = ChoiceOf<TRadioDir8Parameter>(Node, 0xFF)) return found;
  if (auto found = ChoiceOf<TRadioDirBitParameter>(Node, 0xFFFFFFFF)) {
    found->Text += " ";  // the empty unit's blank
    return found;
  }
  return std::nullopt;
}

std::optional<TTextLine> ValueLine(TParameter& Node, const TTextExportOptions& Options) {
  const TTextLine line{Node.UPID(), 0, Node.AddrUsage(), Node.GetPath(), {}};
  const auto scaled = [&] {
    TValueRec value;
    Node.GetScaledValue(value, Options.System, Node.GetDisplayModeStr());
    return value;
  };
  if (auto* integer = dynamic_cast<TGenericIntParameter*>(&Node)) {
    const std::int64_t value = integer->GetIntValue();
    if (value == integer->GetDefaultValue() && !Options.All) return std::nullopt;
    const TValueRec text = scaled();
    const bool wide = NeedsWideField(Node, value);
    return TTextLine{line.UPID,   wide ? static_cast<std::uint64_t>(value) : static_cast<std::uint32_t>(value),
                     line.Access, line.Caption,
                     text.ValueStr.str() + " " + text.UnitStr.str(), wide};
  }
  if (auto* boolean = dynamic_cast<TBoolParameter*>(&Node)) {
    const bool value = boolean->GetBoolValue();
    if (value == boolean->DefaultValue() && !Options.All) return std::nullopt;
    return TTextLine{line.UPID, value ? 1u : 0u, line.Access, line.Caption, scaled().ValueStr.str()};
  }
  if (auto choice = SelectionOf(Node)) {
    if (choice->Value == choice->Default && !Options.All) return std::nullopt;
    return TTextLine{line.UPID, choice->Value, line.Access, line.Caption, choice->Text};
  }
  return std::nullopt;
}

}  // namespace

std::vector<AnsiString> ParameterTextLines(TParameter& Node, const TTextExportOptions& Options, bool Hex) {
  std::vector<AnsiString> lines;
  // Only what the drive keeps in its ROM goes back to it.
  if (!(Node.AddrUsage() & AddrRomWrite)) return lines;
  if (auto text = TextValueOf(Node)) {
    for (const TTextLine& line : TextLines(Node, *text, Options.All)) lines.push_back(Joined(line, Hex));
  } else if (auto line = ValueLine(Node, Options)) {
    lines.push_back(Joined(*line, Hex));
  }
  return lines;
}

void WriteParameterText(TAtomicFile& File, TParameterService& Service, const TTextExportOptions& Options) {
  WriteParameterBlocks(File, Service, ParameterTextColumns,
                       [&](TParameter& Node) { return ParameterTextLines(Node, Options, RawDataHexChoice()); });
}

}  // namespace vt
