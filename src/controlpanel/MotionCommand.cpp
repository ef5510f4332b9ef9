// Motion command definitions and their catalogue line reader; see MotionCommand.h.
#include "controlpanel/MotionCommand.h"

#include <cstring>

#include "parameters/service/ParameterService.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Turns one catalogue line of cells separated by semicolons into a motion command with typed
// parameters, and derives the texts and sizes shown for it. InitWithTextLine takes cells off a
// shrinking copy of the line through GetNextCSVItem, so the order of the calls must match the
// order of the columns. ReadGroup draws on that same copy until a blank name ends the parameter
// list. The descriptions come from a second pass over the whole line. A warning fills the same
// kind of property list, but from a variable.
constexpr char UPIDTag[] = "<UPID>";
constexpr std::size_t UPIDDigits = 5;
constexpr int ParameterGroups = 6;
constexpr int FlagOffset = 13;  // "UPIDScale:Par" before the parameter number

// The notation follows the program-wide setting: UPID 26 reads 001ah in hexadecimal and 26 in
// decimal.
AnsiString MotionUPIDText(std::int32_t UPID) {
  return UPIDsInHex() ? Format("%4.4x", UPID) + "h" : Format("%d", UPID);
}

AnsiString TrimLeftBlanks(const AnsiString& Text) {
  const std::size_t first = Text.find_first_not_of(" \t");
  return first == AnsiString::npos ? AnsiString() : Text.substr(first);
}

// The search resumes behind the inserted text, so a replacement that contains From is not replaced
// again. From must not be empty, since an empty pattern is found at each position and the loop
// would not end.
void ReplaceAll(AnsiString& Text, std::string_view From, std::string_view To) {
  for (std::size_t at = Text.find(From); at != AnsiString::npos; at = Text.find(From, at + To.size()))
    Text.replace(at, From.size(), To);
}

// Every "<UPID>" and its five characters named; an unknown UPID loses only the tag.
// A reference that is no number raises the number reader's error.
void NameUPIDs(AnsiString& Cell, const TUPIDNamer& Namer) {
  for (std::size_t at = Cell.find(UPIDTag); at != AnsiString::npos; at = Cell.find(UPIDTag, at)) {
    // At the end of a cell fewer than five characters may be left, which is why the replacement
    // below uses digits.size() and not UPIDDigits.
    const AnsiString digits = Cell.substr(at + std::strlen(UPIDTag), UPIDDigits);
    const std::int32_t upid = StrToInt32(digits);
    // An empty namer is tested first because calling an empty std::function throws.
    const std::optional<AnsiString> name = Namer ? Namer(upid) : std::nullopt;
    const AnsiString replacement = name ? *name : digits;
    Cell.replace(at, std::strlen(UPIDTag) + digits.size(), replacement);
    // Continuing behind the inserted name keeps a tag inside a caption from being expanded in
    // turn.
    at += replacement.size();
  }
}

// Case does not matter, but blanks do. A text that matches none of the names, an empty one
// included, counts as UInt32 and so as four bytes.
TParType ParTypeOfText(const AnsiString& Text) {
  const AnsiString upper = UpperCaseAnsi(Text);
  if (upper == "SINT16") return SInt16;
  if (upper == "UINT16") return Uint16;
  if (upper == "SINT32") return SInt32;
  if (upper == "FLOAT_IEEE754") return FLOAT_IEEE754;
  return UInt32;
}

// Anything other than HEX or DEC, an empty cell included, means the physical form.
TDispMode DispModeOfText(const AnsiString& Text) {
  const AnsiString upper = UpperCaseAnsi(Text);
  if (upper == "HEX") return HEX;
  if (upper == "DEC") return DEC;
  return SCALED;
}

}  // namespace

int ParTypeSize(TParType Type) {
  switch (Type) {
    case SInt32:
    case UInt32:
    case FLOAT_IEEE754: return 4;
    case SInt16:
    case Uint16: return 2;
  }
  return 0;
}

// The returned function holds the two bare pointers, so both services must outlive it. A parameter
// wins over a variable of the same number; variables are looked up by the number's decimal text.
TUPIDNamer DeviceUPIDNamer(const TParameterService* Parameters, const TVariableService* Variables) {
  return [Parameters, Variables](std::int32_t UPID) -> std::optional<AnsiString> {
    if (Parameters)
      if (const TParameter* par = Parameters->FindParameter(UPID))
        return MotionUPIDText(UPID) + " (" + par->Caption() + ")";
    if (Variables)
      if (const TVarItem* var = Variables->FindVariable(Format("%d", UPID)))
        return MotionUPIDText(UPID) + " (" + var->FCaption + ")";
    return std::nullopt;
  };
}

