// The motor memory window offscreen on a drive logged in to drivesim, whose motor holds
// the bundled sample motor: the three blocks and the table read, shown and drawn; the
// data blocks saved, edited, imported and written back until drivesim's motor holds
// the sample again; and what the window refuses: a running drive program, a failed
// read or write, bad and short files, a configuration count out of range, a reader
// that stays busy; and the grids' layout at the monitor's scaling (ctest runs that case
// once more on a screen scaled to 150 %).
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DamageSweep.h"
#include "FaultSweep.h"
#include "FileText.h"
#include "MotorMemory.h"
#include "ParameterDriveFixture.h"
#include "Screenshots.h"
#include "TransferFaults.h"
#include "comm/client/BasicTalkService.h"
#include "devices/services/BlockTransfer.h"
#include "platform/Dialogs.h"
#include "platform/OpenDialog.h"
#include "runtime/files/TextLinesFile.h"
#include "runtime/forms/Captions.h"
#include "tuning/MotorMemoryFiles.h"
#include "tuning/forms/CorTblGraphForm.h"
#include "tuning/forms/CorrectionWindows.h"
#include "tuning/forms/MotorReadForm.h"

namespace {

using namespace vt;

const std::string SampleMotor = std::string(VT_DATA_DIR) + "/MotorMemory/SampleMotor.txt";

std::string Cell(const QTableWidget* Grid, int Row, int Column) {
  const QTableWidgetItem* item = Grid->item(Row, Column);
  return item ? item->text().toStdString() : std::string();
}

std::string Header(const QTableWidget* Grid, int Column) {
  const QTableWidgetItem* item = Grid->horizontalHeaderItem(Column);
  return item ? item->text().toStdString() : std::string();
}

class MotorReadFormTest : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    ParameterDriveFixture::SetUp();
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
      Questions.push_back(WideToUtf8(Text));
      return Answer;
    });
    SetSaveDialogHandler([this](const std::u16string&, const std::u16string&, const std::u16string&) {
      return AnsiToWide(ChosenFile);
    });
    SetOpenDialogHandler([this](const std::u16string&, const std::u16string&) { return AnsiToWide(ChosenFile); });
  }
  void TearDown() override {
    Form.reset();
    FreeCorrectionTableWindows();
    SetShowMessageHandler(nullptr);
    SetMessageDlgHandler(nullptr);
    SetSaveDialogHandler(nullptr);
    SetOpenDialogHandler(nullptr);
    ParameterDriveFixture::TearDown();
  }

  TMotorReadForm& Open(TDevice* Device) {
    Form = std::make_unique<TMotorReadForm>();
    Form->SetDevice(Device);
    Form->show();
    QApplication::processEvents();
    return *Form;
  }
  // Clicks Button and steps until the transfer it started has ended.
  bool Run(QPushButton* Button) {
    if (!Button->isEnabled()) return false;
    Button->click();
    return StepUntil([this] {
      return Form->ReadMotorState() == TMotorReadForm::stIdle && Form->InfoDataBlBtn->isEnabled();
    });
  }
  std::string File(const std::string& Name) const { return (Folder / Name).string(); }
  // The frames of one command byte the drive received.
  static std::size_t Frames(const drivesim::TDriveSim& Sim, const std::string& Drive, const std::string& Command) {
    const std::vector<std::string> frames = FramesIn(Sim, Drive);
    return static_cast<std::size_t>(
        std::count_if(frames.begin(), frames.end(), [&](const std::string& f) { return f.rfind(Command, 0) == 0; }));
  }
  // A data-block file of 72 entries whose info block names 40 configuration entries.
  std::string CompleteBlocksFile() const {
    std::vector<AnsiString> lines{"Virt. Address;UPID;Size;Flags;Name;HexValue"};
    for (int i = 0; i < 72; ++i)
      lines.push_back(std::to_string(i) + ";1;2;01;Controller version;$" +
                      (i == 8 ? "00000028" : "0000000" + std::to_string(i % 10)));
    WriteTextLines(AnsiToWide(File("complete.csv")), lines);
    return File("complete.csv");
  }
  // drivesim's dump of the motor's entries, as the sample file writes them.
  static std::vector<std::string> MotorEntries(drivesim::TDriveSim& Sim) {
    Sim.Set("motor-memory=dump");
    std::vector<std::string> entries;
    for (const std::string& line : Sim.LogLines()) {
      const auto at = line.find("motor-memory ");
      if (at == std::string::npos || line.find("table", at) != std::string::npos) continue;
      const auto colon = line.find(": ", at);
      const std::size_t k = std::stoul(line.substr(at + 13, colon - at - 13));
      if (entries.size() <= k) entries.resize(k + 1);
      entries[k] = line.substr(colon + 2, 16);
    }
    return entries;
  }
  static std::string HexBytes(const std::string& Bytes) {
    std::string hex;
    for (const char c : Bytes) {
      char two[3];
      std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
      hex += two;
    }
    return hex;
  }
  static std::vector<std::string> SampleEntries() {
    std::vector<std::string> entries;
    for (const std::string& bytes : drivesim::LoadMotorMemory(SampleMotor).Entries) entries.push_back(HexBytes(bytes));
    return entries;
  }

  std::unique_ptr<TMotorReadForm> Form;
  std::vector<std::string> Messages, Questions;
  TModalResult Answer = mrYes;
  std::string ChosenFile;
};

