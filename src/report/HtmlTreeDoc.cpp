// See HtmlTreeDoc.h.
#include "report/HtmlTreeDoc.h"

#include "devices/Device.h"
#include "devices/SoftwareInstances.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/BoolParameters.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/RadioParameters.h"
#include "parameters/values/StringParameters.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "report/ParameterTreePrint.h"
#include "report/ReportLimits.h"
#include "runtime/coding/Rounding.h"
#include "variables/EnumVariables.h"
#include "variables/FloatVariables.h"
#include "variables/IntegerVariables.h"
#include "variables/StringVariables.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The first of a software instance's UPIDs and variable names.
std::int32_t FirstOf(std::size_t Instance) { return static_cast<std::int32_t>(Instance) * SoftwareInstanceSpan; }

// Fills cells that have nothing to show, such as the modes DisplayModeRow leaves unmarked and the
// Scaled column of an already scaled parameter.
constexpr const char* Blank = "&#160";
// What the writer hands its sink at a time.
constexpr std::size_t HtmlChunkBytes = 64 * 1024;
// The bordered table of values and choices. EntryHead opens a separate one without borders for the
// rows that describe the object.
constexpr const char* TableOpen = "<table BORDER CELLSPACING=0 CELLPADDING=5 WIDTH=600>";

// A value's hexadecimal width and the range a negative value is taken in.
struct TWidth {
  const char* Format;
  // Two to the power of the value's bits. Added to a negative value it gives the two's complement
  // pattern: -1 in one byte becomes 0x100 - 1 = FFh.
  std::int64_t Range;
};
// Any size other than 1 or 2 bytes is shown with eight digits, as a 4-byte value.
TWidth WidthOf(int Bytes) {
  if (Bytes == 1) return {"%2.2X", 0x100};
  if (Bytes == 2) return {"%4.4X", 0x10000};
  return {"%8.8X", 0x100000000};
}

AnsiString Number(double Value) { return FloatToStr(Value); }

// Builds the document line by line in FOut and passes it to the sink in large pieces. Parameter
// and Variable each write one entry: EntryHead opens a table and leaves it open, and the branch
// for the object's kind must close it exactly once, after its last Row and before any table of its
// own.
class THtmlWriter {
 public:
  // The sink is kept by reference, so it must outlive the writer. Units may be null.
  THtmlWriter(std::uint8_t Permission, AnsiString Language, TUnitSystem System, const TUnitService* Units,
              const THtmlSink& Sink)
      : FPermission(Permission), FLanguage(std::move(Language)), FSystem(System), FUnits(Units), FSink(Sink) {
    // Line appends first and checks the size afterwards, so the buffer runs past one chunk by up
    // to a line. The double reserve takes that overshoot without growing.
    FOut.reserve(2 * HtmlChunkBytes);
  }

