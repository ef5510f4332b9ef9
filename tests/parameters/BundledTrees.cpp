// The tree fixture's bundled description files; see ParameterTreeFixture.h.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ParameterTreeFixture.h"

namespace vt::test {

void ParameterTreeTest::LoadBundled(const std::string& Name) {
  std::ifstream in(std::filesystem::path(VT_DATA_DIR) / "Firmware" / (Name + ".IN2"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_FALSE(text.str().empty()) << Name;
  Service->LoadTree(Name.c_str(), Dict(text.str()));
  ASSERT_TRUE(Shown.empty()) << Shown.front();
}

}  // namespace vt::test