struct TLinkCase {
  bool Pty;
  const char* Name;
};
void PrintTo(const TLinkCase& Case, std::ostream* Out) { *Out << Case.Name; }

class MotorReadLinks : public MotorReadFormTest, public ::testing::WithParamInterface<TLinkCase> {};

TEST_P(MotorReadLinks, ReadsShowsSavesAndWritesBackTheMotor) {
  const bool pty = GetParam().Pty;
  drivesim::TDriveSim sim({pty ? "--pty" : "--udp4", "--running=0", "--motor-memory=" + SampleMotor});
  TDevice* device = LoginDevice(pty ? PtyLink(sim) : Udp4Link(sim));
  const std::string drive = pty ? "pty0" : "udp4-0";
  TMotorReadForm& form = Open(device);
  EXPECT_EQ(form.windowTitle(), "Motor Read");
  EXPECT_FALSE(form.ConfigDataBlBtn->isEnabled());
  EXPECT_FALSE(form.GraphBtn->isEnabled());
  EXPECT_FALSE(form.DataSheet->isTabVisible(3));

  // The info block: 32 reads from A600E000h; while they run only Close is enabled.
  form.InfoDataBlBtn->click();
  for (QPushButton* b : {form.InfoDataBlBtn, form.ConfigDataBlBtn, form.ClearBtn, form.ImportDataBlockBtn,
                         form.WriteDataBlockBtn})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_TRUE(form.CloseMotorReadBtn->isEnabled());
  ASSERT_TRUE(
      StepUntil([&] { return form.ReadMotorState() == TMotorReadForm::stIdle && form.InfoDataBlBtn->isEnabled(); }));
  EXPECT_EQ(form.StartAddress(), 0xA600E000u);
  EXPECT_EQ(form.ProgBar->value(), 32);
  ASSERT_EQ(form.InfoBlockGrid->rowCount(), 32);
  EXPECT_EQ(Header(form.InfoBlockGrid, 4), "DataHex");
  EXPECT_EQ(Cell(form.InfoBlockGrid, 0, 2), "Controller version");
  EXPECT_EQ(Cell(form.InfoBlockGrid, 0, 3), "1000");
  EXPECT_EQ(Cell(form.InfoBlockGrid, 2, 1), "65535");  // the empty entry keeps its bytes
  EXPECT_EQ(Cell(form.InfoBlockGrid, 2, 2), "-");
  EXPECT_EQ(Cell(form.InfoBlockGrid, 3, 2), "unknown");
  EXPECT_EQ(Cell(form.InfoBlockGrid, 3, 4), "11223344");
  EXPECT_EQ(Cell(form.InfoBlockGrid, 8, 3), "40");

  // The configuration block: 40 entries on from A600E020h.
  ASSERT_TRUE(Run(form.ConfigDataBlBtn));
  EXPECT_EQ(form.StartAddress(), 0xA600E020u);
  ASSERT_EQ(form.ProductionGrid->rowCount(), 32);
  ASSERT_EQ(form.DeviceGrid->rowCount(), 8);
  EXPECT_EQ(Cell(form.ProductionGrid, 0, 0), "32");
  EXPECT_EQ(Cell(form.ProductionGrid, 4, 2), "-");
  EXPECT_EQ(Cell(form.ProductionGrid, 4, 3), std::to_string(0xA5000004 - 0x100000000LL));
  EXPECT_EQ(Cell(form.DeviceGrid, 0, 2), "Jog step");
  EXPECT_EQ(Cell(form.DeviceGrid, 0, 3).rfind("-", 0), 0u) << Cell(form.DeviceGrid, 0, 3);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Cell(form.DeviceGrid, i, 2), "Drive name(" + std::to_string(i) + ")");
  EXPECT_EQ(Cell(form.DeviceGrid, 1, 3), "VX-M");
  EXPECT_EQ(Cell(form.DeviceGrid, 2, 3), "otor");
  EXPECT_EQ(Cell(form.DeviceGrid, 6, 2), "-");
  EXPECT_EQ(Cell(form.DeviceGrid, 6, 3), "305419896");

  // The table: three headers and 100 blocks of four values from 80810000h.
  ASSERT_TRUE(Run(form.PosAngTableBtn));
  EXPECT_EQ(form.StartAddress(), 0x80810000u);
  EXPECT_EQ(form.ProgBar->maximum(), 103);
  EXPECT_TRUE(form.DataSheet->isTabVisible(3));
  EXPECT_EQ(Header(form.PosAngHeader1, 0), "Table Type");
  EXPECT_EQ(Cell(form.PosAngHeader1, 0, 0), "00000011h");
  EXPECT_EQ(Cell(form.PosAngHeader1, 0, 3), "100");
  EXPECT_EQ(Cell(form.PosAngHeader2, 0, 6), "100 (0.54\u00B0)");
  EXPECT_EQ(Cell(form.PosAngHeader3, 0, 0), "360\u00B0");
  ASSERT_EQ(form.PosAngTableGrid->rowCount(), 400);
  EXPECT_EQ(Cell(form.PosAngTableGrid, 0, 1), "0000");
  EXPECT_EQ(Cell(form.PosAngTableGrid, 399, 0), "400");
  ASSERT_TRUE(form.GraphBtn->isEnabled());
  ASSERT_TRUE(form.SaveTableBtn->isEnabled());
  if (!pty) {
    for (int tab = 0; tab < 4; ++tab) {
      form.DataSheet->setCurrentIndex(tab);
      QApplication::processEvents();
      KeepScreenshot(&form, "MotorRead" + std::to_string(tab));
    }
  }
  form.GraphBtn->click();
  EXPECT_TRUE(CorTblGraphForm().isVisible());
  EXPECT_EQ(CorTblGraphForm().Values().size(), 400u);
  if (!pty) KeepScreenshot(&CorTblGraphForm(), "MotorReadGraph");
  CorTblGraphForm().close();

  // The files: 73 lines of blocks, 404 of the table, CR LF and one byte per degree sign.
  ChosenFile = File("blocks.csv");
  form.SaveDataBlockBtn->click();
  const std::vector<AnsiString> saved = ReadTextLines(AnsiToWide(ChosenFile));
  ASSERT_EQ(saved.size(), 73u);
  EXPECT_EQ(saved[9], "8;1337;2;01;OS tree ID;$00000028");
  EXPECT_EQ(saved[65], "64;4113;2;03;Jog step;$0000FFFF");
  ChosenFile = File("table.csv");
  form.SaveTableBtn->click();
  const std::string table = FileText(ChosenFile);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 404);
  EXPECT_NE(table.find("\r\n1;$0000;0\xB0\r\n"), std::string::npos);

  // An edited entry goes into the motor, then the saved blocks restore it.
  std::vector<AnsiString> edited = saved;
  edited[65] = "64;4113;2;03;Jog step;$00000005";
  WriteTextLines(AnsiToWide(File("edited.csv")), edited);
  ChosenFile = File("edited.csv");
  form.ImportDataBlockBtn->click();
  EXPECT_EQ(Cell(form.DeviceGrid, 0, 3).rfind("-", 0), std::string::npos);
  EXPECT_EQ(Cell(form.DeviceGrid, 1, 3), "-");  // a string piece names no parameter
  ASSERT_TRUE(Run(form.WriteDataBlockBtn));
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(form.ProgBar->value(), 8 + 63);
  EXPECT_EQ(Frames(sim, drive, "31"), 72u);
  std::vector<std::string> expected = SampleEntries();
  std::vector<std::string> written = MotorEntries(sim);
  EXPECT_EQ(written[64], "0500000011100302");
  written[64] = expected[64];
  EXPECT_EQ(written, expected);

  ChosenFile = File("blocks.csv");
  form.ImportDataBlockBtn->click();
  ASSERT_TRUE(Run(form.WriteDataBlockBtn));
  EXPECT_EQ(MotorEntries(sim), expected);
  // None of the window's own messages (a link closed by an earlier test may say its word).
  for (const std::string& m : Messages) EXPECT_EQ(m.find("Error code"), std::string::npos) << m;
  for (const std::string& m : Messages) EXPECT_EQ(m.find("not correct"), std::string::npos) << m;

  // No: nothing is written.
  Answer = mrNo;
  form.WriteDataBlockBtn->click();
  Steps(5);
  EXPECT_EQ(Frames(sim, drive, "31"), 144u);
}

