// The loader test window and the loader dialog offscreen, against drivesim over a
// pseudo-terminal at 38400 baud and over UDP: an Intel-HEX file with an extended linear
// address loaded into the flash byte for byte, a refused block ending the job with the
// plug-in's error and the next load succeeding, a format error, the user's abort, a
// missing file, a second Load while a job runs, and the file chosen by Browse.
#include "update/forms/LoaderTestForm.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DamageSweep.h"
#include "EventLoopRun.h"
#include "EventLoopWatchdog.h"
#include "FaultSweep.h"
#include "LoaderFixture.h"
#include "Screenshots.h"
#include "TestUtil.h"
#include "TransferFaults.h"
#include "platform/Dialogs.h"
#include "platform/OpenDialog.h"
#include "update/UpdateLimits.h"
#include "update/forms/LoaderDialog.h"

using namespace vt;

namespace {

constexpr std::uint32_t FlashAddress = 0x00100000;

class LoaderTestFormTest : public LoaderFixture {
 protected:
  void SetUp() override {
    LoaderFixture::SetUp();
    InstallLoaderDialog();
    SetBeepHandler([this] { ++Beeps; });
  }
  void TearDown() override {
    FreeLoaderTestForm();
    SetBeepHandler(nullptr);
    SetOpenDialogHandler(nullptr);
    SetLoaderDialogFactory(nullptr);
    LoaderFixture::TearDown();
  }

  // The window connected to the loader of a device on Link.
  TLoaderTestForm& Connected(const TLink& Link) {
    Loader = StartLoader(Link);
    TLoaderTestForm& form = LoaderTestForm();
    form.show();
    form.Edit1->setText(QString::fromStdString(Loader->Device()->Name()));
    form.BtConnect->click();
    EXPECT_FALSE(form.BtConnect->isEnabled());
    EXPECT_TRUE(form.BtLoad->isEnabled());
    return form;
  }
  std::string WriteFile(const std::string& Name, const std::string& Text) {
    const std::string path = (Folder.Path() / Name).string();
    std::ofstream(path, std::ios::binary) << Text;
    return path;
  }
  // Load of File, stepped until the job has ended; the dialog's log.
  std::vector<std::string> Load(TLoaderTestForm& Form, const std::string& File) {
    Form.EdFileName->setText(QString::fromStdString(File));
    Form.BtLoad->click();
    EXPECT_TRUE(StepUntil([&] { return JobEnded(Form); }));
    return LogLines();
  }
  bool JobEnded(TLoaderTestForm& Form) const {
    return Form.Client()->ClientState() == lcsReady && Loader->WorkState() == TLoaderService::wsReady &&
           !Loader->CurrentClient();
  }
  TLoaderDialog* Dialog() const { return dynamic_cast<TLoaderDialog*>(Loader->LoaderDialog()); }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < Dialog()->ListBox->count(); ++i)
      lines.push_back(Dialog()->ListBox->item(i)->text().toStdString());
    return lines;
  }

  TLoaderService* Loader = nullptr;
  int Beeps = 0;
};

using Log = std::vector<std::string>;
const std::string PartlyWritten = "the drive holds part of the data sent: load it again";

}  // namespace