  void Line(std::string_view Line) {
    FOut += Line;
    FOut += "\r\n";
    if (FOut.size() >= HtmlChunkBytes) Flush();
  }
  // Line calls this whenever a chunk is full, but the rest, which is less than a chunk, reaches
  // the sink only by a final call from outside. The bytes are a view of FOut that is cleared right
  // afterwards, so the sink has to use them before it returns.
  void Flush() {
    FSink(FOut);
    FOut.clear();
  }
  // The views may point into temporary strings built in the call's argument list: those live until
  // the whole call expression ends, and by then each line has been copied into FOut.
  void Add(std::initializer_list<std::string_view> Lines) {
    for (std::string_view line : Lines) Line(line);
  }
  void Cell(const AnsiString& Content) { Line("<td VALIGN=\"TOP\">" + Content + "</td>"); }
  void Header(const char* Width, const char* Caption) {
    Line(Format("<td WIDTH=\"%s\" VALIGN=\"TOP\" BGCOLOR=\"#000000\"><b><font COLOR=\"#ffffff\">%s</font></b></td>",
                Width, Caption));
  }
  // Leaves the table open after its heading row, so the caller writes the rows and the closing
  // tag.
  void TableHead(std::initializer_list<std::pair<const char*, const char*>> Headers) {
    Add({TableOpen, "<tr>"});
    for (const auto& [width, caption] : Headers) Header(width, caption);
    Line("</tr>");
  }
  // The columns stand in the order in which ScaleRows, DisplayModeRow and ValueRow fill them:
  // label, scaled, decimal, hexadecimal. A change here has to be made in those three as well.
  void ValueTable() {
    TableHead({{"25%", Blank}, {"25%", "Scaled"}, {"25%", "Decimal"}, {"25%", "Hexadecimal"}});
    Line("");
  }
  // A label and content row for the table EntryHead opened, so it has to come before that table is
  // closed.
  void Row(const char* Label, const AnsiString& Content) {
    Add({"<tr valign=\"TOP\">", Format("<td><b>%s</b></td>", Label), "<td>" + Content + "<br>&#160</td>", "</tr>"});
  }
  void EntryHead(const char* Kind, std::int64_t UPID, const AnsiString& Path, const AnsiString& Description,
                 const AnsiString& Type, const AnsiString& Access) {
    Add({"", "<p><h3>" + AnsiString(Kind) + " " + Hex4(UPID) + "h</h3></p>", "",
         "<table rules=none  border=0 width=600>", "", "<tr valign=\"TOP\">", "<td width=25%><b>Path/Name:</b></td>",
         "<td width=75%>" + Path + "</td>", "</tr>", ""});
    Row("UPID:", Hex4(UPID) + Format("h  (Decimal: %d)", static_cast<std::int32_t>(UPID)));
    Line("");
    Row("Description:", Description);
    Line("");
    Row("Data Type:", Type);
    Line("");
    Row("Access Code:", Access);
  }
  // The Scale row and, unless it rounds to 0, the Offset row.
  void ScaleRows(double Scale, double Offset, const AnsiString& Unit, const TWidth& Width) {
    // One raw step, decimal 1, is worth Scale units.
    Add({"<tr>"});
    Cell("Scale"), Cell(Number(Scale) + " " + Unit), Cell("1"), Cell(Format(Width.Format, 1) + "h");
    Add({"</tr>", ""});
    // The offset counted in raw steps. Scale 0.1 and Offset -4 give -40, which one byte shows as
    // 256 - 40 = 216 = D8h and two bytes as FFD8h. A Scale of 0 cannot be divided by and counts as
    // no offset.
    const std::int64_t r = Scale != 0 ? RoundToInteger(Offset / Scale) : 0;
    if (r == 0) return;
    Line("<tr>");
    Cell("Offset"), Cell(Number(Offset) + " " + Unit), Cell(std::to_string(r));
    Cell(Format(Width.Format, static_cast<std::uint32_t>(r < 0 ? r + Width.Range : r)) + "h");
    Add({"</tr>", ""});
  }
  // The comparison is exact, so a mode text other than these three leaves all the cells blank.
  void DisplayModeRow(const AnsiString& Mode) {
    Line("<tr>");
    Cell("Default Display Mode");
    for (const char* mode : {"SCALED", "DEC", "HEX"}) Cell(Mode == mode ? "x" : Blank);
    Add({"</tr>", ""});
  }
  // The stringlet row of a text that is not written: its UPIDs from UPID + 1.
  void StringletUPIDs(std::int64_t UPID, std::int64_t Size) {
    // Without this a size of 0 would still count as one stringlet, because (0 - 1) /
    // StringletChars truncates to 0 before the 1 is added.
    if (Size == 0) return;
    // Rounds up to whole stringlets. With four characters to a stringlet, 10 characters take (10 -
    // 1) / 4 + 1 = 3 of them, listed as UPID + 1 to UPID + 3.
    const std::int64_t n = (Size - 1) / static_cast<std::int64_t>(StringletChars) + 1;
    Line("<tr valign=\"TOP\">");
    if (n == 1)
      Add({"<td><b>Stringlet UPID:</b></td>", "<td>" + Hex4(UPID + 1) + "h<br>&#160</td>"});
    else
      Add({"<td><b>Stringlet UPIDs:</b></td>",
           "<td>" + Hex4(UPID + 1) + "h .. " + Hex4(UPID + n) + "h <br>&#160</td>"});
    Add({"<td>      <br>&#160</td>", "</tr>", ""});
  }

