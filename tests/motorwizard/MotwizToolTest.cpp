// The command-line tool motwiz on the staged data folder against drivesim, as a user runs
// it: it takes the newest actuator file, which suits the sample firmware, lists its pages
// and values, and writes them with --finish; the bundled linear and generic
// motors' calculated values reach the drive.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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

TEST(MotwizTool, TakesTheNewestFileListsAndWrites) {
  drivesim::TDriveSim sim({"--udp4", "--user-password=", "--command-set=3", "--protocol=0x90"});
  const std::string udp = sim.Udp4Addresses().at(0) + ":" + std::to_string(sim.Udp4Ports().at(0));
  int status = 0;
  const std::string listed = RunTool(std::string(VT_MOTWIZ) + " --udp=" + udp, status);
  EXPECT_EQ(status, 0) << listed;
  // The newest release suits the sample firmware 4.1: no word about another one.
  EXPECT_EQ(listed.find("box: "), std::string::npos) << listed;
  EXPECT_NE(listed.find("file: VX-LM2040_20210101 "), std::string::npos) << listed;
  EXPECT_TRUE(Has(listed, "page 0: id 0 pos 0 Actuator_Selection 'Actuator Selection'")) << listed;
  EXPECT_TRUE(Has(listed, "value Moving_Mass DOUBLE 0.8")) << listed;
  EXPECT_TRUE(Has(listed, "parameter Axis_Name STRING UPID 4352 tree Axis rule Lift default Lift")) << listed;
  EXPECT_TRUE(Has(listed, "change Axis_Name actual Axis wizard Lift")) << listed;
  EXPECT_TRUE(Has(listed, "change HomeConf_SliderHomePosition actual 0.15 wizard 0.18")) << listed;
  // Nothing was written by the listing.
  EXPECT_EQ(vt::test::DriveValue(sim, 0x1100).substr(0, 11), "41 78 69 73");
  const std::string written = RunTool(std::string(VT_MOTWIZ) + " --udp=" + udp + " --accept --finish", status);
  EXPECT_EQ(status, 0) << written;
  EXPECT_TRUE(Has(written, "finished")) << written;
  EXPECT_EQ(vt::test::DriveValue(sim, 0x1100).substr(0, 11), "4C 69 66 74");  // "Lift"
  EXPECT_EQ(vt::test::DriveValue(sim, 0x186D), "01 00");                      // the wizard has run
  EXPECT_EQ(vt::test::DriveValue(sim, 0x1234), "B8 0B");                      // 0.3 mm
  EXPECT_EQ(vt::test::DriveValue(sim, 0x1031), "40 77 1B 00");                // slider home 180 mm
}