// Byte addresses (a word of 4 bytes spans 4 units) as the HEX file holds them.
TEST_F(LoaderTestFormTest, LoadsAHexFileIntoTheFlashOverASerialLine) {
  StartSim({"--pty", "--baud=38400", "--increment=4"});
  TLoaderTestForm& form = Connected(PtyLink(*Sim));
  KeepScreenshot(&form, "LoaderTestForm");
  const std::string image = ImageBytes(1536, 1);
  const std::string file = WriteFile("image.h86", HexText(FlashAddress, image));

  Sim->Set("fail-blocks=0x100200:1");
  EXPECT_EQ(Load(form, file), (Log{"*** ERROR: plugin error ***", PartlyWritten}));
  EXPECT_EQ(Dialog()->ButtonText(), "Close");
  EXPECT_EQ(Flash("pty0", FlashAddress, 512), SpacedHex(image.substr(0, 512))) << "the drive keeps what was written";

  EXPECT_EQ(Load(form, file), Log{"file successfully loaded."});
  EXPECT_EQ(Flash("pty0", FlashAddress, image.size()), SpacedHex(image));
  EXPECT_EQ(Dialog()->windowTitle(), "Load Hex-File");
  // The end record's line feed is left unread.
  const auto size = static_cast<int>(std::filesystem::file_size(file));
  EXPECT_EQ(Dialog()->Progress(), (size - 1) * 100 / size);
  EXPECT_EQ(Dialog()->ActionText(), "Line Nr. " + std::to_string(image.size() / 16 + 2));
  EXPECT_TRUE(Dialog()->isVisible());
  KeepScreenshot(Dialog(), "LoaderDialog");

  form.EdFileName->setText(QString::fromStdString(file));
  form.BtLoad->click();
  form.BtLoad->click();
  EXPECT_EQ(Beeps, 1) << "a second Load while the job runs";
  ASSERT_TRUE(StepUntil([&] { return Loader->CurrentClient() && Dialog()->Progress() > 20; }));
  Dialog()->Button->click();
  ASSERT_TRUE(StepUntil([&] { return JobEnded(form); }));
  EXPECT_EQ(LogLines(), (Log{"file loading aborted by user.", PartlyWritten}));
  EXPECT_LT(Dialog()->Progress(), 100);

  Dialog()->Button->click();
  EXPECT_FALSE(Dialog()->isVisible());
}

// A flash write over a serial line at 38400 baud takes seconds: the window's loop goes on
// meanwhile, the dialog's bar climbs, and Abort ends the job at its next step without
// reporting it loaded.
TEST_F(LoaderTestFormTest, AFlashWriteOverASlowLineAnswersAndAborts) {
  StartSim({"--pty", "--baud=38400", "--increment=4"});
  TLoaderTestForm& form = Connected(PtyLink(*Sim));
  const std::string file = WriteFile("long.h86", HexText(FlashAddress, ImageBytes(32 * 1024, 3)));
  form.EdFileName->setText(QString::fromStdString(file));
  std::chrono::steady_clock::time_point aborted;
  int progressAtAbort = 0;
  QTimer::singleShot(test::OperationTime, Dialog(), [&] {
    progressAtAbort = Dialog()->Progress();
    aborted = std::chrono::steady_clock::now();
    Dialog()->Button->click();
  });
  const test::TEventLoopWatchdog watchdog;
  form.BtLoad->click();
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return aborted.time_since_epoch().count() != 0 && JobEnded(form); }));
  EXPECT_LT(std::chrono::steady_clock::now() - aborted, test::MaxCancelTime);
  EXPECT_LT(watchdog.LongestStall(), test::MaxStall);
  EXPECT_GT(progressAtAbort, 0);
  EXPECT_LT(Dialog()->Progress(), 100);
  EXPECT_EQ(LogLines(), (Log{"file loading aborted by user.", PartlyWritten}));
}