  // ---- Parameters ----
  void Parameter(TParameter& P) {
    // Tested before anything is written, so a skipped parameter leaves no trace in the document.
    if (!P.GetVisible() || !P.CanRead(FPermission) || P.UPID() >= MaxDocumentedUPID) return;
    EntryHead("Parameter", P.UPID(), PathText(P), P.PropList().GetInfoStr(FLanguage), P.TypeStr(),
              AccessCodeText(P.AddrUsage(), true));
    // The right to write either RAM or ROM is enough. Limits, defaults and the default mark of a
    // choice appear only for writable parameters.
    const bool writable = P.AddrUsage() & (AddrRamWrite | AddrRomWrite);
    // Exactly one branch runs, and it closes the table of EntryHead. Selection writes its output
    // while being tested as a condition. It returns false only when it wrote nothing, and then the
    // last branch closes the table.
    if (auto* integer = dynamic_cast<TGenericIntParameter*>(&P))
      Integer(*integer, writable);
    else if (P.IsString())
      Text(P, writable);
    else if (auto* boolean = dynamic_cast<TBoolParameter*>(&P))
      Boolean(*boolean, writable);
    else if (!Selection(P, writable))
      Add({"</table>", ""});
    Line("<p><br>&#160</p>");
  }

  // ---- Variables ----
  void Variable(const TVarItem& V) {
    // Permissions are bit masks here: the user level must share a bit with the variable and also
    // with the section that holds it.
    if (!(V.FPermission & FPermission) || !(V.Parent()->FPermission & FPermission)) return;
    const AnsiString path = "Variables<BR>&#160 &#160 " + V.Parent()->FCaption + "<BR>&#160 &#160 &#160 &#160 <b>" +
                            V.FCaption + "</b><br>&#160";
    EntryHead("Variable", V.FDeviceUPID, path, V.PropList().GetInfoStr(FLanguage), VarTypeToStr(V.GetVarType()),
              AccessCodeText(V.FAddrUsage, false));
    if (dynamic_cast<const TIntVarItem*>(&V)) {
      Add({"", "</table>", ""});
      ValueTable();
      const TDeviceUnit* unit = V.GetDevUnit();
      // The factor multiplies scale and offset alike, so their quotient, the raw offset ScaleRows
      // works out, does not depend on it. A variable without a unit is treated as having the
      // neutral one.
      const double factor =
          V.GetUPIDFactor((unit ? *unit : TDeviceUnit::Neutral()).GetUnitInfo(V.CurrentUnitSystem()), V.FUUID);
      ScaleRows(V.GetScale() * factor, V.GetOffset() * factor, V.GetUnitStr(), WidthOf(V.GetDataSize()));
      DisplayModeRow(V.GetStrVarProp(13));
      Add({"", "</table>", ""});
    } else if (dynamic_cast<const TStringVarItem*>(&V)) {
      Row("Maximal Length:", std::to_string(V.FMaxSize) + " AnsiCharacters");
      Line("");
      // For variables only the stringlets' UPIDs are listed; Text also gives the default of each
      // one for writable parameters.
      StringletUPIDs(V.FDeviceUPID, V.FMaxSize);
      Add({"", "</table>", ""});
    } else if (auto* enumeration = dynamic_cast<const TEnumDirVarItem*>(&V)) {
      Add({"", "</table>", ""});
      if (enumeration->FirstChild()) {
        Line("");
        TableHead({{"45%", "Child Name"}, {"20%", "Child Value Decimal"}, {"20%", "Child Value Hexadecimal"}});
        Line("");
        for (auto* child = enumeration->FirstChild(); child; child = child->FNext.get()) {
          // Children are filtered one by one by their own permission, after the heading row has
          // been written.
          if (!(child->FPermission & FPermission)) continue;
          Line("<tr>");
          for (const char* mode : {"SCALED", "DEC", "HEX"}) Cell(child->GetChildValueStr(mode));
          Add({"</tr>", ""});
        }
        Add({"", "</table>"});
      }
    } else {
      Add({"", "</table>", ""});
    }
    Line("<p><br>&#160</p>");
  }

 private:
  // "Parameters", each ancestor's caption two blanks deeper, the caption in bold.
  static AnsiString PathText(const TParameter& P) {
    // Collected from the parent upwards and inserted at the front, so the outermost ancestor comes
    // first. An ancestor without a caption is left out and takes no indent level either.
    std::vector<AnsiString> captions;
    for (const TParameter* node = P.Parent(); node; node = node->Parent())
      if (!node->Caption().empty()) captions.insert(captions.begin(), node->Caption());
    AnsiString path = "Parameters";
    const auto indent = [](std::size_t Depth) {
      AnsiString text;
      for (std::size_t i = 0; i < 2 * Depth; ++i) text += "&#160 ";
      return text;
    };
    // With two captioned ancestors these are indented by 2 and 4 blanks, and the parameter itself,
    // in the line below, by 6.
    for (std::size_t k = 1; k <= captions.size(); ++k) path += "<BR>" + indent(k) + captions[k - 1];
    return path + "<BR>" + indent(captions.size() + 1) + "<b>" + P.Caption() + "</b> <br>&#160";
  }

