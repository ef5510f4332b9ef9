// The command-line tool motwiz on the staged data folder against drivesim, as a user runs
// it: it passes over the actuator file too new for the sample firmware, lists the older
// one's pages and values, and writes them with --finish.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "Launcher.h"
#include "DriveValues.h"

namespace {

std::string RunTool(const std::string& Command, int& Status) {
  std::string output;
  FILE* pipe = popen((Command + " 2>&1").c_str(), "r");
  std::array<char, 4096> buffer{};
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  Status = pipe ? pclose(pipe) : -1;
  return output;
}

bool Has(const std::string& Output, const std::string& Line) { return Output.find(Line + "\n") != std::string::npos; }

TEST(MotwizTool, PassesOverTheTooNewFileListsAndWrites) {
  drivesim::TDriveSim sim({"--udp4", "--user-password=", "--command-set=3", "--protocol=0x90"});
  const std::string udp = sim.Udp4Addresses().at(0) + ":" + std::to_string(sim.Udp4Ports().at(0));
  int status = 0;
  const std::string listed = RunTool(std::string(VT_MOTWIZ) + " --udp=" + udp, status);
  EXPECT_EQ(status, 0) << listed;
  EXPECT_TRUE(Has(listed, "box: The actuator definition file needs the motion control firmware 4.5 or newer, the drive "
                          "runs 4.1."))
      << listed;
  EXPECT_NE(listed.find("file: VX-LM2040_20190312 "), std::string::npos) << listed;
  EXPECT_TRUE(Has(listed, "page 0: id 18 pos 0 Actuator_Selection 'Actuator Selection'")) << listed;
  EXPECT_TRUE(Has(listed, "page 2: id 0 pos 2 Actuator_Selection 'Actuator Selection'")) << listed;
  EXPECT_TRUE(Has(listed, "value Moving_Mass DOUBLE 1.25")) << listed;
  EXPECT_TRUE(Has(listed, "parameter Axis_Name STRING UPID 4352 tree Axis rule Lift default Lift")) << listed;
  EXPECT_TRUE(Has(listed, "change Axis_Name actual Axis wizard Lift")) << listed;
  // Nothing was written by the listing.
  EXPECT_EQ(vt::test::DriveValue(sim, 0x1100).substr(0, 11), "41 78 69 73");
  const std::string written = RunTool(std::string(VT_MOTWIZ) + " --udp=" + udp + " --accept --finish", status);
  EXPECT_EQ(status, 0) << written;
  EXPECT_TRUE(Has(written, "finished")) << written;
  EXPECT_EQ(vt::test::DriveValue(sim, 0x1100).substr(0, 11), "4C 69 66 74");  // "Lift"
  EXPECT_EQ(vt::test::DriveValue(sim, 0x186D), "01 00");                      // the wizard has run
  EXPECT_EQ(vt::test::DriveValue(sim, 0x1234), "F4 01");                      // 0.5 mm
}

}  // namespace
