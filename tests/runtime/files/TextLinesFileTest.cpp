// Text files of lines: what is written is read back line for line, whatever the line
// ends, 8-bit characters as they are; a file that cannot be read raises with its name.
#include "runtime/files/TextLinesFile.h"

#include <gtest/gtest.h>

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
