// The application state's list of lost ports.
#include "runtime/settings/ApplicationState.h"

#include <gtest/gtest.h>

#include "RefCountedTest.h"

using namespace vt;

namespace {

using ApplicationStateTest = RefCountedTest;

// Repeated names are kept, so the three adds give ttyS0, ttyS1, ttyS0; RemoveFirst takes only the
// front one, and the order ttyS1, ttyS0 shows which one went.
TEST_F(ApplicationStateTest, LostPorts) {
  TLostList lost;
  lost.Add("ttyS0");
  lost.Add("ttyS1");
  lost.Add("ttyS0");
  lost.RemoveFirst("ttyS0");
  EXPECT_EQ(lost.Items(), (std::vector<AnsiString>{"ttyS1", "ttyS0"}));
  EXPECT_TRUE(lost.Contains("ttyS0"));
  lost.Remove("ttyS0");
  EXPECT_FALSE(lost.Contains("ttyS0"));
}

}  // namespace