  void Integer(TGenericIntParameter& P, bool Writable) {
    const TWidth width = WidthOf(P.GetSize());
    Add({"", "</table>", ""});
    ValueTable();
    // A parameter that is already scaled gets no Scale and Offset rows, and ValueRow leaves its
    // Scaled column blank for the same reason.
    if (!P.IsUPIDScaled()) {
      const TUnitInfo unit = FUnits ? FUnits->GetUnitWithUUID(P.UUID()).GetUnitInfo(FSystem) : TUnitInfo{};
      // With the drive's extra factor of the unit, as the limits below and the parameter window have it.
      const double factor = P.GetUPIDFactor(unit, P.UUID());
      ScaleRows(unit.Scale * factor, unit.Offset * factor, WideToAnsi(unit.Caption), width);
    }
    if (Writable) {
      using TGetter = void (TGenericIntParameter::*)(TValueRec&, TUnitSystem, const AnsiString&);
      // The three getters share one signature, so pointers to them let a single loop write all the
      // rows.
      const std::pair<const char*, TGetter> rows[] = {{"Minimal Value", &TGenericIntParameter::GetMinValueStr},
                                                      {"Maximal Value", &TGenericIntParameter::GetMaxValueStr},
                                                      {"Default Value", &TGenericIntParameter::GetDefaultStr}};
      for (const auto& [label, getter] : rows)
        ValueRow(
            label, [&, get = getter](TValueRec& Value, const AnsiString& Mode) { (P.*get)(Value, FSystem, Mode); },
            P.IsUPIDScaled());
    }
    DisplayModeRow(P.GetDisplayModeStr());
    Line("</table>");
  }

  // Calls Get once for each column with a fresh record, so nothing carries over from one mode to
  // the next. The unit is added in the Scaled column only, and with NoScaled set Get is not called
  // for that column at all.
  void ValueRow(const char* Label, const std::function<void(TValueRec&, const AnsiString&)>& Get, bool NoScaled) {
    const auto text = [&](const char* Mode, bool WithUnit) {
      TValueRec value;
      Get(value, Mode);
      return WithUnit ? value.ValueStr.str() + " " + value.UnitStr.str() : value.ValueStr.str();
    };
    Line("<tr>");
    Cell(Label);
    Cell(NoScaled ? AnsiString(Blank) : text("SCALED", true));
    Cell(text("DEC", false));
    Cell(text("HEX", false));
    Add({"</tr>", ""});
  }

