// The HTML error reference; see ErrorReference.h.
#include "logs/ErrorReference.h"

#include "devices/Device.h"
#include "logs/ErrorsService.h"
#include "parameters/service/ParameterService.h"
#include "platform/Format.h"
#include "platform/TextConversion.h"
#include "runtime/files/TextLinesFile.h"
#include "runtime/settings/ApplicationState.h"

namespace vt {

namespace {

// Builds a page of error codes as a list of lines and passes it to the text file writer.
// HtmlErrorListLines goes through the software instances and, for each whose bit is set in
// FirmwareLayers, writes a heading and calls AddTable. AddTable walks the service's sources and
// records and keeps the errors that belong to the layer. ErrorLayers and SoftwareInstances are
// read with the same index, so their order must agree.
constexpr std::int32_t DeveloperPermission = 15;
constexpr std::int32_t OwnSourceIDs = 0x1000;
constexpr std::int64_t LowByteLimit = 255;

const char* const TableHeading[] = {
    "<td WIDTH=\"10%\" VALIGN=\"TOP\" BGCOLOR=\"#000000\"><b><font COLOR=\"#ffffff\">Error Code</font></b></td>",
    "<td WIDTH=\"30%\" VALIGN=\"TOP\" BGCOLOR=\"#000000\"><b><font COLOR=\"#ffffff\">Error Message</font></b></td>",
    "<td WIDTH=\"60%\" VALIGN=\"TOP\" BGCOLOR=\"#000000\"><b><font COLOR=\"#ffffff\">Description</font></b></td>",
};

// Text for the page: the markup characters as entities, each line break a paragraph.
std::string Html(const AnsiString& Text) {
  std::string html;
  // A line feed passes through unchanged, so CR LF becomes "<p>" and a line feed. Quotes are not
  // replaced: the result is meant for the text between tags, not for attribute values.
  for (char c : Text) {
    if (c == '&')
      html += "&amp;";
    else if (c == '<')
      html += "&lt;";
    else if (c == '>')
      html += "&gt;";
    else if (c == '\r')
      html += "<p>";
    else
      html += c;
  }
  return html;
}

std::string Upper(std::string Text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // characters above 127 have where char is signed.
  for (char& c : Text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Text;
}

bool ListedAsError(const TSLRecord& Record) {
  // A record without the field counts as an error; one that has it must say "error", in any letter
  // case.
  return !RecordHasField(Record, u"Classification") || Upper(RecordText(Record, u"Classification")) == "ERROR";
}

// The record's help text in the user's language, else English, its UPID tags replaced.
AnsiString Description(const TErrorsService& Service, const TSLRecord& Record) {
  // The temporary TError is filled by the same two calls as in TErrorsService::Init, so the page
  // and the error list treat help texts alike.
  TError error;
  error.SetInfoStrings(&Record);
  Service.ReplaceMasterUPID(error);
  return error.FPropList.GetInfoStr(ApplicationState().InfoSysLang);
}

void AddTable(std::vector<std::string>& Lines, const TErrorsService& Service, const TErrorLayer& Layer) {
  Lines.insert(Lines.end(), {"</table>", "", "<table BORDER CELLSPACING=0 CELLPADDING=5 WIDTH=600>", "<tr>"});
  Lines.insert(Lines.end(), std::begin(TableHeading), std::end(TableHeading));
  Lines.insert(Lines.end(), {"</tr>", ""});
  const bool developer = Service.Device()->GetUserPermission() == DeveloperPermission;
  for (int s = 0; s < Service.SourceCount(); ++s) {
    const TErrorSource& source = *Service.SourceAtIndex(s);
    // In a layer with OwnSourcesOnly, a source ID of 0x0FFF is skipped and 0x1000 is listed,
    // unless the user's permission equals DeveloperPermission.
    if (Layer.OwnSourcesOnly && !developer && source.SourceID() < OwnSourceIDs) continue;
    source.ForEachRecord([&](const TSLRecord& Record) {
      // Returning true goes on to the next record, for skipped ones as well. Rows follow the order
      // of sources and records, so a code defined by two sources gets two rows.
      const std::optional<std::int64_t> code = RecordValue(Record);
      if (!code || !ListedAsError(Record) || !LayerListsCode(Layer, *code)) return true;
      Lines.insert(Lines.end(),
                   {"<tr>", "<td VALIGN=\"TOP\">" + Format("%4.4x", static_cast<std::uint32_t>(*code)) + "h</td>",
                    "<td VALIGN=\"TOP\">" + Html(RecordText(Record, u"Caption")) + "</td>",
                    "<td VALIGN=\"TOP\">" + Html(Description(Service, Record)) + "</td>", "</tr>"});
      return true;
    });
  }
  Lines.insert(Lines.end(), {"", "</table>", ""});
}

}  // namespace

// The array's size comes from SoftwareInstances: a forgotten entry would still compile and become
// the range 0 to 0. The last range starts above 255, so it lists no code below 255, only larger
// ones whose low byte is A6 or A7.
const TErrorLayer ErrorLayers[std::size(SoftwareInstances)] = {
    {0xA8, 0xBF, false}, {0x00, 0xA5, true}, {0xC0, 0xDF, false}, {0xE0, 0xFF, false}, {0x1A6, 0xFFA7, false},
};

bool LayerListsCode(const TErrorLayer& Layer, std::int64_t Code) {
  if (Code < LowByteLimit) return Layer.Lower <= Code && Code <= Layer.Upper;
  // Code 0x01B0 has the low byte B0 and so belongs to the layer A8 to BF. Code 255 already takes
  // this path and falls into E0 to FF.
  const std::int64_t low = Code % 256;
  return Layer.Lower % 256 <= low && low <= Layer.Upper % 256;
}

std::vector<std::string> HtmlErrorListLines(const TErrorsService& Service, TParameterService* Parameters,
                                            std::int32_t FirmwareLayers) {
  std::vector<std::string> lines{"<html>",
                                 "<head>",
                                 "<meta HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; AnsiCharset=windows-1252\">",
                                 "<title>Error Object Reference Documentation</title>",
                                 "</head>",
                                 "<body>",
                                 "",
                                 "",
                                 "<p><h1>Error Object Reference Documentation</h1></p>",
                                 ""};
  // Without a parameter service the loop doesn't run, and the page has its title but no tables.
  for (std::size_t i = 0; Parameters && i < std::size(ErrorLayers); ++i) {
    if ((FirmwareLayers & SoftwareInstances[i].Bit) == 0) continue;
    const AnsiString name = TextValueOrEmpty(Parameters, SoftwareInstances[i].TreeUPID);
    lines.insert(lines.end(), {"", "<p><h2>Errors of " + Html(name) + ":</h2></p>", ""});
    AddTable(lines, Service, ErrorLayers[i]);
  }
  lines.insert(lines.end(), {"</body>", "</html>"});
  return lines;
}

void CreateHtmlErrorListDoc(const TErrorsService& Service, const std::u16string& FileName,
                            TParameterService* Parameters, std::int32_t FirmwareLayers) {
  // The lines are complete before the writer is called, so an exception while building them
  // doesn't touch the file.
  WriteTextLines(FileName, HtmlErrorListLines(Service, Parameters, FirmwareLayers));
}

}  // namespace vt
