// The HTML motion command reference; see MotionCmdListDoc.h.
#include "controlpanel/MotionCmdListDoc.h"

#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/files/TextLinesFile.h"

namespace vt {

namespace {

// Builds the reference page as one flat list of HTML lines and hands that list to the text file
// writer. MotionCmdListDocLines puts down the page head, lets AddCommand append a block for each
// command in catalogue order and then closes the page. The helpers append to the same vector, so
// the order of the calls is the order on the page. No state is kept between two calls.
AnsiString TitleCell(const char* Width, const char* Text) {
  return Format("<td WIDTH=\"%s\" VALIGN=\"TOP\" BGCOLOR=\"#000000\"><b><font COLOR=\"#ffffff\">%s</font></b></td>",
                Width, Text);
}

AnsiString TopCell(const AnsiString& Text) { return "<td VALIGN=\"TOP\">" + Text + "</td>"; }

void AddRow(std::vector<AnsiString>& Lines, const AnsiString& Label, const AnsiString& Value) {
  Lines.insert(Lines.end(), {"<tr valign=\"TOP\">", Label, Value, "</tr>", ""});
}

// Header is the header value already formatted by the catalogue; the heading and the header row
// both use it, so they agree. Parameters may be null, in which case the unit column falls back to
// a factor of 1.0.
void AddCommand(std::vector<AnsiString>& Lines, const TMotionCmd& Cmd, const AnsiString& Header,
                const TUnitService& Units, const TParameterService* Parameters, const AnsiString& Language) {
  Lines.insert(Lines.end(), {"", "<p><h3>" + Cmd.FCaption + " (" + Header + ")</h3></p>", ""});
  Lines.insert(Lines.end(), {"<table rules=none  border=0 width=600>", ""});
  AddRow(Lines, "<td width=25%><b>Command Name:</b></td>", "<td width=75%>" + Cmd.FCaption + "</td>");
  // The precision pads with zeros and the digits are lower case: master ID 5 becomes 05h and 26
  // becomes 1ah, while a sub ID below 16 keeps its single digit.
  AddRow(Lines, "<td><b>Master ID:</b></td>", "<td>" + Format("%2.2x", Cmd.FMasterID) + "h</td>");
  AddRow(Lines, "<td><b>Sub ID:</b></td>", "<td>" + Format("%1.1x", Cmd.FSubID) + "h</td>");
  // The size includes the header, because parameter offsets count from its first byte: a last
  // parameter of type UInt16 at offset 6 gives 8 Bytes.
  AddRow(Lines, "<td><b>Size:</b></td>", "<td>" + IntToStr(Cmd.GetByteSize()) + " Bytes</td>");
  AddRow(Lines, "<td><b>Description:</b></td>", "<td>" + Cmd.FPropList.GetHtmlInfoStr(Language) + "</td>");
  Lines.insert(Lines.end(), {"</table>", "<p>", "<table BORDER CELLSPACING=0 CELLPADDING=3 WIDTH=600>", "<tr>",
                             TitleCell("10%", "Name"), TitleCell("10%", "Byte Offs."),
                             TitleCell("50%", "Description"), TitleCell("10%", "Type"), TitleCell("20%", "Unit"),
                             "</tr>", ""});
  // The header is no member of FParList, so its row is written by hand, at offset 0 and ahead of
  // the parameters.
  Lines.insert(Lines.end(), {"<tr>", TopCell("Header"), TopCell("0"),
                             TopCell("Master ID, SubID, Toggle Bits (= " + Header + ")"), TopCell("UInt16"),
                             TopCell("-"), "</tr>"});
  // The numbers follow the list order, not the byte offsets, and leave out the header row.
  int number = 1;
  for (const auto& par : Cmd.FParList) {
    Lines.insert(Lines.end(), {"", "<tr>", TopCell(IntToStr(number++) + ". Par"), TopCell(IntToStr(par->FByteOffset)),
                               TopCell(par->FCaption), TopCell(par->GetParTypeStr()),
                               TopCell(par->GetIncUnitStr(Units, Parameters)), "</tr>", ""});
  }
  Lines.insert(Lines.end(), {"</table>", "<p><br>&#160</p>"});
}

}  // namespace

std::vector<AnsiString> MotionCmdListDocLines(const TMotionCmdCatalogue& Catalogue, const TUnitService& Units,
                                              const TParameterService* Parameters, const AnsiString& Language) {
  std::vector<AnsiString> lines = {
      "<html>",
      "<head>",
      "<meta HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; AnsiCharset=windows-1252\">",
      "<title>Motion Command Object Reference Documentation</title>",
      "</head>",
      "<body>",
      "",
      "",
      "<p><h1>Motion Command Object Reference Documentation</h1></p>",
      "",
      "",
      "<p><h2>Motion Commands:</h2></p>",
      ""};
  for (const auto& cmd : Catalogue.MotionCmdList())
    AddCommand(lines, *cmd, Catalogue.GetHeaderValStr(*cmd), Units, Parameters, Language);
  lines.insert(lines.end(), {"</body>", "</html>"});
  return lines;
}

void CreateHtmlMotionCmdListDoc(const TMotionCmdCatalogue& Catalogue, const WideString& FileName,
                                const TUnitService& Units, const TParameterService* Parameters,
                                const AnsiString& Language) {
  WriteTextLines(FileName, MotionCmdListDocLines(Catalogue, Units, Parameters, Language));
}

}  // namespace vt