// The drive counts words (4 bytes a unit): the file's records advance by 4.
TEST_F(LoaderTestFormTest, LoadsOverUdpAndEndsABadFile) {
  StartSim({"--udp4"});
  TLoaderTestForm& form = Connected(Udp4Link(*Sim));
  const std::string image = ImageBytes(16 * 1024, 2);
  const std::string file = WriteFile("big.h86", HexText(FlashAddress, image, 4));
  EXPECT_EQ(Load(form, file), Log{"file successfully loaded."});
  EXPECT_EQ(Flash("udp4-0", FlashAddress, image.size()), SpacedHex(image));

  std::string text = HexText(FlashAddress, image.substr(0, 64), 4);
  text.replace(text.find(":10"), 3, ":11");  // a byte count past the line's end
  EXPECT_EQ(Load(form, WriteFile("short.h86", text)), Log{"format error in hex file."});
  // A file cut at a record's end is not loaded as complete.
  const std::string whole = HexText(FlashAddress, image.substr(0, 64), 4);
  const std::string cut = whole.substr(0, whole.rfind(':'));
  EXPECT_EQ(Load(form, WriteFile("cut.h86", cut)), Log{"format error in hex file."});

  form.EdFileName->setText("/nowhere/missing.h86");
  EXPECT_THROW_MSG(form.BtLoadClick(), "file with name '/nowhere/missing.h86' doesn't exist");
}

// The damage sweep of an Intel-HEX file: each variant is refused ("format error in hex
// file.") before anything is sent, the flash as it was, or loads the image the valid file
// loads. The image spans two blocks, so that a damage in the second comes after the first
// block would have gone. The format carries no check of the records a file holds: a data
// record or an address record removed leaves a gap or moves the data, as a file may, so
// those variants are left out.
TEST_F(LoaderTestFormTest, DamageSweepOfAHexFile) {
  StartSim({"--udp4"});
  TLoaderTestForm& form = Connected(Udp4Link(*Sim));
  const std::string oldImage = ImageBytes(LoaderMaxBlockSize + 52, 7), newImage = ImageBytes(oldImage.size(), 8);
  const std::string oldFile = WriteFile("old.h86", HexText(FlashAddress, oldImage, 4));
  const std::string valid = HexText(FlashAddress, newImage, 4);
  const std::string loaded = "file successfully loaded.";
  ASSERT_EQ(Load(form, oldFile), Log{loaded});
  const std::string before = Flash("udp4-0", FlashAddress, oldImage.size()), fromValid = SpacedHex(newImage);
  const std::vector<std::string> lines = test::SplitLines(valid);
  test::TDamageTally tally("Intel-HEX file");
  for (const test::TDamage& damage : test::DamagedVariants(valid, 3)) {
    const bool removed = damage.What.find(" removed") != std::string::npos;
    if (removed && damage.What != "line " + std::to_string(lines.size()) + " removed") continue;
    SCOPED_TRACE(damage.What);
    const std::size_t frames = FramesIn(*Sim, "udp4-0").size();
    const Log log = Load(form, WriteFile("damaged.h86", damage.Text));
    const bool refused = log != Log{loaded};
    if (refused) {
      EXPECT_EQ(log, Log{"format error in hex file."});
      EXPECT_EQ(FramesIn(*Sim, "udp4-0").size(), frames) << "sent before the file was refused";
    }
    test::ExpectRefusedOrSame(refused, before, fromValid, Flash("udp4-0", FlashAddress, oldImage.size()));
    tally.Add(refused);
    if (HasFailure()) break;
    if (!refused) ASSERT_EQ(Load(form, oldFile), Log{loaded});
  }
}