  void Text(TParameter& P, bool Writable) {
    const std::int64_t size = P.GetSize();
    Row("Maximal Length:", std::to_string(size) + " AnsiCharacters");
    Line("");
    // A text that cannot be written has no default to show, so its stringlets are given only as a
    // UPID range.
    if (!Writable) {
      StringletUPIDs(P.UPID(), size);
      Add({"</table>", ""});
      return;
    }
    TValueRec def;
    P.GetDefaultStr(def, FSystem, "SCALED");
    const AnsiString text = def.ValueStr.str();
    Row("Default AnsiString:", "&#39" + text + "&#39");
    Add({"", "</table>", ""});
    TableHead({{"25%", "Stringlet UPID"},
               {"25%", "Default MyAnsiStringlet"},
               {"25%", "Decimal Value"},
               {"25%", "Hexadecimal Value"}});
    // Rounds up as StringletUPIDs does, but this form yields 0 for a size of 0 and so needs no
    // special case.
    const std::int64_t count =
        (size + static_cast<std::int64_t>(StringletChars) - 1) / static_cast<std::int64_t>(StringletChars);
    for (std::int64_t i = 1; i <= count; ++i) {
      const std::size_t first = StringletChars * static_cast<std::size_t>(i - 1);
      // The default may be shorter than the maximal length. The stringlets past its end are still
      // listed, with empty text and value 0; the test keeps substr from being called beyond the
      // end, where it would throw.
      const AnsiString piece = first < text.size() ? text.substr(first, StringletChars) : AnsiString();
      // Unsigned: a fourth character from 0x80 up is no sign.
      std::uint32_t v = 0;
      // The first character goes into the lowest byte: "AB" gives 41h + 42h * 256 = 4241h, decimal
      // 16961.
      for (std::size_t k = 0; k < piece.size(); ++k)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(piece[k])) << (8 * k);
      Line("<tr>");
      Cell(Hex4(P.UPID() + i) + "h"), Cell("&#39" + piece + "&#39"), Cell(std::to_string(v)),
          Cell(Format("%8.8X", v) + "h");
      Add({"</tr>", ""});
    }
    Add({"", "</table>"});
  }

  void Boolean(TBoolParameter& P, bool Writable) {
    Add({"", "</table>", ""});
    ValueTable();
    if (Writable)
      ValueRow(
          "Default Value", [&](TValueRec& Value, const AnsiString& Mode) { P.GetDefaultStr(Value, FSystem, Mode); },
          false);
    DisplayModeRow(P.GetDisplayModeStr());
    Line("</table>");
  }

  // The choices' table of a radio selection or enumeration; false for other kinds.
  template <class Dir>
  bool Choices(TParameter& P, bool Writable, const char* ChoiceFormat) {
    auto* dir = dynamic_cast<Dir*>(&P);
    // Returns before writing anything, so that Selection can try the next type on an untouched
    // document.
    if (!dir) return false;
    Add({"</table>", ""});
    std::vector<TParameter*> children;
    dir->GetChildList(children);
    // True although no choices are listed: the table is closed by now, and false would make
    // Parameter close it again.
    if (children.empty()) return true;
    Line("");
    if (Writable)
      TableHead({{"45%", "Child Name"},
                 {"20%", "Child Value Decimal"},
                 {"20%", "Child Value Hexadecimal"},
                 {"15%", "Default Selection"}});
    else
      TableHead({{"45%", "Child Name"}, {"20%", "Child Value Decimal"}, {"20%", "Child Value Hexadecimal"}});
    Line("");
    for (TParameter* child : children) {
      if (!child->GetVisible() || !child->CanRead(FPermission)) continue;
      const std::int32_t value = child->GetChildValue();
      Line("<tr>");
      Cell(child->Caption()), Cell(std::to_string(value)),
          Cell(Format(ChoiceFormat, static_cast<std::uint32_t>(value)) + "h");
      using TValue = typename Dir::TValue;
      // Cast to the selection's own value type, so that the child's 32-bit value and the default
      // are compared as the same type.
      if (Writable) Cell(static_cast<TValue>(value) == dir->DefaultValue() ? "x" : Blank);
      Add({"</tr>", ""});
    }
    Add({"", "</table>"});
    return true;
  }
  bool Selection(TParameter& P, bool Writable) {
    // The first type that matches writes the table and ends the chain. The format sets the least
    // number of hexadecimal digits, from one for the bit selection to four for the wider kinds.
    return Choices<TRadioDirBitParameter>(P, Writable, "%1.1X") || Choices<TEnumDir8Parameter>(P, Writable, "%2.2X") ||
           Choices<TRadioDir8Parameter>(P, Writable, "%4.4X") || Choices<TRadioDir16Parameter>(P, Writable, "%4.4X") ||
           Choices<TRadioDir32Parameter>(P, Writable, "%4.4X") || Choices<TEnumDir16Parameter>(P, Writable, "%4.4X") ||
           Choices<TEnumDir32Parameter>(P, Writable, "%4.4X");
  }

  const std::uint8_t FPermission;
  const AnsiString FLanguage;
  const TUnitSystem FSystem;
  // Null when the device has no unit service; Integer then falls back to a default TUnitInfo.
  const TUnitService* FUnits;
  const THtmlSink& FSink;
  std::string FOut;  // what the sink has not taken yet
};

}  // namespace

AnsiString AccessCodeText(std::uint16_t Usage, bool Parameter) {
  AnsiString text = Format("%4.4Xh", Usage);
  // Without any rights the text stays "0000h", with no brackets.
  if (Usage == 0) return text;
  text += " (";
  const std::pair<std::uint16_t, const char*> rights[] = {{AddrRamRead, "Read RAM, "},
                                                          {AddrRomRead, "Read ROM, "},
                                                          {AddrRamWrite, "Write RAM, "},
                                                          {AddrRomWrite, "Write ROM, "}};
  for (const auto& [bit, name] : rights)
    if (Usage & bit) text += name;
  if (Parameter && (Usage & (AddrRamWrite | AddrRomWrite))) text += Usage & AddrWriteWhileRunning ? "Live" : "Non-Live";
  // Without a closing Live or Non-Live the list ends in a comma and a blank, which are cut here:
  // "(Read RAM, " becomes "(Read RAM".
  if (text.ends_with(' ')) text.resize(text.size() - 2);
  return text + ")";
}

