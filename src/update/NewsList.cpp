// The news file; see NewsList.h.
#include "update/NewsList.h"

#include <fstream>

#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace vt {

namespace {

// The rest of the line after Key, none when the line lacks it.
bool ValueOf(const std::string& Line, std::string_view Key, std::string& Value) {
  // Key may stand anywhere in the line; what precedes it is ignored and what follows is taken as
  // it is, blanks included.
  const std::size_t at = Line.find(Key);
  if (at == std::string::npos) return false;
  Value = Line.substr(at + Key.size());
  return true;
}

// Checks the range in 64 bits before narrowing, so 2147483648 raises instead of wrapping to a
// negative number.
std::int32_t Integer(const std::string& Text) {
  const auto value = TryStrToInt64(Text);
  if (!value || *value < INT32_MIN || *value > INT32_MAX)
    throw Exception("'" + Text + "' is not a valid integer value");
  return static_cast<std::int32_t>(*value);
}

// The order is that of the lines in the file, and ReadItem addresses its values by position here.
// A key added or moved needs the same change in the assignments there.
constexpr std::string_view ItemKeys[] = {"#TitleEn:", "#TitleDe:",  "#Day:",    "#Month:", "#Year:",
                                          "#ShortDescriptionEn:", "#ShortDescriptionDe:", "#LinkEn:", "#LinkDe:",
                                          "#Image:"};

// The item starting at Lines[First]; the index of the line that broke it in Broken.
bool ReadItem(const std::vector<std::string>& Lines, std::size_t First, TNewsItem& Item, std::size_t& Broken) {
  // All ten texts are collected before Item is touched, so a missing line leaves it unfilled. Only
  // then are the numbers converted, and these may raise.
  std::string values[std::size(ItemKeys)];
  for (std::size_t k = 0; k < std::size(ItemKeys); ++k) {
    const std::size_t line = First + k;
    // The end of the file counts as a broken line: Broken is then at least Lines.size(), and the
    // loop in ParseNews ends.
    if (line >= Lines.size() || !ValueOf(Lines[line], ItemKeys[k], values[k])) {
      Broken = line;
      return false;
    }
  }
  Item.FTitleEn = values[0];
  Item.FTitleDe = values[1];
  Item.FDay = Integer(values[2]);
  Item.FMonth = Integer(values[3]);
  Item.FYear = Integer(values[4]);
  Item.FShortDescriptionEn = values[5];
  Item.FShortDescriptionDe = values[6];
  Item.FLinkEn = values[7];
  Item.FLinkDe = values[8];
  Item.FImageLink = values[9];
  Item.FImageName = NewsImageName(Item.FImageLink);
  return true;
}

}  // namespace

std::string NewsImageName(const std::string& ImageLink) {
  // Without a "/" rfind gives npos, and npos + 1 is 0, so the whole link is the name.
  // "a/b/pic.png" gives "pic.png"; a link ending with "/" gives an empty name.
  const std::string name = ImageLink.substr(ImageLink.rfind('/') + 1);
  // The name goes below the per-user "Temp/": it must stay a plain file name there.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\:") != std::string::npos) return {};
  return name;
}

TNewsFile ParseNews(const std::vector<std::string>& Lines) {
  TNewsFile news;
  std::size_t i = 0;
  try {
    bool header = false;
    for (; !header && i < Lines.size(); i += 3) {
      std::string value;
      if (ValueOf(Lines[i], "#LastNews:", value)) {
        news.FLastNewInt = Integer(value);
        header = true;
      }
      // Both addresses are set anew in each block, so a block without them leaves no text from the
      // one before.
      if (!(i + 1 < Lines.size() && ValueOf(Lines[i + 1], "#AllNewsLinkEn:", news.AllNewsLinkEn)))
        news.AllNewsLinkEn.clear();
      if (!(i + 2 < Lines.size() && ValueOf(Lines[i + 2], "#AllNewsLinkDe:", news.AllNewsLinkDe)))
        news.AllNewsLinkDe.clear();
    }
    while (i < Lines.size()) {
      // Lines between items, blank ones for instance, are passed over until a title starts the
      // next item.
      if (Lines[i].find("#TitleEn:") == std::string::npos) {
        ++i;
        continue;
      }
      TNewsItem item;
      std::size_t broken = 0;
      if (ReadItem(Lines, i, item, broken)) {
        news.Items.push_back(std::move(item));
        i += std::size(ItemKeys);
      } else {
        i = broken + 1;
      }
    }
  } catch (const Exception& e) {
    // The item whose number failed was not added yet, as push_back follows a complete ReadItem;
    // the items before it stay in the result.
    news.Error = e.Message();
  }
  return news;
}

TNewsFile ReadNewsFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return {};
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // The file is opened as binary, so the CR of a CR LF end is still on the line and would become
    // part of the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  // A byte-order mark is no part of the first key's line.
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
  return ParseNews(lines);
}

}  // namespace vt