// With no semicolon left, the rest of the line is the cell. For example, "A\cB;C" returns "A,B"
// and leaves "C". Commas are restored before references are named, so captions brought in by the
// namer keep their own characters.
AnsiString GetNextCSVItem(AnsiString& Line, const TUPIDNamer& Namer) {
  const std::size_t sep = Line.find(';');
  AnsiString cell = Line.substr(0, sep);
  Line = sep == AnsiString::npos ? AnsiString() : Line.substr(sep + 1);
  ReplaceAll(cell, "\\c", ",");
  NameUPIDs(cell, Namer);
  return cell;
}

// ---- TMotionCmdPar ----

AnsiString TMotionCmdPar::GetParTypeStr() const {
  switch (FParType) {
    case SInt32: return "SInt32";
    case UInt32: return "UInt32";
    case SInt16: return "SInt16";
    case Uint16: return "UInt16";
    default: return "-";
  }
}

double TMotionCmdPar::GetUPIDFactor(const TUnitInfo& Info, const TParameterService* Parameters) {
  if (!Parameters) return 1.0;
  TParameter* low = Parameters->FindParameter(Info.FUPID);
  TParameter* high = Parameters->FindParameter(Info.FUPID + 4);
  // A factor made of one current and one invalid half would be a meaningless double, so both
  // halves must be valid.
  if (!low || !high || !low->GetValid() || !high->GetValid()) return 1.0;
  // The casts to 32 bits unsigned prevent sign extension: a negative low word would otherwise set
  // the whole upper half. For the factor 1.0 the high word is 3FF00000h and the low word is 0.
  const std::uint64_t bits = static_cast<std::uint32_t>(low->GetIntValue()) |
                             (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high->GetIntValue())) << 32);
  double factor = 1.0;
  std::memcpy(&factor, &bits, sizeof factor);
  return factor;
}

AnsiString TMotionCmdPar::GetIncUnitStr(const TUnitService& Units, const TParameterService* Parameters) const {
  if (FUUID == 0) return "1";
  if (FUUID < 0) return "Scaled";
  const TDeviceUnit& unit = Units.GetUnitWithUUID(FUUID);
  const TUnitSystem system = Units.GetUnitSystem();
  const double factor = GetUPIDFactor(unit.GetUnitInfo(system), Parameters);
  return unit.IntToValStr(1, system, factor, true, {}) + " " + WideToAnsi(unit.GetUnitCaption(system));
}

// Next moves on by one cell per call, so these reads must stay in column order. A blank name has
// used up just that one cell when the method returns false.
bool TMotionCmdPar::ReadGroup(const std::function<AnsiString()>& Next) {
  FCaption = TrimLeftBlanks(Next());
  if (FCaption.empty()) return false;
  FShortCaption = Next();
  FUUID = StrToInt32(Next());
  FByteOffset = StrToInt32(Next());
  FParType = ParTypeOfText(Next());
  FDefaultValueStr = Next();
  FDefaultDispMode = DispModeOfText(Next());
  ReadFlags(Next());
  return true;
}

// Splits the cell at "|" and sets the flags it knows; unknown ones are ignored. The plain flags
// match in either case, while "UPIDScale:Par" must be spelled exactly. "UPID|UPIDScale:Par2" sets
// both flags, and the text from position 13 of the last one gives master parameter 2.
void TMotionCmdPar::ReadFlags(const AnsiString& Cell) {
  AnsiString last;
  for (AnsiString rest = Cell; !rest.empty();) {
    const std::size_t sep = rest.find('|');
    const AnsiString flag = rest.substr(0, sep);
    rest = sep == AnsiString::npos ? AnsiString() : rest.substr(sep + 1);
    const AnsiString upper = UpperCaseAnsi(flag);
    if (upper == "UPID") FIsUPID = true;
    // Both RAM flags imply FIsUPID, so code that tests for a UPID need not know them.
    if (upper == "RAMWRITEUPID") FIsRamWriteUPID = FIsUPID = true;
    if (upper == "RAMREADUPID") FIsRamReadUPID = FIsUPID = true;
    if (upper == "ENTRYID") FIsEntryID = true;
    if (upper == "GEAR") FIsGear = true;
    if (flag.starts_with("UPIDScale:Par")) FIsUPIDParScaled = true;
    last = flag;
  }
  // The master parameter's number is read from the last flag, so that flag stands last.
  if (FIsUPIDParScaled) FUPIDScaleMasterPar = StrToInt32(last.size() > FlagOffset ? last.substr(FlagOffset) : "");
}