std::optional<std::int32_t> WriteHtmlTreeDoc(TParameterService& Parameters, const TVariableService* Variables,
                                             std::int32_t FirmwareLayers, std::uint8_t Permission,
                                             const AnsiString& Language, const THtmlSink& Sink) {
  // Without a unit service the document is written in metric units.
  const auto* units = Parameters.Device()->Sibling<TUnitService>("UnitService");
  THtmlWriter html(Permission, Language, units ? units->GetUnitSystem() : usMetric, units, Sink);
  html.Add({"<html>", "<head>", "<meta HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; AnsiCharset=windows-1252\">",
            "<title>Parameter and Variable Object Reference Documentation</title>", "</head>", "<body>", "",
            "<p><h1>Parameter and Variable Object Reference Documentation</h1></p>"});
  std::optional<std::int32_t> missing;
  // The layer's name; none stops the document.
  const auto layerName = [&](const TSoftwareInstance& Layer) -> std::optional<AnsiString> {
    TParameter* name = Parameters.FindParameter(Layer.TreeUPID);
    if (!name) return std::nullopt;
    return TextValueOrEmpty(&Parameters, Layer.TreeUPID);
  };
  // Writes the heading of a layer's part, or records the UPID of the missing name and returns
  // false. Variables is a flag here and hides the outer pointer of the same name.
  const auto section = [&](bool Variables, const TSoftwareInstance& Layer) {
    const auto name = layerName(Layer);
    if (!name) {
      missing = Layer.TreeUPID;
      return false;
    }
    html.Add({"", "<p><h2>" + AnsiString(Variables ? "Variables" : "Parameters") + " of " + *name + ":</h2></p>", ""});
    return true;
  };
  // A lambda called on the spot, so that a return inside it leaves both loops at once while the
  // closing tags and the last Flush below still run.
  [&] {
    for (std::size_t i = 0; i < std::size(SoftwareInstances); ++i) {
      if (!(FirmwareLayers & SoftwareInstances[i].Bit)) continue;
      if (!section(false, SoftwareInstances[i])) return;
      // An instance's place in SoftwareInstances fixes its block of UPIDs, so the table's order
      // matters. Each number of the block is looked up, and those without an object are passed
      // over.
      for (std::int32_t upid = FirstOf(i); upid < FirstOf(i) + SoftwareInstanceSpan; ++upid)
        if (TParameter* p = Parameters.FindParameter(upid)) html.Parameter(*p);
    }
    if (!Variables) return;
    // The safety module has no variables.
    for (std::size_t i = 0; i < siSafety; ++i) {
      if (!(FirmwareLayers & SoftwareInstances[i].Bit)) continue;
      if (!section(true, SoftwareInstances[i])) return;
      // Variables are looked up by their UPID written as decimal text, parameters by the number
      // itself.
      for (std::int32_t upid = FirstOf(i); upid < FirstOf(i) + SoftwareInstanceSpan; ++upid)
        if (const TVarItem* v = Variables->FindVariable(std::to_string(upid))) html.Variable(*v);
    }
  }();
  html.Add({"</body>", "</html>"});
  html.Flush();
  return missing;
}

std::optional<std::int32_t> WriteHtmlTreeDocFile(const std::filesystem::path& FileName, TParameterService& Parameters,
                                                 const TVariableService* Variables, std::int32_t FirmwareLayers,
                                                 std::uint8_t Permission, const AnsiString& Language) {
  TAtomicFile file(FileName);
  const auto missing = WriteHtmlTreeDoc(Parameters, Variables, FirmwareLayers, Permission, Language,
                                        [&](std::string_view Bytes) { file.Write(Bytes); });
  // Reached only when the whole document was written: an exception from the writer or from the
  // file skips it. A missing layer name is no exception, so the shortened document is committed
  // too, and the caller learns of it from the result.
  file.Commit();
  return missing;
}

}  // namespace vt
