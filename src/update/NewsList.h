// The maker's news file: UTF-8 lines with keys, a header ("#LastNews:" with the number
// the program compares with the last news shown, and the addresses of the pages with all
// news in English and German) and items of ten keyed lines each. A broken item is dropped
// and reading goes on; a number that is none ends the reading with the items read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt {

struct TNewsItem {
  std::string FTitleEn, FTitleDe;
  std::int32_t FYear = 0, FMonth = 0, FDay = 0;
  std::string FShortDescriptionEn, FShortDescriptionDe;
  std::string FLinkEn, FLinkDe;
  std::string FImageLink;  // empty: no picture
  std::string FImageName;  // a plain file name from the link's last level; empty when it is none
};

struct TNewsFile {
  std::int32_t FLastNewInt = 0;
  std::string AllNewsLinkEn, AllNewsLinkDe;
  std::vector<TNewsItem> Items;
  std::string Error;  // the conversion error that ended the reading; empty when none did
};

TNewsFile ParseNews(const std::vector<std::string>& Lines);
// The file's lines (CR LF or LF); none when it is missing.
TNewsFile ReadNewsFile(const std::string& FileName);

// The picture's file name of a link: its last level after "/", refused (empty) when it
// could name another folder.
std::string NewsImageName(const std::string& ImageLink);

}  // namespace vt
