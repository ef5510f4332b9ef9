/*
 * Each test passes Replay a directory name and an entry function, and Replay calls the entry once
 * with the raw bytes of each file found in that directory below VT_FUZZ_CORPUS. An entry reports a
 * broken property by throwing, so a seed passes when its call returns. The directory names must
 * match the corpus on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzEntries.h"
#include "RefCountedTest.h"

namespace {

namespace fs = std::filesystem;

// The committed seeds of each target, replayed through its entry function.
class FuzzSeeds : public RefCountedTest {
 protected:
  void Replay(const char* Target, int (*Entry)(const std::uint8_t*, std::size_t)) {
    int count = 0;
    for (const auto& file : fs::directory_iterator(fs::path(VT_FUZZ_CORPUS) / Target)) {
      std::ifstream in(file.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      // An EXPECT rather than an ASSERT, so one failing seed is reported with its path and the
      // remaining ones still run.
      EXPECT_NO_THROW(Entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) << file.path();
      ++count;
    }
    // Without this, an empty directory would pass having replayed nothing; a missing one already
    // throws in the iterator.
    EXPECT_GT(count, 0) << "no seeds for " << Target;
  }
};

TEST_F(FuzzSeeds, SLText) { Replay("sl_text", vt::FuzzSLText); }
TEST_F(FuzzSeeds, SerialFrames) { Replay("serial_frames", vt::FuzzSerialFrames); }
TEST_F(FuzzSeeds, PCapFrames) { Replay("pcap_frames", vt::FuzzPCapFrames); }
TEST_F(FuzzSeeds, Archive) { Replay("archive", vt::FuzzArchive); }
TEST_F(FuzzSeeds, EncipheredFile) { Replay("enciphered_file", vt::FuzzEncipheredFile); }
TEST_F(FuzzSeeds, TelegramAnswers) { Replay("telegram_answers", vt::FuzzTelegramAnswers); }
TEST_F(FuzzSeeds, InfoNode) { Replay("info_node", vt::FuzzInfoNode); }
TEST_F(FuzzSeeds, ParameterTree) { Replay("parameter_tree", vt::FuzzParameterTree); }
TEST_F(FuzzSeeds, ScriptDebugger) { Replay("script_debugger", vt::FuzzScriptDebugger); }
TEST_F(FuzzSeeds, BlockScripts) { Replay("block_scripts", vt::FuzzBlockScripts); }
TEST_F(FuzzSeeds, MotorLog) { Replay("motor_log", vt::FuzzMotorLog); }

}  // namespace
