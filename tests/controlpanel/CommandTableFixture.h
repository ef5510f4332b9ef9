// Drives of the bundled profile with their command table service, logged in to drivesim
// with the event log tests' fixture and the bundled motion command list and transfer
// scripts: the fixture of the service's and the window's tests. Message boxes are
// answered with Answer and kept in Dialogs.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FileText.h"
#include "Launcher.h"
#include "LogDriveFixture.h"
#include "controlpanel/CommandTableService.h"
#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/ControlPanelService.h"
#include "platform/Dialogs.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/SettingsTree.h"

namespace vt {

inline std::string Bundled(const std::filesystem::path& Name) {
  return FileText(std::filesystem::path(VT_DATA_DIR) / Name);
}

// Two views of a table can be compared: Text and TableLines read the entries held on the PC, while
// Memory and DriveTable ask the simulated drive through its log. Define changes the PC side alone,
// so the two agree only once a download has gone through.
class CommandTableDrive : public ::LogDriveFixture {
 protected:
  void SetUp() override {
    LogDriveFixture::SetUp();
    ControlPanelManager = std::make_unique<TControlPanelManager>();
    CommandTableManager = std::make_unique<TCommandTableManager>();
    // The names registered here must match the ones used for lookup: Login finds its service by
    // the string "CommandTableService".
    DeviceManager()->RegisterServiceClass("ControlPanelService", DeviceServiceClassOf<TControlPanelService>());
    DeviceManager()->RegisterServiceClass("CommandTableService", DeviceServiceClassOf<TCommandTableService>());
    WriteFile("MCData\\MotionCmdList.csv", Bundled("MCData/MotionCmdList.csv"));
    InstallScripts(Script("CommandTableReader.sct"));
    AppDataDirLocal = WorkDir;
    // The handler reads Answer at each call, so a test may change it between two dialogs.
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
      Dialogs.push_back(WideToUtf8(Text));
      return Answer;
    });
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
  }
  // The handlers capture this fixture, so they are removed before anything is torn down. The
  // managers outlive the base class's TearDown and then go in reverse order of their creation.
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    SetMessageDlgHandler(nullptr);
    LogDriveFixture::TearDown();
    CommandTableManager.reset();
    ControlPanelManager.reset();
  }

  static std::string Script(const char* Name) {
    return Bundled(std::filesystem::path("Archives/CommandTable") / Name);
  }
  // Reader is the script's text, not its name, so a test can put in a reader of its own; the
  // writer stays the bundled one.
  void InstallScripts(const std::string& Reader) {
    WriteFile("Archives\\CommandTable.sla", test::ArchiveEntryBytes("CommandTableReader.sct", Reader) +
                                                 test::ArchiveEntryBytes("CommandTableWriter.sct",
                                                                         Script("CommandTableWriter.sct")));
  }
  TCommandTableService* Login(const drivesim::TDriveSim& Sim, const WideString& User = u"GUEST") {
    return Login(Udp4Link(Sim), User);
  }
  TCommandTableService* Login(const TLink& Link, const WideString& User) {
    TDevice* device = LoginDevice(Link, User);
    auto* table = device->Sibling<TCommandTableService>("CommandTableService");
    EXPECT_NE(table, nullptr);
    // A missing service is reported as a test failure but still returned as null, so callers check
    // the result before using it.
    if (table) { EXPECT_EQ(table->ServiceStatus(), dsStarted); }
    return table;
  }
  // Entry N: an absolute move to Target, then entry Next.
  static void Define(TCommandTableService& Table, int N, std::int64_t Target, std::int32_t Next) {
    const TMotionCmd* move = Table.GetCTMotionCmdWithID(1, 0);
    ASSERT_NE(move, nullptr);
    std::vector<TMotionCmdParValue> values;
    // This fills the list with the command's starting values; only the first, the target position,
    // is then replaced. A Next of -1 means no following entry.
    Table.InitMotionCmdParListForNewCmd(move, values);
    values[0].FActInt64Value = Target;
    Table.SetTableEntryData(N, "Move" + std::to_string(N), move, values, Next);
  }
  static std::string Text(const TCommandTableService& Table) {
    auto dict = MakeRef<TSLDictionary>();
    Table.SaveTableToDict(*dict);
    return StorageManager->EncodeObjectToString(dict.get());
  }
  // The bytes of a memory range of the drive, as drivesim logs them, without blanks.
  static std::string Memory(drivesim::TDriveSim& Sim, const char* Kind, std::uint32_t Address, std::size_t Count) {
    char line[64];
    std::snprintf(line, sizeof line, "memory=%s,0x%X,%zu", Kind, Address, Count);
    Sim.Set(line);
    char mark[48];
    std::snprintf(mark, sizeof mark, "memory %08X: ", Address);
    std::string found;
    // The mark holds the address but not the kind, so an earlier dump of "ram" matches a later
    // request for "flash" at the same address. Running through the whole log keeps the last match,
    // the newest dump; without a match the result is empty.
    for (const std::string& l : Sim.LogLines())
      if (const auto at = l.find(mark); at != std::string::npos) found = l.substr(at + std::strlen(mark));
    // Two hexadecimal digits per byte remain: 16320 bytes give 32640 characters.
    std::erase(found, ' ');
    return found;
  }

  // drivesim's own decoding of the table in Kind ("ram" or "flash"): one line per entry.
  static std::vector<std::string> DriveTable(drivesim::TDriveSim& Sim, const std::string& Kind) {
    // The log's length before the request, so that entries printed by earlier calls are not
    // collected again.
    const std::size_t first = Sim.LogLines().size();
    Sim.Set("table=1");
    const std::string tag = " table " + Kind + " ";
    const std::vector<std::string> lines = Sim.LogLines();
    std::vector<std::string> entries;
    // The text after the tag is kept without trailing colons and blanks. In "x table ram pars: "
    // the tag starts at 1 and is 11 long, the last kept character is at 15, and 15 - 1 - 11 + 1 =
    // 4 characters remain.
    for (std::size_t i = first; i < lines.size(); ++i)
      if (const auto at = lines[i].find(tag); at != std::string::npos)
        entries.push_back(lines[i].substr(at + tag.size(), lines[i].find_last_not_of(": ") - at - tag.size() + 1));
    return entries;
  }

  // Each entry defined on the PC as DriveTable shows it held.
  static std::vector<std::string> TableLines(const TCommandTableService& Table) {
    std::vector<std::string> lines;
    for (int n = 1; n <= Table.GetMaxNumOfEntries(); ++n) {
      const TCommandTableEntry& entry = Table.GetCommandTableEntry(n);
      if (!entry.FCmdExistingOnPC) continue;
      char head[96];
      // The header has the master ID in its high byte and the sub ID in bits 4 to 7: IDs 12h and 3
      // give 1230. The name is cut to the 16 characters an entry can hold.
      std::snprintf(head, sizeof head, "entry %d next %d header %04X name '%s' pars", n, entry.FNextSeqCmdID,
                    (entry.FMotionCmd->FMasterID & 0xFF) << 8 | (entry.FMotionCmd->FSubID & 0xF) << 4,
                    entry.FCmdName.substr(0, 16).c_str());
      std::string line = head;
      const std::string image = TCommandTable::ParameterImage(entry.FMotionCmdParValueList);
      for (std::size_t i = 0; i < image.size(); i += 4) {
        std::uint32_t word = 0;
        // Bytes are joined from the highest down, as little-endian words: 01 02 03 04 becomes
        // 04030201. The cast keeps bytes from 80h up from being sign-extended over the rest of the
        // word. The image's length must be a multiple of four.
        for (std::size_t b = 4; b-- > 0;) word = word << 8 | static_cast<std::uint8_t>(image[i + b]);
        char text[12];
        std::snprintf(text, sizeof text, " %08X", word);
        line += text;
      }
      lines.push_back(line);
    }
    return lines;
  }

  std::vector<std::string> Dialogs;
  std::vector<std::string> Messages;  // the messages shown
  TModalResult Answer = mrOk;
};

}  // namespace vt
