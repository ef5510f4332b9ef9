// The whole program in a child process of the test, offscreen: Tools ▸ Loader Test is
// there for a DEVELOPER's drive only; its window connects to the automatically
// logged-in "Box1" and loads an Intel-HEX file into the drive's flash, which then holds
// the image.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "runtime/coding/Conversions.h"
#include "update/LoaderService.h"
#include "update/forms/LoaderDialog.h"
#include "update/forms/LoaderTestForm.h"

using namespace vt;
using namespace vt::test;

namespace {

// Its upper half, 0x0010, is also written out in the extended linear address record and the whole
// address in the log mark below; all three must change together.
constexpr std::uint32_t FlashAddress = 0x00100000;

// 1 KiB at the flash address, records of 16 bytes advancing by 4 (the drive counts words of
// 4 bytes), with the extended linear address and the end record.
std::string HexFile(const std::string& Image) {
  // The checksum makes all bytes of a record add up to 0 modulo 256: the end record's bytes 00 00
  // 00 01 sum to 1, so FF follows and the text is :00000001FF.
  const auto record = [](std::uint8_t Type, std::uint16_t Address, const std::string& Data) {
    std::string bytes{static_cast<char>(Data.size()), static_cast<char>(Address >> 8),
                      static_cast<char>(Address & 0xFF), static_cast<char>(Type)};
    bytes += Data;
    std::uint8_t sum = 0;
    for (char c : bytes) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    bytes += static_cast<char>(-sum);
    std::string text = ":" + StrToBuf(bytes);
    std::erase(text, ' ');
    return text + "\r\n";
  };
  // The length is given because the data begins with a zero byte, at which a plain literal would
  // end.
  std::string text = record(0x04, 0, std::string("\x00\x10", 2));
  // The last of the 64 records starts at byte 1008 and so carries address 252.
  for (std::size_t i = 0; i < Image.size(); i += 16)
    text += record(0x00, static_cast<std::uint16_t>(i / 4), Image.substr(i, 16));
  return text + record(0x01, 0, "");
}

// Null until the window is visible, so that the polling step simply tries again on its next tick.
TLoaderTestForm* ShownLoaderTest() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<TLoaderTestForm*>(w); form && form->isVisible()) return form;
  return nullptr;
}

int LoadThroughTheToolsMenu() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--udp4"});
  std::string image(1024, '\0');
  // As 11 is odd, 256 consecutive bytes are all different, so a record written 16 bytes off shows
  // up in the comparison.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 11 + 3);
  const fs::path file = dir.Path() / "image.h86";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the program opens it.
  std::ofstream(file, std::ios::binary) << HexFile(image);
  TChildProgram run(home, dir, program);
  run.Drive([&] {
    if (!run.LoggedIn(sim.Udp4Ports().at(0), "DEVELOPER", DeveloperPassword)) return;
    switch (run.Step) {
      case 3: {  // USER's drive: no such command
        if (!run.Ready("BOX2") || !ChooseDevice("Box1")) return;
        // Brings the action's visibility up to date for Box1 before it is read.
        TheCommander()->ActionListUpdate();
        if (TheCommander()->Action("LoaderTestAct")->isVisible()) run.Finish(run.Step);
        ++run.Step;
        return;
      }
      case 4:
        if (Trigger("LoaderTestAct", "BOX2")) ++run.Step;
        return;
      case 5: {
        TLoaderTestForm* form = ShownLoaderTest();
        if (!form) return;
        form->Edit1->setText("Box1");
        form->BtConnect->click();
        form->EdFileName->setText(QString::fromStdString(file.string()));
        form->BtLoad->click();
        ++run.Step;
        return;
      }
      case 6: {
        auto* loader = DeviceManager()->GetDevice("Box1")->Sibling<TLoaderService>("LoaderService");
        auto* dialog = loader ? dynamic_cast<TLoaderDialog*>(loader->LoaderDialog()) : nullptr;
        // The button's text is the sign that the load has ended; until then each tick returns and
        // looks again.
        if (!dialog || dialog->ButtonText() != "Close" || !dialog->isVisible()) return;
        if (dialog->ListBox->count() != 1 || dialog->ListBox->item(0)->text() != "file successfully loaded.")
          run.Finish(run.Step);
        ++run.Step;
        char line[48];
        // Gives memory=flash,0x100000,1024.
        std::snprintf(line, sizeof line, "memory=flash,0x%X,%zu", FlashAddress, image.size());
        sim.Set(line);
        const std::string mark = " pty0 memory 00100000: ";
        std::string flash;
        // The last matching line wins; without one, flash stays empty and the comparison fails
        // with code 6.
        for (const std::string& l : sim.LogLines())
          if (const auto at = l.find(mark); at != std::string::npos) flash = l.substr(at + mark.size());
        std::string expected = StrToBuf(image);
        // StrToBuf's text has one character more at its end than the logged dump.
        expected.pop_back();
        run.Finish(flash == expected ? 0 : run.Step);
      }
    }
  });
}

TEST(LoaderTestWindow, ToolsLoaderTestLoadsAHexFileIntoTheFlash) {
  ExpectChildPasses(LoadThroughTheToolsMenu);
}

}  // namespace
