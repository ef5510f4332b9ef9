// The HTML reference document of a small tree in memory: its frame, the entries of
// integers (scale and offset rows), texts (stringlet rows), selections, the path of a
// deep parameter, the access codes, and a layer whose name parameter is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "FileText.h"
#include "KilledProcess.h"
#include "ParameterTreeFixture.h"
#include "TempFolder.h"
#include "report/HtmlTreeDoc.h"

namespace vt::test {
namespace {

// Unit 1 in every system: scale 0.1, offset -5.
const char* const UnitsOfTheTree =
    "/Units [A [D /UUID 1 /UnitName 'Length' /SICaption 'mm' /SIOffset -5.0 /SIScale 0.1"
    " /MetricCaption 'mm' /MetricOffset -5.0 /MetricScale 0.1 /ImperialCaption 'mm' /ImperialOffset -5.0"
    " /ImperialScale 0.1]]";

// Loads the tree, writes its document into memory and cuts it into lines for the tests to search.
// A record's numbers are its UPID and its depth: 102 at depth 3 lies in B (101, depth 2), which
// lies in A (100, depth 1). The records 110 to 140 at depth 2 are again children of A.
class HtmlTreeDoc : public ParameterTreeTest {
 protected:
  void SetUp() override {
    ParameterTreeTest::SetUp();
    // 15 is 000Fh, the read and write rights for RAM and ROM. Records given this field are
    // documented as writable, and the texts without it as read-only.
    const TField rom = {"AddrUsage", "15"};
    Load({Record("String", 1300, 1, "OS name", {{"DefValue", "'VXOS'"}, {"MaxSize", "16"}}),
          Record("Directory", 100, 1, "A"), Record("Directory", 101, 2, "B"),
          Record("SInt16", 102, 3, "Position",
                 {{"UUID", "1"}, {"MinValue", "-100"}, {"MaxValue", "100"}, {"DefValue", "0"}, rom}),
          Record("String", 110, 2, "Four", {{"DefValue", "''"}, {"MaxSize", "4"}}),
          Record("String", 115, 2, "Five", {{"DefValue", "''"}, {"MaxSize", "5"}}),
          Record("String", 120, 2, "Six", {{"DefValue", "'abcde'"}, {"MaxSize", "6"}, rom}),
          Record("RadioDir16", 130, 2, "Mode", {{"DefValue", "1"}, rom}),
          Record("RadioChild", 131, 3, "Off", {{"ChildValue", "0"}}),
          Record("RadioChild", 132, 3, "On", {{"ChildValue", "1"}}),
          Record("RadioDir16", 140, 2, "Empty", {{"DefValue", "0"}})},
         UnitsOfTheTree);
    // A message shown while loading ends the test here, as gtest skips the body after a fatal
    // failure in SetUp.
    ASSERT_TRUE(Shown.empty()) << Shown.front();
    // The layer's heading takes the current value of 1300, not its default 'VXOS': the tests look
    // for "Parameters of VXOS_VX2:".
    Find(1300)->SetStrValue("VXOS_VX2");
    Find(1300)->CopyTempToData();
  }
  // Layers is a bit mask: 0 writes no layer, 1 the first, 1 | 2 the first two. The writer hands
  // over its bytes in pieces, which are joined before they are cut, since a piece need not end
  // with a line. Its result is kept in Missing for the test of the absent layer name.
  std::vector<std::string> Doc(std::int32_t Layers) {
    std::string text;
    Missing = WriteHtmlTreeDoc(*Service, nullptr, Layers, UserMask, "English",
                               [&](std::string_view Bytes) { text += Bytes; });
    std::vector<std::string> lines;
    // Steps over both characters of each CR LF. Text after the last CR LF is not collected, so a
    // closing line without its line end would be absent from the result.
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
  // The lines from the first that is First, Count of them.
  static std::vector<std::string> From(const std::vector<std::string>& Lines, const std::string& First,
                                       std::size_t Count) {
    const auto at = std::find(Lines.begin(), Lines.end(), First);
    // The check on the lines left keeps the range below inside the vector. The text returned
    // instead names the line that was sought, so a failed comparison of whole vectors prints it.
    if (at == Lines.end() || Lines.end() - at < static_cast<std::ptrdiff_t>(Count)) return {"<" + First + " missing>"};
    return {at, at + static_cast<std::ptrdiff_t>(Count)};
  }
  std::optional<std::int32_t> Missing;
};

// What the document holds before its first layer; without layers only the two closing tags follow.
const std::vector<std::string> Frame = {
    "<html>",
    "<head>",
    "<meta HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; AnsiCharset=windows-1252\">",
    "<title>Parameter and Variable Object Reference Documentation</title>",
    "</head>",
    "<body>",
    "",
    "<p><h1>Parameter and Variable Object Reference Documentation</h1></p>"};

TEST_F(HtmlTreeDoc, NoLayerWritesTheFrameOnly) {
  std::vector<std::string> expected = Frame;
  expected.insert(expected.end(), {"</body>", "</html>"});
  EXPECT_EQ(Doc(0), expected);
}

// The heading, then the integer at depth three: its path, UPID, access code, the scale
// row and the offset row of -5 / 0.1 = -50 (FFCEh in 16 bits), its limits and default.
TEST_F(HtmlTreeDoc, IntegerEntryWithPathScaleAndOffset) {
  const std::vector<std::string> doc = Doc(1);
  EXPECT_EQ(From(doc, "<p><h2>Parameters of VXOS_VX2:</h2></p>", 2)[1], "");
  // 102 is 0066h. Each level of the path is indented by two more hard spaces: two before A, four
  // before B and six before the parameter's own name, which is bold.
  EXPECT_EQ(From(doc, "<p><h3>Parameter 0066h</h3></p>", 20),
            (std::vector<std::string>{
                "<p><h3>Parameter 0066h</h3></p>",
                "",
                "<table rules=none  border=0 width=600>",
                "",
                "<tr valign=\"TOP\">",
                "<td width=25%><b>Path/Name:</b></td>",
                "<td width=75%>Parameters<BR>&#160 &#160 A<BR>&#160 &#160 &#160 &#160 B<BR>&#160 &#160 &#160 &#160 "
                "&#160 &#160 <b>Position</b> <br>&#160</td>",
                "</tr>",
                "",
                "<tr valign=\"TOP\">",
                "<td><b>UPID:</b></td>",
                "<td>0066h  (Decimal: 102)<br>&#160</td>",
                "</tr>",
                "",
                "<tr valign=\"TOP\">",
                "<td><b>Description:</b></td>",
                "<td><br>&#160</td>",
                "</tr>",
                "",
                "<tr valign=\"TOP\">"}));
  EXPECT_EQ(From(doc, "<td>000Fh (Read RAM, Read ROM, Write RAM, Write ROM, Non-Live)<br>&#160</td>", 1).size(), 1u);
  // One raw step is worth 0.1 mm, hence the 1 in the raw column. The offset below is shown in raw
  // steps too, and its hexadecimal form is the 16-bit two's complement: 65536 - 50 = 65486 =
  // FFCEh.
  EXPECT_EQ(From(doc, "<td VALIGN=\"TOP\">Scale</td>", 3),
            (std::vector<std::string>{"<td VALIGN=\"TOP\">Scale</td>", "<td VALIGN=\"TOP\">0.1 mm</td>",
                                      "<td VALIGN=\"TOP\">1</td>"}));
  EXPECT_EQ(From(doc, "<td VALIGN=\"TOP\">Offset</td>", 4),
            (std::vector<std::string>{"<td VALIGN=\"TOP\">Offset</td>", "<td VALIGN=\"TOP\">-5 mm</td>",
                                      "<td VALIGN=\"TOP\">-50</td>", "<td VALIGN=\"TOP\">FFCEh</td>"}));
  for (const char* row : {"Minimal Value", "Maximal Value", "Default Value", "Default Display Mode"})
    EXPECT_EQ(From(doc, std::string("<td VALIGN=\"TOP\">") + row + "</td>", 1).size(), 1u) << row;
}

// Read-only texts of 4 and 5 characters name their stringlet UPIDs; a writable one of 6
// lists its two stringlets with the default's characters.
TEST_F(HtmlTreeDoc, TextEntries) {
  const std::vector<std::string> doc = Doc(1);
  // A stringlet holds four characters, and its UPIDs follow the text's own. Text 110 (006Eh) of
  // size 4 needs one, 006Fh; text 115 (0073h) of size 5 needs two, 0074h and 0075h.
  EXPECT_EQ(From(doc, "<td><b>Stringlet UPID:</b></td>", 2)[1], "<td>006Fh<br>&#160</td>");
  EXPECT_EQ(From(doc, "<td><b>Stringlet UPIDs:</b></td>", 2)[1], "<td>0074h .. 0075h <br>&#160</td>");
  EXPECT_EQ(From(doc, "<td>&#39abcde&#39<br>&#160</td>", 1).size(), 1u);
  // Text 120 is 0078h, so its pieces are 0079h and 007Ah. The first character is the lowest byte:
  // "abcd" is 61h, 62h, 63h, 64h and reads as 64636261h.
  EXPECT_EQ(From(doc, "<td VALIGN=\"TOP\">0079h</td>", 4),
            (std::vector<std::string>{"<td VALIGN=\"TOP\">0079h</td>", "<td VALIGN=\"TOP\">&#39abcd&#39</td>",
                                      "<td VALIGN=\"TOP\">1684234849</td>", "<td VALIGN=\"TOP\">64636261h</td>"}));
  // The fifth character stands alone in the second piece; the unused upper bytes are zero, which
  // leaves 65h = 101.
  EXPECT_EQ(From(doc, "<td VALIGN=\"TOP\">007Ah</td>", 4),
            (std::vector<std::string>{"<td VALIGN=\"TOP\">007Ah</td>", "<td VALIGN=\"TOP\">&#39e&#39</td>",
                                      "<td VALIGN=\"TOP\">101</td>", "<td VALIGN=\"TOP\">00000065h</td>"}));
}

// A writable selection's choices with the default marked; one without choices closes
// its table and lists none.
TEST_F(HtmlTreeDoc, SelectionEntries) {
  const std::vector<std::string> doc = Doc(1);
  // The cells are name, value, value in hexadecimal and the default mark. "On" has the mark
  // because its ChildValue 1 equals the selection's DefValue; "Off" gets a hard space in that
  // cell.
  EXPECT_EQ(From(doc, "<td VALIGN=\"TOP\">On</td>", 4),
            (std::vector<std::string>{"<td VALIGN=\"TOP\">On</td>", "<td VALIGN=\"TOP\">1</td>",
                                      "<td VALIGN=\"TOP\">0001h</td>", "<td VALIGN=\"TOP\">x</td>"}));
  EXPECT_EQ(From(doc, "<td VALIGN=\"TOP\">Off</td>", 4)[3], "<td VALIGN=\"TOP\">&#160</td>");
  const std::vector<std::string> empty = From(doc, "<p><h3>Parameter 008Ch</h3></p>", 30);
  EXPECT_EQ(std::count(empty.begin(), empty.end(), "<table BORDER CELLSPACING=0 CELLPADDING=5 WIDTH=600>"), 0);
}

TEST_F(HtmlTreeDoc, AccessCodes) {
  // 0005h holds the two read bits and 000Ah the two write bits. Bit 0100h adds "Live" only beside
  // a write right, so alone it leaves the brackets empty, while a code of 0 has no brackets at
  // all. A code that only reads says nothing about live either.
  const std::pair<std::uint16_t, const char*> cases[] = {{0x0000, "0000h"},
                                                         {0x0005, "0005h (Read RAM, Read ROM)"},
                                                         {0x010A, "010Ah (Write RAM, Write ROM, Live)"},
                                                         {0x0100, "0100h ()"}};
  for (const auto& [usage, text] : cases) EXPECT_EQ(AccessCodeText(usage, true), text);
  // With false as second argument the word about live is left out, though the bit is set.
  EXPECT_EQ(AccessCodeText(0x010A, false), "010Ah (Write RAM, Write ROM)");
}

// A layer without its name parameter ends the document before its heading, which is
// still closed.
TEST_F(HtmlTreeDoc, AMissingLayerNameCutsTheDocument) {
  // The tree has 1300 for the first layer but no 1340, the name parameter the second one needs.
  const std::vector<std::string> doc = Doc(1 | 2);
  EXPECT_EQ(Missing, 1340);
  EXPECT_EQ(std::vector<std::string>(doc.end() - 3, doc.end()),
            (std::vector<std::string>{"<p><br>&#160</p>", "</body>", "</html>"}));
  EXPECT_EQ(From(doc, "<p><h3>Parameter 008Ch</h3></p>", 1).size(), 1u);
}

// The document over an older file: a kill at any moment leaves the one or the other
// whole; a disk without room raises and keeps the old file.
TEST_F(HtmlTreeDoc, TheFileIsReplacedWholeOrNotAtAll) {
  std::vector<std::string> records = {Record("String", 1300, 1, "OS name", {{"DefValue", "'VXOS'"}, {"MaxSize", "16"}}),
                                      Record("Directory", 1999, 1, "Many")};
  // A thousand parameters make the document long enough for a kill to fall into the middle of the
  // write, and far larger than the room given below.
  for (int upid = 2000; upid < 3000; ++upid)
    records.push_back(Record("SInt16", upid, 2, "P" + std::to_string(upid),
                             {{"UUID", "1"}, {"MinValue", "-100"}, {"MaxValue", "100"}, {"DefValue", "0"}}));
  Load(records, UnitsOfTheTree, "Tree2");
  TempFolder dir;
  const std::filesystem::path file = dir.Path() / "OSTree.htm";
  const auto write = [&] { WriteHtmlTreeDocFile(file, *Service, nullptr, 1, UserMask, "English"); };
  // Written once undisturbed, so that the file's text can serve as the complete new version the
  // kills are compared with.
  write();
  const std::string old = "<html>\r\n</html>\r\n";
  ExpectWholeAfterKills(file, old, FileText(file), write);

  // Clears whatever the killed writes left in the folder, so that the count at the end sees only
  // the write on the full disk.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) std::filesystem::remove(entry.path());
  std::ofstream(file, std::ios::binary) << old;
  // The exception is turned into text inside the call, whose result is a string. A write that
  // succeeds returns "no error" and so fails the comparison of the message's beginning.
  const std::string error = RunOnFullDisk(4096, [&] {
    try {
      write();
      return std::string("no error");
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  });
  // Searching backwards from position 0 can match only at the start, so 0 means the message begins
  // with these words.
  EXPECT_EQ(error.rfind("Cannot create file", 0), 0u) << error;
  EXPECT_EQ(FileText(file), old);
  // One entry is the old file alone: the failed write has left no partial file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace vt::test
