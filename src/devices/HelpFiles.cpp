// Help documents; see HelpFiles.h.
#include "devices/HelpFiles.h"

#include <utility>

#include "platform/FileOperations.h"
#include "platform/NumberText.h"
#include "runtime/files/ProgramFolders.h"

namespace vt {

namespace {

// German application help lies in "Appllication" in older installations.
const THelpArea HelpAreas[] = {
    {"Interface",
     1,
     10,
     10,
     {{{"Doc\\English\\Interface\\"}, {"Doc\\German\\Interface\\"}, {"Doc\\French\\Interface\\"},
       {"Doc\\Italian\\Interface\\"}}}},
    {"MotionControl",
     0,
     14,
     15,
     {{{"Doc\\English\\MotionControl\\"}, {"Doc\\German\\MotionControl\\"}, {"Doc\\French\\MotionControl\\"},
       {"Doc\\Italian\\MotionControl\\"}}}},
    {"Application",
     2,
     12,
     13,
     {{{"Doc\\English\\Application\\"}, {"Doc\\German\\Appllication\\", "Doc\\German\\Application\\"},
       {"Doc\\French\\Application\\"}, {"Doc\\Italian\\Application\\"}}}},
};

// The -1 for text that is no whole number is what lets HelpFileVersion reject a name, since it
// treats a negative part as no version.
int ToInt(const AnsiString& Text) {
  return TryParseWhole<int>(Text).value_or(-1);
}

// The version at the first "V": the number after the "_" before it, and the number up
// to the "_" after it; a name without that pattern counts as version 0.0.
std::pair<int, int> HelpFileVersion(const AnsiString& Name) {
  // "123_2V5_en.chm" has its "V" at 5 and the underscores at 3 and 7, so major is "2" and minor is
  // "5".
  const auto v = Name.find('V');
  if (v == AnsiString::npos) return {0, 0};
  const auto before = Name.rfind('_', v);
  const auto after = Name.find('_', v);
  if (before == AnsiString::npos || after == AnsiString::npos) return {0, 0};
  const int major = ToInt(Name.substr(before + 1, v - before - 1));
  const int minor = ToInt(Name.substr(v + 1, after - v - 1));
  return major < 0 || minor < 0 ? std::pair{0, 0} : std::pair{major, minor};
}

}  // namespace

const THelpArea* FindHelpArea(const AnsiString& HelpFile) {
  // The word is matched anywhere in the value and with its case. The pointer returned leads into
  // the static table, so it stays valid and is not to be freed.
  for (const THelpArea& area : HelpAreas)
    if (HelpFile.find(area.Word) != AnsiString::npos) return &area;
  return nullptr;
}

// Area has to be the one FindHelpArea found for this same value, as the word's position is not
// checked again. For "Interface\12345*" the number starts at 0 + 10 and has 15 - 0 - 10 = 5
// characters: "12345".
AnsiString HelpArticleNumber(const AnsiString& HelpFile, const THelpArea& Area) {
  const auto word = HelpFile.find(Area.Word);
  const auto star = HelpFile.find('*');
  if (star == AnsiString::npos) return {};
  const auto start = word + Area.NumberStart;
  // Computed signed, so that a "*" in front of the word gives a negative length, and so an empty
  // result, instead of wrapping to a huge one.
  const auto length = static_cast<std::ptrdiff_t>(star) - static_cast<std::ptrdiff_t>(word) - Area.NumberEnd;
  if (length <= 0 || start >= HelpFile.size()) return {};
  return HelpFile.substr(start, static_cast<std::size_t>(length));
}

AnsiString GetHelpPathWithArtNr(const AnsiString& ArticleNumber, const AnsiString& Folder) {
  // Without a number the pattern would be "*.chm" and match any help file in the folder.
  if (ArticleNumber.empty()) return {};
  const auto files = FindFiles(AnsiToWide(Folder + ArticleNumber + "*.chm"), 0);
  if (files.empty()) return {};
  // The highest (major, minor), whatever the listing order; of equal versions the first listed.
  AnsiString chosen = WideToAnsi(files.front().Name);
  // Lies below 0.0, so a file without a version can still be chosen. Versions compare as numbers:
  // 2.10 beats 2.9.
  std::pair<int, int> best{-1, -1};
  for (const TSearchEntry& file : files) {
    const AnsiString name = WideToAnsi(file.Name);
    if (const auto version = HelpFileVersion(name); version > best) {
      best = version;
      chosen = name;
    }
  }
  return Folder + chosen;
}

AnsiString FindHelpFile(const AnsiString& ArticleNumber, const std::vector<const char*>& Folders) {
  // The folder order outranks the version: a match in an earlier folder wins even when a later one
  // holds a newer file.
  for (const char* folder : Folders)
    if (AnsiString path = GetHelpPathWithArtNr(ArticleNumber, WideToAnsi(WorkDir) + folder); !path.empty())
      return path;
  return {};
}

}  // namespace vt