// The drive names a bundled motor of each family; its rules compute the motor model
// while the wizard loads, the finish check accepts it and --finish writes it (raw values
// little-endian).
TEST(MotwizTool, WritesTheCalculatedMotorModel) {
  const struct {
    const char* motor;
    std::vector<std::string> printed;
    std::vector<std::pair<std::uint16_t, const char*>> written;
  } motors[] = {
      {"VX-SS1020",
       {"value Motor_Name STRING VX-SS90x140-S", "value RelativeEdgeForce DOUBLE 0.75",
        "change Force_Constant actual 0 wizard 250"},
       {{0x1800, "90 D0 03 00"},    // force constant 250 N/A
        {0x1801, "A0 BB 0D 00"},    // shortened stroke 90 mm
        {0x1802, "C0 5C 15 00"},    // maximal stroke 140 mm
        {0x1803, "20 D6 13 00"}}},  // zero position 130 mm
      {"VX-GM0611",
       {"value ExtSensor_Resolution2 DOUBLE 0.06", "change Warn_Temp actual 0 wizard 90"},
       {{0x1800, "E0 C6 00 00"},    // force constant 50.912 N/A
        {0x1804, "E0 93 04 00"},    // commutation period 30 mm
        {0x1805, "B8 0B 00 00"},    // coil 3 Ohm
        {0x1806, "84 03"},          // warning at 90 C
        {0x1807, "E8 03"},          // error at 100 C
        {0x1808, "94 0F 00 00"},    // winding to housing 0.3988 K/W
        {0x180A, "28 1F 00 00"},    // mounting to environment 0.7976 K/W
        {0x180B, "1E 2D 00 00"},    // winding 115.5 J/K
        {0x180C, "F8 9D 00 00"}}},  // housing 404.4 J/K
      {"VX-BS1020",
       {"value Motor_Name STRING VX-BS90x90-S-L10", "value Complete_Stator_Length DOUBLE 0.14"},
       {{0x1801, "A0 BB 0D 00"},    // both strokes 90 mm: the slider leaves more
        {0x1802, "A0 BB 0D 00"},
        {0x1803, "10 7A 07 00"}}},  // zero position 4 mm + 90 mm / 2
      {"VX-LRM2050",
       {"value Motor_Name STRING VX-LR90x140-S", "parameter Minimal_Position DOUBLE UPID 5230 tree -0.05 rule -0.05 "
                                                 "default 0"},
       {{0x1803, "20 D6 13 00"},    // zero position 130 mm
        {0x146E, "E0 5E F8 FF"}}},  // position limit -50 mm
      {"VX-ECB0408",
       {"value FBOnX3PeriodLength DOUBLE 0.06"},
       {{0x1800, "BD C4 07 00"},    // force constant 509.117 N/A
        {0x1804, "E0 93 04 00"},    // the entered commutation period 30 mm
        {0x1805, "D0 07 00 00"}}},  // coil 2 Ohm
      {"VX-ECE0420",
       {"parameter Com_PeriodLength DOUBLE UPID 6148 tree 0 rule 0.25 default 0.03"},
       {{0x1800, "53 77 00 00"},    // force constant 30.547 N/A, also while loading
        {0x1804, "A0 25 26 00"}}},  // commutation period 250 mm
      {"VX-CS0820",
       {"value Motor_Name STRING VX-CSS80"},
       {{0x1803, "C0 C6 2D 00"},    // zero position 300 mm: the slider centred
        {0x1802, "80 84 1E 00"}}},  // the file's maximal stroke 200 mm
      {"VX-MP1340",
       {"value Slider_Length DOUBLE 0.4", "value Complete_Stator_Mass DOUBLE 0.6"},
       {{0x1801, "A0 25 26 00"},    // both strokes 250 mm
        {0x1802, "A0 25 26 00"}}},
      {"VX-GM3264",
       {"value FBOnX3PeriodLength DOUBLE 0.0064"},
       {{0x1800, "71 48 07 00"},    // force constant 477.297 N/A
        {0x1804, "50 C3 00 00"},    // the entered commutation period 5 mm
        {0x1805, "C4 09 00 00"}}},  // coil 2.5 Ohm
      {"VX-SA0815",
       {"value Slider_Length DOUBLE 0.5", "value Slider_Mass DOUBLE 0.45"},
       {{0x1800, "30 75 00 00"},    // force constant 20 N/A * 1.5
        {0x1801, "00 D4 30 00"},    // strokes 500 - 150 - 30 mm
        {0x1802, "00 D4 30 00"}}},
      {"VX-ECP1604",
       {"value FBOnX3PeriodLength DOUBLE 0.0016"},
       {{0x1804, "40 1F 00 00"}}},  // commutation period 0.8 mm
      {"VX-ECC1812",
       {"value ExtSensor_Resolution2 DOUBLE 0.008192"},
       {{0x1800, "98 B0 05 00"},    // force constant 372.888 N/A
        {0x1804, "00 A0 00 00"}}},  // commutation period 4.096 mm
      {"VX-ECT1504",
       {"value FBOnX3PeriodLength DOUBLE 0.06"},
       {{0x1804, "E0 93 04 00"}}},  // commutation period 30 mm
      {"VX-GU0430",
       {"value Motor_Name STRING VX-GU90x140-S"},
       {{0x1802, "C0 5C 15 00"},    // maximal stroke 140 mm
        {0x1803, "20 D6 13 00"},    // zero position 130 mm
        {0x146E, "50 A5 05 00"},    // position limits 37 mm and 177 mm
        {0x146F, "10 02 1B 00"}}},
      {"VX-GR0831",
       {"value DistanceA DOUBLE 0.15"},
       {{0x1031, "60 E3 16 00"}}},  // slider home position 150 mm
  };
  for (const auto& m : motors) {
    SCOPED_TRACE(m.motor);
    drivesim::TDriveSim sim({"--udp4", "--user-password=", "--command-set=3", "--protocol=0x90",
                             std::string("--text-parameter=6220,32,0x0F,") + m.motor});
    const std::string udp = sim.Udp4Addresses().at(0) + ":" + std::to_string(sim.Udp4Ports().at(0));
    int status = 0;
    const std::string output = RunTool(std::string(VT_MOTWIZ) + " --udp=" + udp + " --accept --finish", status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(std::string("file: ") + m.motor + " "), std::string::npos) << output;
    for (const std::string& line : m.printed) EXPECT_TRUE(Has(output, line)) << line << "\n" << output;
    EXPECT_TRUE(Has(output, "finished")) << output;
    for (const auto& [upid, bytes] : m.written) EXPECT_EQ(vt::test::DriveValue(sim, upid), bytes) << upid;
  }
}

}  // namespace
