// Drives of the bundled profile with their control panel service, logged in to drivesim
// with the event log tests' fixture and the bundled motion command list: the fixture of
// the service's and the view's tests. Message boxes are answered OK and kept in Dialogs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FileText.h"
#include "LogDriveFixture.h"
#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/ControlPanelService.h"
#include "platform/Dialogs.h"
#include "runtime/files/ProgramFolders.h"

class ControlPanelFixture : public LogDriveFixture {
 protected:
  void SetUp() override {
    using namespace vt;
    LogDriveFixture::SetUp();
    ControlPanelManager = std::make_unique<TControlPanelManager>();
    DeviceManager()->RegisterServiceClass("ControlPanelService", DeviceServiceClassOf<TControlPanelService>());
    WriteFile("MCData\\MotionCmdList.csv",
              FileText(std::filesystem::path(VT_DATA_DIR) / "MCData" / "MotionCmdList.csv"));
    AppDataDirLocal = WorkDir;
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
      Dialogs.push_back(WideToUtf8(Text));
      return mrOk;
    });
  }
  void TearDown() override {
    vt::SetMessageDlgHandler(nullptr);
    LogDriveFixture::TearDown();
    vt::ControlPanelManager.reset();
  }

  // A table entry's image in the drive's layout: version A701h, the sequenced entry, the
  // header, the command's bytes from byte 2 on, the name.
  static std::string TableEntry(std::int16_t Next, std::uint16_t Header, const std::vector<std::int32_t>& Words,
                                const std::string& Name) {
    const auto put = [](std::string& Out, std::uint32_t Value, int Size) {
      for (int i = 0; i < Size; ++i) Out += static_cast<char>(Value >> (8 * i) & 0xFF);
    };
    std::string image;
    put(image, 0xA701, 2);
    put(image, static_cast<std::uint16_t>(Next), 2);
    put(image, Header, 2);
    for (std::int32_t word : Words) put(image, static_cast<std::uint32_t>(word), 4);
    image.resize(6 + 32, '\0');
    image += Name;
    image.resize(6 + 32 + 16, '\0');
    image.resize(64, '\xFF');
    return image;
  }
  // drivesim's option for a flash whose table holds entry 1, an absolute move to 30000,
  // sequenced to entry 2, a relative move of 20000: the drive ends at 50000 only when it
  // runs both in that order.
  static std::string ChainedTable() {
    const std::string table = TableEntry(2, 0x0100, {300000, 200000, 200000, 200000}, "First") +
                              TableEntry(-1, 0x0110, {200000, 200000, 200000, 200000}, "Second");
    std::string option = "--flash=0x140000,";
    for (unsigned char c : table) option += {"0123456789ABCDEF"[c >> 4], "0123456789ABCDEF"[c & 15]};
    return option;
  }

  std::vector<std::string> Dialogs;
};
