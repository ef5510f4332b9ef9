// Text files of lines: what is written is read back line for line, whatever the line
// ends, 8-bit characters as they are; a file that cannot be read raises with its name.
#include "runtime/files/TextLinesFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "TempFolder.h"
#include "platform/PathResolver.h"

using namespace vt;

namespace {

TEST(TextLinesFile, LinesReadBackWhateverTheirEnds) {
  TempFolder dir;
  const WideString written = PathToWide(dir.Path() / "written.pvl");
  const std::vector<AnsiString> lines = {"@FileType,PVL", "", "1001, 7, \xE9t\xE9", ""};
  WriteTextLines(written, lines);
  EXPECT_EQ(ReadTextLines(written), lines);

  const std::filesystem::path mixed = dir.Path() / "mixed.txt";
  // A CR alone ends no line; the last line needs no end.
  std::ofstream(mixed, std::ios::binary) << "one\r\ntwo\nlone\rCR\r\nlast";
  EXPECT_EQ(ReadTextLines(PathToWide(mixed)), (std::vector<AnsiString>{"one", "two", "lone\rCR", "last"}));
}

// Read a few bytes at a time, lines and CR LF ends cut between blocks come out as read
// whole, and the progress reaches the work's end.
TEST(TextLinesFile, TheReaderReadsInBlocksAsInOnePiece) {
  TempFolder dir;
  const std::filesystem::path file = dir.Path() / "blocks.txt";
  const std::string text = "one\r\ntwo\n\nlone\rCR\r\nlast";
  std::ofstream(file, std::ios::binary) << text;
  const std::vector<AnsiString> whole = ReadTextLines(PathToWide(file));
  for (const std::int64_t bytes : {1, 2, 5, 64}) {
    SCOPED_TRACE(bytes);
    TTextLinesReader reader(PathToWide(file));
    EXPECT_EQ(reader.Work(), 2 * static_cast<std::int64_t>(text.size()));
    int blocks = 0;
    while (!reader.ReadBlock(bytes)) ASSERT_LT(++blocks, 1000);
    EXPECT_EQ(reader.WorkDone(), reader.Work());
    EXPECT_EQ(reader.TakeLines(), whole);
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc);
  TTextLinesReader empty(PathToWide(file));
  while (!empty.ReadBlock(4)) {
  }
  EXPECT_TRUE(empty.TakeLines().empty());
}

TEST(TextLinesFile, AMissingFileRaisesWithItsName) {
  TempFolder dir;
  const std::filesystem::path missing = dir.Path() / "missing.pvl";
  try {
    ReadTextLines(PathToWide(missing));
    FAIL() << "read a missing file";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot read file \"" + missing.string() + "\". ", 0), 0u) << e.what();
  }
}

}  // namespace