INSTANTIATE_TEST_SUITE_P(Links, MotorReadLinks, ::testing::Values(TLinkCase{true, "Pty"}, TLinkCase{false, "Udp"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(MotorReadFormTest, RefusesWhatItCannotDoSafely) {
  drivesim::TDriveSim sim({"--udp4", "--motor-memory=" + SampleMotor});
  TDevice* device = LoginDevice(Udp4Link(sim));
  TMotorReadForm& form = Open(device);

  // The drive program runs: the warning, nothing read.
  const std::size_t reads = Frames(sim, "udp4-0", "30");
  form.InfoDataBlBtn->click();
  EXPECT_TRUE(form.WarnLbl->isVisible());
  EXPECT_EQ(form.WarnLbl->text().toStdString(), "It is not possible because the Firmware on the drive is not stopped!");
  EXPECT_EQ(form.ReadMotorState(), TMotorReadForm::stIdle);
  KeepScreenshot(&form, "MotorReadRunning");
  Steps(5);
  EXPECT_EQ(Frames(sim, "udp4-0", "30"), reads);

  // A file of 41 lines: 32 info and 8 production entries, which are never written.
  sim.Set("running=0");
  ASSERT_TRUE(StepUntil([&] { return !device->Sibling<TStatusService>("StatusService")->GetRunning(); }));
  std::vector<AnsiString> lines{"Virt. Address;UPID;Size;Flags;Name;HexValue"};
  for (int i = 0; i < 40; ++i)
    lines.push_back(std::to_string(i) + ";1;2;01;Controller version;$" + (i == 8 ? "00001388" : "00000001"));
  WriteTextLines(AnsiToWide(File("short.csv")), lines);
  ChosenFile = File("short.csv");
  form.ImportDataBlockBtn->click();
  EXPECT_EQ(form.InfoBlockGrid->rowCount(), 32);
  EXPECT_EQ(Cell(form.ProductionGrid, 7, 0), "39");
  EXPECT_EQ(Cell(form.ProductionGrid, 8, 0), "");  // the block's rows beyond the file's are empty
  form.WriteDataBlockBtn->click();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages.back().find("32 info and 32 production"), std::string::npos) << Messages.back();
  EXPECT_TRUE(Questions.empty());
  // Its info block names 5000 configuration entries: nothing is read.
  ASSERT_TRUE(form.ConfigDataBlBtn->isEnabled());
  form.ConfigDataBlBtn->click();
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_NE(Messages.back().find("5000 configuration entries"), std::string::npos) << Messages.back();
  EXPECT_EQ(form.ReadMotorState(), TMotorReadForm::stIdle);

  // A bad file leaves the lists and grids as they were.
  for (const char* bad :
       {"Virt. Address;UPID;Size;Flags;Name\n", "Virt. Address;UPID;Size;Flags;Name;HexValue\n1;x;2;01;A;$1\n"}) {
    std::ofstream(File("bad.csv"), std::ios::binary) << bad;
    ChosenFile = File("bad.csv");
    form.ImportDataBlockBtn->click();
    EXPECT_NE(Messages.back().find("Line "), std::string::npos) << Messages.back();
    EXPECT_EQ(form.Blocks().ProdBlockList.size(), 8u);
    EXPECT_EQ(Cell(form.ProductionGrid, 7, 0), "39");
  }

  // A read the drive refuses: the transfer stops, only the info button starts anew.
  sim.Set("fail-blocks=0xA600E005:1");
  const std::size_t shown = Messages.size();
  ASSERT_TRUE(Run(form.InfoDataBlBtn));
  ASSERT_EQ(Messages.size(), shown + 1);
  EXPECT_EQ(Messages.back(), "A read command was not correct");
  EXPECT_EQ(form.Blocks().InfoBlockList.size(), 5u);
  EXPECT_FALSE(form.ConfigDataBlBtn->isEnabled());
  EXPECT_FALSE(form.PosAngTableBtn->isEnabled());
  EXPECT_EQ(Cell(form.InfoBlockGrid, 0, 0), "");

  // A write the drive refuses stops the write-back there, which leaves the motor with two
  // new entries: said, with what to do.
  ChosenFile = CompleteBlocksFile();
  form.ImportDataBlockBtn->click();
  sim.Set("fail-blocks=0xA6006002:1");
  ASSERT_TRUE(Run(form.WriteDataBlockBtn));
  EXPECT_EQ(Messages.back(),
            "A write command was not correct. The motor now holds part of the new entries (2 of 72 written, its old "
            "ones after them): write the data blocks again.");
  EXPECT_EQ(Frames(sim, "udp4-0", "31"), 3u);

  // Closed from its own button: the task's step closes and releases it.
  form.CloseMotorReadBtn->click();
  ASSERT_TRUE(StepUntil([&] { return !form.isVisible(); }));
  Steps(5);
}

// The damage sweep of a saved data-block file: each variant is refused, by the import or
// by the write-back, with nothing written to the motor (and a refused import leaves the
// lists as they were), or writes what the valid file writes. The motor holds other values
// before each variant, so that a variant taken shows. The file carries no check of its
// values (a hex digit changed to another passes as another value; the sweep changes a
// line's first digit, its address, which is checked) nor of the names, which are not
// written: a name changed passes.
TEST_F(MotorReadFormTest, DamageSweepOfTheBlocksFile) {
  drivesim::TDriveSim sim({"--udp4", "--running=0", "--motor-memory=" + SampleMotor});
  TMotorReadForm& form = Open(LoginDevice(Udp4Link(sim)));
  ASSERT_TRUE(Run(form.InfoDataBlBtn));
  ASSERT_TRUE(Run(form.ConfigDataBlBtn));
  const std::string valid = File("blocks.csv"), changed = File("changed.csv"), damaged = File("damaged.csv");
  ChosenFile = valid;
  form.SaveDataBlockBtn->click();
  // Every value other, but the info block's count of configuration entries.
  std::vector<AnsiString> lines = ReadTextLines(AnsiToWide(valid));
  for (std::size_t line = 1; line < lines.size(); ++line)
    if (line != 9) lines[line].back() = lines[line].back() == '0' ? '1' : '0';
  WriteTextLines(AnsiToWide(changed), lines);
  const auto writeBack = [&](const std::string& File) {
    Messages.clear();
    ChosenFile = File;
    form.ImportDataBlockBtn->click();
    const bool imported = Messages.empty();
    if (imported) EXPECT_TRUE(Run(form.WriteDataBlockBtn));
    return imported;
  };
  ASSERT_TRUE(writeBack(changed));
  ASSERT_TRUE(Messages.empty());
  const std::vector<std::string> before = MotorEntries(sim), fromValid = SampleEntries();
  ASSERT_NE(before, fromValid);
  test::TDamageTally tally("motor memory data blocks");
  for (const test::TDamage& damage : test::DamagedVariants(FileText(valid), 3)) {
    SCOPED_TRACE(damage.What);
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << damage.Text;
    const std::vector<AnsiString> model = DataBlockFileLines(form.Blocks());
    const bool imported = writeBack(damaged);
    if (!imported) EXPECT_EQ(DataBlockFileLines(form.Blocks()), model) << "a refused import changed the lists";
    const bool refused = !Messages.empty();
    test::ExpectRefusedOrSame(refused, before, fromValid, MotorEntries(sim));
    tally.Add(refused);
    if (HasFailure()) break;
    if (!refused) ASSERT_TRUE(writeBack(changed));
  }
}

// Round trip of the motor's entries at their extremes (data 0, FFFFFFFF, 7FFFFFFF,
// 80000000, a string's bytes 00 and FF; UPIDs 0 and FFFF; flags and sizes 00 and FF):
// read from drivesim's motor, saved, the motor reset to the sample motor, the file
// imported and written back: the motor holds every byte it held.
TEST_F(MotorReadFormTest, BlocksRoundTripThroughTheFile) {
  const char* const data[] = {"00000000", "FFFFFFFF", "FFFFFF7F", "00000080", "78563412", "00FF00FF"};
  const char* const upids[] = {"0000", "FFFF", "0100", "1110", "E903", "0080"};
  const char* const flagsAndSizes[] = {"0000", "FFFF", "00FF", "FF00", "0102"};
  std::vector<std::string> extremes;
  for (std::size_t k = 0; k < 72; ++k)
    extremes.push_back(std::string(data[k % 6]) + upids[k / 6 % 6] + flagsAndSizes[k % 5]);
  extremes[8] = "28000000390501" "02";  // the info block names 40 configuration entries
  {
    std::ofstream motor(File("extremes.txt"), std::ios::binary);
    for (const std::string& e : extremes) motor << e << '\n';
  }
  drivesim::TDriveSim sim({"--udp4", "--running=0", "--motor-memory=" + File("extremes.txt")});
  TMotorReadForm& form = Open(LoginDevice(Udp4Link(sim)));
  ASSERT_EQ(MotorEntries(sim), extremes);
  ASSERT_TRUE(Run(form.InfoDataBlBtn));
  ASSERT_TRUE(Run(form.ConfigDataBlBtn));
  ChosenFile = File("extremes.csv");
  form.SaveDataBlockBtn->click();
  sim.Set("motor-memory=" + SampleMotor);
  ASSERT_EQ(MotorEntries(sim), SampleEntries());
  form.ClearBtn->click();
  form.ImportDataBlockBtn->click();
  ASSERT_TRUE(Run(form.WriteDataBlockBtn));
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_EQ(MotorEntries(sim), extremes);
}

// Another request holds the window's reader while the motor leaves its reads unanswered:
// the info read finds the reader busy, tries again 11 times 200 ms apart, gives up at the
// twelfth sighting without sending a request, and reads once the reader is free.
TEST_F(MotorReadFormTest, GivesUpOnAReaderThatStaysBusy) {
  drivesim::TDriveSim sim({"--udp4", "--running=0", "--motor-memory=" + SampleMotor});
  TDevice* device = LoginDevice(Udp4Link(sim));
  TMotorReadForm& form = Open(device);
  sim.Set("motor-memory-silent=1");
  TBlockReader* reader = form.BlockReader();
  reader->Clear();
  reader->Put(device->Sibling<TBasicTalkService>("TalkService"), 0x80810000, 8);  // the table's first block
  reader->Execute();
  const auto clicked = std::chrono::steady_clock::now();
  form.InfoDataBlBtn->click();
  ASSERT_TRUE(StepUntil([&] { return !Messages.empty(); }));
  const auto waited = std::chrono::steady_clock::now() - clicked;
  EXPECT_EQ(Messages, std::vector<std::string>{"The BlockReader is to busy"});
  EXPECT_EQ(form.TryCounter(), 11);
  EXPECT_GE(waited, std::chrono::milliseconds(11 * 200));
  EXPECT_TRUE(reader->IsBusy());
  EXPECT_EQ(form.ReadMotorState(), TMotorReadForm::stIdle);
  EXPECT_TRUE(form.InfoDataBlBtn->isEnabled());
  EXPECT_FALSE(form.ConfigDataBlBtn->isEnabled());
  EXPECT_FALSE(form.PosAngTableBtn->isEnabled());
  const std::string infoRead = "30 00 E0 00 A6 08";  // the info block's first entry
  EXPECT_EQ(Frames(sim, "udp4-0", infoRead), 0u);

  sim.Set("motor-memory-silent=0");
  ASSERT_TRUE(StepUntil([&] { return !reader->IsBusy(); }));
  ASSERT_TRUE(Run(form.InfoDataBlBtn));
  EXPECT_EQ(Frames(sim, "udp4-0", infoRead), 1u);
  EXPECT_EQ(form.Blocks().InfoBlockList.size(), 32u);
  EXPECT_EQ(Cell(form.InfoBlockGrid, 8, 3), "40");
  EXPECT_EQ(Messages.size(), 1u);
}

// The block grids share their height by 20 rows and their width by their 7 columns (at
// least 70 pixels each), the table's header grids are 40 pixels high at 100 % scaling
// and 60 at 150 %, their two rows and their columns sharing that, and the value grid's
// rows share its height but are at least 15 pixels high; the layout follows the window's
// size and keeps to the table's values whatever was read after them.
TEST_F(MotorReadFormTest, SizesItsGridsAtTheMonitorsScaling) {
  struct TScale {
    int Percent, HeaderHeight;
  };
  constexpr TScale scales[] = {{100, 40}, {150, 60}};
  // A motor whose table holds two blocks of values.
  const drivesim::TMotorMemory sample = drivesim::LoadMotorMemory(SampleMotor);
  {
    std::ofstream motor(File("motor.txt"), std::ios::binary);
    for (const std::string& e : sample.Entries) motor << HexBytes(e) << '\n';
    std::string first = sample.TableBlocks[0];
    first[4] = 2;
    first[5] = 0;
    motor << "table\n" << HexBytes(first) << '\n';
    for (int b = 1; b < 5; ++b) motor << HexBytes(sample.TableBlocks[b]) << '\n';
  }
  drivesim::TDriveSim sim({"--udp4", "--running=0", "--motor-memory=" + File("motor.txt")});
  TMotorReadForm& form = Open(LoginDevice(Udp4Link(sim)));
  const int percent = GetMonitorScalingPercentage(&form);
  const auto scale =
      std::find_if(std::begin(scales), std::end(scales), [&](const TScale& s) { return s.Percent == percent; });
  ASSERT_NE(scale, std::end(scales)) << "a screen at " << percent << " %";

  ChosenFile = CompleteBlocksFile();
  form.ImportDataBlockBtn->click();
  ASSERT_TRUE(Run(form.PosAngTableBtn));
  ASSERT_EQ(form.PosAngCorTableList().size(), 8u);

  const auto columnsShareTheWidth = [](QTableWidget* Grid, int Columns, int Spare, int Least) {
    SCOPED_TRACE(Grid->objectName().toStdString());
    ASSERT_EQ(Grid->columnCount(), Columns);
    const int width = Grid->viewport()->width();
    const int each = std::max((width - Spare) / Columns, Least);
    for (int c = 0; c < Columns; ++c) EXPECT_EQ(Grid->columnWidth(c), each) << "column " << c;
    if (each > Least) {
      EXPECT_EQ(Grid->horizontalScrollBar()->maximum(), 0);
    }
  };
  const auto check = [&](const std::string& Shot) {
    for (int tab = 0; tab < 4; ++tab) {
      form.DataSheet->setCurrentIndex(tab);
      QApplication::processEvents();
      KeepScreenshot(&form, Shot + std::to_string(tab));
    }
    const std::pair<QTableWidget*, int> blocks[] = {
        {form.InfoBlockGrid, 32}, {form.ProductionGrid, 32}, {form.DeviceGrid, 8}};
    for (const auto& [grid, rows] : blocks) {
      EXPECT_EQ(grid->rowCount(), rows) << grid->objectName().toStdString();
      EXPECT_EQ(grid->rowHeight(0), std::max(grid->height() / 20, 15)) << grid->objectName().toStdString();
      columnsShareTheWidth(grid, 7, 0, 70);
    }
    const std::pair<QTableWidget*, int> headers[] = {
        {form.PosAngHeader1, 5}, {form.PosAngHeader2, 7}, {form.PosAngHeader3, 2}};
    for (const auto& [grid, columns] : headers) {
      EXPECT_EQ(grid->height(), scale->HeaderHeight) << grid->objectName().toStdString();
      const int row = (scale->HeaderHeight - 2 * grid->frameWidth()) / 2;
      EXPECT_EQ(grid->horizontalHeader()->height(), row);
      EXPECT_EQ(grid->rowHeight(0), row);
      columnsShareTheWidth(grid, columns, columns, 0);
    }
    QTableWidget* values = form.PosAngTableGrid;
    EXPECT_EQ(values->rowCount(), 8);
    EXPECT_EQ(values->rowHeight(7), std::max(values->height() / 9, 15));
    columnsShareTheWidth(values, 3, 5, 0);
  };
  check("MotorReadGrids" + std::to_string(percent) + "_");
  // A configuration read of 40 entries leaves the table's rows as they are.
  ASSERT_TRUE(Run(form.ConfigDataBlBtn));
  form.resize(1400, 1000);
  QApplication::processEvents();
  check("MotorReadGridsLarge" + std::to_string(percent) + "_");
}

// Each fault at a sample of the write-back's 72 writes (every eighth, each block's first,
// the last), the user's Close among them, over a pseudo-terminal and UDP: no word only
// when the motor holds every new entry; a failure says whether it holds part of them.
TEST_F(MotorReadFormTest, WriteBackSweep) {
  for (const bool pty : {true, false}) {
    SCOPED_TRACE(pty ? "pty" : "udp");
    drivesim::TDriveSim sim({pty ? "--pty" : "--udp4", "--running=0", "--motor-memory=" + SampleMotor});
    TMotorReadForm& form = Open(LoginDevice(pty ? PtyLink(sim) : Udp4Link(sim)));
    ASSERT_TRUE(Run(form.InfoDataBlBtn));
    ASSERT_TRUE(Run(form.ConfigDataBlBtn));
    const std::string sample = File("sample.csv"), changed = File("changed.csv");
    ChosenFile = sample;
    form.SaveDataBlockBtn->click();
    // Every entry's value other, but the info block's count of configuration entries.
    std::vector<AnsiString> lines = ReadTextLines(AnsiToWide(sample));
    for (std::size_t line = 1; line < lines.size(); ++line)
      if (line != 9) lines[line].back() = lines[line].back() == '0' ? '1' : '0';
    WriteTextLines(AnsiToWide(changed), lines);
    test::UseSoakTimeOuts();
    const auto held = [&] {
      std::string entries;
      for (const std::string& e : MotorEntries(sim)) entries += e + " ";
      return test::THeld{entries, ""};
    };
    // Writes the file's blocks back; done without a word and the progress bar full.
    const auto write = [&](const std::string& File, test::TArmedFault* Fault) {
      ChosenFile = File;
      form.ImportDataBlockBtn->click();
      Messages.clear();
      form.WriteDataBlockBtn->click();
      EXPECT_TRUE(StepUntil([&] {
        if (Fault) Fault->Tick();
        return !form.isVisible() ||
               (form.ReadMotorState() == TMotorReadForm::stIdle && form.InfoDataBlBtn->isEnabled());
      }));
      std::string said;
      for (const std::string& m : Messages) said += m;
      return test::TOutcome{form.isVisible() && Messages.empty() && form.ProgBar->value() == form.ProgBar->maximum(),
                            said};
    };
    const int requests = test::RequestsOf(sim, [&] { write(changed, nullptr); });
    const test::THeld fromChanged = held();
    const test::THeld fromSample{[&] {
      std::string entries;
      for (const std::string& e : SampleEntries()) entries += e + " ";
      return entries;
    }(), ""};
    test::TSweepTally tally(std::string("motor memory write-back over ") + (pty ? "pty" : "udp"));
    for (const test::TFaultPoint& point : test::FaultPoints(test::EveryFault, requests, 8, {33, 65})) {
      SCOPED_TRACE(test::Describe(point));
      const test::THeld old = held();
      const bool toSample = old != fromSample;
      test::TOutcome said;
      {
        test::TArmedFault fault(sim, point, [&] { form.CloseMotorReadBtn->click(); });
        said = write(toSample ? sample : changed, &fault);
        tally.Add(said, fault.Reached());
      }
      if (!form.isVisible()) {
        Steps(5);
        form.show();
        QApplication::processEvents();
      }
      test::ExpectHolds(said, old, toSample ? fromSample : fromChanged, held(),
                        {"The motor keeps its entries", "part of the new entries"});
      if (HasFailure()) break;
    }
  }
}

}  // namespace
