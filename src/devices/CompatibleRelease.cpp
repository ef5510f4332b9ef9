// The trees of a compatible-release download; see CompatibleRelease.h.
#include "devices/CompatibleRelease.h"

#include <charconv>
#include <utility>

#include "platform/Exceptions.h"

namespace vt {

namespace {

// Turns the tree names in a dialog's text into versions, and gathers trees of equal version and
// subversion into releases. GetTree cuts a name out of the text, and FillVersions splits it at the
// mark FindVersionMark finds. GroupReleases reads only the split numbers, so every tree must have
// gone through FillVersions first. The installer and its cancel function live in two
// function-local statics, both empty until they are set.
bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

std::int32_t Decimal(const WideString& Text) {
  const std::string digits = WideToAnsi(Text);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars takes a leading minus and stops quietly at the first odd character. The digit test
  // refuses "-1", the end test refuses "3a", and the error test refuses a number too large for 32
  // bits.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !IsDigit(Text[0]))
    throw Exception("'" + digits + "' is no version number");
  return value;
}

// Whether two trees are of one release.
bool SameRelease(const TTreeInfo& A, const TTreeInfo& B) {
  return A.Version == B.Version && A.SubVersion == B.SubVersion;
}

// Tree joins Release; the release takes the tree's name when its sub-subversion is higher.
void Join(TTreeInfo& Release, const TTreeInfo& Tree) {
  // Compared as text: "012" is above "002", but "9" is above "10". On a tie the earlier tree keeps
  // the name.
  if (Release.SubSubVersion < Tree.SubSubVersion) {
    Release.Name = Tree.Name;
    Release.SubSubVersion = Tree.SubSubVersion;
  }
}

TReleaseInstaller& MutableInstaller() {
  static TReleaseInstaller installer;
  return installer;
}

std::function<void()>& MutableInstallCancel() {
  static std::function<void()> cancel;
  return cancel;
}

}  // namespace

std::size_t FindVersionMark(const WideString& TreeName) {
  // In "AX_VX2_V3S1_005" the hit at 2 is followed by "X", so the search goes on and returns 6.
  for (std::size_t p = TreeName.find(u"_V"); p != WideString::npos; p = TreeName.find(u"_V", p + 1))
    if (p + 2 < TreeName.size() && IsDigit(TreeName[p + 2])) return p;
  return WideString::npos;
}

WideString GetTree(const WideString& Details, const WideString& Prefix) {
  const std::size_t start = Details.find(Prefix);
  if (start == WideString::npos) return {};
  const std::size_t end = Details.find(u'\r', start);
  // A name that runs to the end of the text without a CR counts as not found.
  return end == WideString::npos ? WideString() : Details.substr(start, end - start);
}

void FillVersions(TTreeInfo& Tree) {
  Tree.Version = Tree.SubVersion = 0;
  Tree.SubSubVersion.clear();
  const std::size_t mark = FindVersionMark(Tree.Name);
  if (mark == WideString::npos) return;
  const WideString rest = Tree.Name.substr(mark + 2);
  const std::size_t s = rest.find(u'S');
  if (s == WideString::npos) return;
  const std::size_t underscore = rest.find(u'_', s + 1);
  if (underscore == WideString::npos) return;
  // For "AX_V3S1_005" rest is "3S1_005", s is 1 and underscore is 3, which gives 3, 1 and "005".
  Tree.Version = Decimal(rest.substr(0, s));
  Tree.SubVersion = Decimal(rest.substr(s + 1, underscore - s - 1));
  Tree.SubSubVersion = rest.substr(underscore + 1, 3);
}

std::vector<TTreeInfo> GroupReleases(const TTreeInfo& OS, const TTreeInfo& MC, const TTreeInfo& Interface,
                                     const TTreeInfo& Application) {
  std::vector<TTreeInfo> releases{OS};
  for (const TTreeInfo* tree : {&MC, &Interface, &Application}) {
    // Without this test, trees whose names gave no version would join an OS tree that has none
    // either.
    if (tree->Version == 0) continue;
    bool joined = false;
    for (TTreeInfo& release : releases) {
      if (!SameRelease(release, *tree)) continue;
      Join(release, *tree);
      joined = true;
      break;
    }
    if (!joined) releases.push_back(*tree);
  }
  return releases;
}

const TReleaseInstaller& ReleaseInstaller() { return MutableInstaller(); }

void SetReleaseInstaller(TReleaseInstaller Installer) { MutableInstaller() = std::move(Installer); }

void CancelReleaseInstall() {
  if (MutableInstallCancel()) MutableInstallCancel()();
}

void SetReleaseInstallCancel(std::function<void()> Cancel) { MutableInstallCancel() = std::move(Cancel); }

}  // namespace vt