// ---- TMotionCmd ----

TMotionCmd::TMotionCmd() {
  FPropList.FObjType = "Motion Command";
  // The ids 1 to 4 are the cases of GetStrVarProp, so the names here and the cases there must keep
  // the same order.
  const char* names[] = {"Name", "Master ID", "Sub ID", "Parameters"};
  for (std::int32_t id = 1; id <= 4; ++id)
    FPropList.Add<TStringProperty>(names[id - 1])->Setup(&TMotionCmd::GetStrVarProp, nullptr, id);
}

void TMotionCmd::InitWithTextLine(const AnsiString& Line, const std::vector<TDescriptionLanguage>& Languages,
                                  int N, const TUPIDNamer& Namer) {
  AnsiString rest = Line;
  const auto next = [&] { return GetNextCSVItem(rest, Namer); };
  // With N = 3 five cells are dropped, and the sequence flag is the sixth cell of the line.
  for (int i = 0; i < N + 2; ++i) next();
  FDisableSeqEntry = SameTextAnsi(next(), "X");
  FMasterID = StrToInt32(next());
  FSubID = StrToInt32(next());
  FCaption = next();
  for (int group = 0; group < ParameterGroups; ++group) {
    auto par = std::make_unique<TMotionCmdPar>();
    if (!par->ReadGroup(next)) break;
    FParList.push_back(std::move(par));
  }
  // The command is complete by now, so an error in a description is reported here and does not
  // reach the caller.
  try {
    for (const TDescriptionLanguage& language : Languages) {
      // Reading starts again from the full line because rest has been consumed. ColIndex counts
      // from 0: column 2 takes three calls and keeps the third cell. A column beyond the end gives
      // an empty text.
      AnsiString cells = Line;
      AnsiString text;
      for (int column = 0; column <= language.ColIndex; ++column) text = GetNextCSVItem(cells, Namer);
      FPropList.AddInfoStringListItem(language.Language, text);
    }
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide("Description of motion command '" + FCaption + "' cannot be read: " + e.what()));
  }
}

AnsiString TMotionCmd::GetParListString() const {
  if (FParList.empty()) return "---";
  AnsiString text;
  for (const auto& par : FParList) text += (text.empty() ? "" : ", ") + par->FCaption;
  return text;
}

// Just the last list member counts, so the list must end with the parameter that lies furthest
// back. A last SInt32 at offset 10 gives 14 bytes.
std::int32_t TMotionCmd::GetByteSize() const {
  if (FParList.empty()) return 2;
  const TMotionCmdPar& last = *FParList.back();
  const int size = ParTypeSize(last.FParType);
  return size == 0 ? 2 : last.FByteOffset + size;
}

AnsiString TMotionCmd::GetStrVarProp(TPropertyObject Obj, std::int32_t Id) {
  // The cast is unchecked: Obj must be the TMotionCmd that owns the property list.
  const auto* cmd = static_cast<const TMotionCmd*>(Obj);
  switch (Id) {
    case 1: return cmd->FCaption;
    case 2: return Format("%2.2x", cmd->FMasterID) + "h";
    case 3: return Format("%1.1x", cmd->FSubID) + "h";
    case 4: return cmd->GetParListString();
    default: return {};
  }
}

// ---- TWarning ----

TWarning::TWarning() {
  FPropList.FObjType = "Warning";
  FPropList.Add<TStringProperty>("Name")->Setup(&TWarning::GetStrVarProp, nullptr, 1);
  FPropList.Add<TStringProperty>("Bit in Warn Word")->Setup(&TWarning::GetStrVarProp, nullptr, 2);
}

void TWarning::Init(const TVarItem* WarnFlagVar, std::int32_t Bit) {
  // The bit number is stored before the test for a variable, so a reserved bit still shows its
  // position.
  FWarnFlagNo = Bit;
  if (!WarnFlagVar) {
    FWarnCaption = "Reserved";
    return;
  }
  FWarnCaption = WarnFlagVar->FCaption;
  const TPropertyList& help = WarnFlagVar->PropList();
  for (int i = 0; i < help.GetNoOfInfoStr(); ++i) {
    const AnsiString& language = help.GetLanguageWithIndex(i);
    FPropList.AddInfoStringListItem(language, help.GetInfoStr(language));
  }
}

AnsiString TWarning::GetStrVarProp(TPropertyObject Obj, std::int32_t Id) {
  const auto* warning = static_cast<const TWarning*>(Obj);
  switch (Id) {
    case 1: return warning->FWarnCaption;
    case 2: return IntToStr(warning->FWarnFlagNo);
    default: return {};
  }
}

}  // namespace vt
