// The tree fixture's bundled description files; see ParameterTreeFixture.h.
#include <filesystem>

#include "FileText.h"
#include "ParameterTreeFixture.h"

namespace vt::test {

void ParameterTreeTest::LoadBundled(const std::string& Name) {
  const std::string text = FileText(std::filesystem::path(VT_DATA_DIR) / "Firmware" / (Name + ".IN2"));
  ASSERT_FALSE(text.empty()) << Name;
  Service->LoadTree(Name.c_str(), Dict(text));
  ASSERT_TRUE(Shown.empty()) << Shown.front();
}

}  // namespace vt::test