// Each fault at the loader's requests (a sample: every block's first request and the
// last one in), over a pseudo-terminal and UDP: "file successfully loaded." only when
// the flash holds the whole file, the last partial block too; otherwise the log says that
// the drive holds part of it. The loader writes the file's records in place, so the
// flash cannot keep the old data throughout: the memory written is held as what the run
// changed, not as a flash that must hold the old or the new.
TEST_F(LoaderTestFormTest, FaultSweepOfTheBlocks) {
  const std::string oldImage = ImageBytes(3 * LoaderMaxBlockSize + 100, 5), newImage = ImageBytes(oldImage.size(), 6);
  const std::uint32_t blockUnits = LoaderMaxBlockSize / 4;  // a word of 4 bytes, one address unit
  for (const bool pty : {true, false}) {
    SCOPED_TRACE(pty ? "pty" : "udp");
    StartSim({pty ? "--pty" : "--udp4", "--fault-silent-ms=300", "--reboot-for=300"});
    FreeLoaderTestForm();
    TLoaderTestForm& form = Connected(pty ? PtyLink(*Sim) : Udp4Link(*Sim));
    test::UseSoakTimeOuts();
    const std::string drive = pty ? "pty0" : "udp4-0";
    const std::string oldFile = WriteFile("old.h86", HexText(FlashAddress, oldImage, 4));
    const std::string newFile = WriteFile("new.h86", HexText(FlashAddress, newImage, 4));
    const std::string loaded = "file successfully loaded.";
    const auto held = [&] { return test::THeld{Flash(drive, FlashAddress, oldImage.size()), ""}; };
    // The old file back, once the drive answers again after a fault.
    const auto restore = [&] {
      for (int tries = 0; tries < 20; ++tries) {
        if (Load(form, oldFile) == Log{loaded}) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ADD_FAILURE() << "the old file does not load again";
    };
    restore();
    const test::THeld old = held(), sent{SpacedHex(newImage), ""};
    ASSERT_EQ(old, (test::THeld{SpacedHex(oldImage), ""}));
    const std::size_t framesBefore = FramesIn(*Sim, drive).size();
    const int requests = test::RequestsOf(*Sim, [&] { ASSERT_EQ(Load(form, newFile), Log{loaded}); });
    // The first request of each block: the frame written at its address.
    std::vector<int> boundaries;
    const std::vector<std::string> frames = FramesIn(*Sim, drive);
    for (std::size_t i = framesBefore; i < frames.size(); ++i) {
      const std::uint32_t address = static_cast<std::uint32_t>(
          std::stoul(frames[i].substr(12, 2) + frames[i].substr(9, 2) + frames[i].substr(6, 2) + frames[i].substr(3, 2),
                     nullptr, 16));
      if ((address - FlashAddress) % blockUnits == 0) boundaries.push_back(static_cast<int>(i - framesBefore) + 1);
    }
    ASSERT_EQ(boundaries.size(), 4u);
    test::TSweepTally tally(std::string("loader blocks over ") + (pty ? "a pty" : "UDP"));
    for (const test::TFaultPoint& point : test::FaultPoints(test::EveryFault, requests, 2, boundaries)) {
      SCOPED_TRACE(test::Describe(point));
      restore();
      test::TOutcome said;
      {
        test::TArmedFault fault(*Sim, point, [&] { Dialog()->Button->click(); });
        form.EdFileName->setText(QString::fromStdString(newFile));
        form.BtLoad->click();
        ASSERT_TRUE(StepUntil([&] {
          fault.Tick();
          return JobEnded(form);
        }));
        const Log log = LogLines();
        said = {log == Log{loaded}, ""};
        for (const std::string& line : log) said.Message += line + "\n";
        tally.Add(said, fault.Reached());
      }
      test::ExpectHolds(said, old, sent, held(), {"", "holds part of the data"});
      if (HasFailure()) break;
    }
  }
}

TEST_F(LoaderTestFormTest, BrowseOffersHexFiles) {
  std::u16string filter;
  SetOpenDialogHandler([&](const std::u16string& Filter, const std::u16string&) {
    filter = Filter;
    return std::u16string(u"/data/firmware.h86");
  });
  TLoaderTestForm& form = LoaderTestForm();
  EXPECT_EQ(form.Edit1->text(), "DUR1");
  EXPECT_FALSE(form.BtLoad->isEnabled());
  form.BtBrowse->click();
  EXPECT_EQ(filter, u"Hex-File (*.h86)|*.h86|all files (*.*)|*.*");
  EXPECT_EQ(form.EdFileName->text(), "/data/firmware.h86");
  form.Edit1->setText("NoSuchBox");
  EXPECT_THROW(form.BtConnectClick(), Exception);
  EXPECT_TRUE(form.BtConnect->isEnabled());
}
