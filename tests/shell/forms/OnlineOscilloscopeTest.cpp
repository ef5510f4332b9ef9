// The whole program in a child process of the test, offscreen: the automatically
// logged-in drive starts its oscilloscope service with the default recordings, and the
// commander's oscilloscope command (F6) selects its "Default" recording.
#include <QAction>
#include <QComboBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"

using namespace vt;
using namespace vt::test;

namespace {

// True only for a started service with exactly two clients, "Default" before "Temperature"; a null
// service gives false, so the caller can ask again on a later tick.
bool DefaultRecordingsListed(const TOsciService* Service) {
  return Service && Service->ServiceStatus() == dsStarted && Service->GetClientsCount() == 2 &&
         Service->GetClient(0)->FName == "Default" && Service->GetClient(1)->FName == "Temperature";
}

int SelectTheDrivesDefaultRecording() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  bool reached = false;
  // Runs once per tick: each early return below leaves the step unchanged, so the whole chain of
  // conditions is tried again.
  run.Drive([&] {
    // Selected: no box, nor one that comes late.
    if (run.Step == 2) {
      // The verdict waits until the program has settled, so a late error box still counts; a
      // failure ends with 2, the step's number.
      if (run.Settled()) run.Finish(reached && run.Errors.empty() ? 0 : run.Step);
      return;
    }
    if (!run.Ready("Box1")) return;
    TDevice* drive = DeviceManager()->GetDevice("Box1");
    if (!DefaultRecordingsListed(drive->Sibling<TOsciService>("OsciService"))) return;
    TTreeAppForm* commander = TheCommander();
    if (!commander) return;
    const int index = commander->DeviceCbo->findText(QString::fromStdString(drive->GetModelCaption()));
    if (index < 0) return;
    commander->DeviceCbo->setCurrentIndex(index);
    // Brings the actions up to date with the drive just selected, before isEnabled is read.
    commander->ActionListUpdate();
    QAction* oscilloscope = commander->Action("StartOscilloscopeAct");
    if (!oscilloscope->isEnabled()) return;
    if (oscilloscope->shortcut() != QKeySequence(Qt::Key_F6)) run.Finish(run.Step);
    // Advanced before the trigger, so a tick arriving while the action runs cannot trigger it
    // again.
    ++run.Step;
    oscilloscope->trigger();
    const AnsiString path = commander->EntryManager()->GetPathStr();
    std::fprintf(stderr, "path: %s\n", path.c_str());
    fs::create_directories(VT_SCREENSHOT_DIR);
    commander->grab().save(QString(VT_SCREENSHOT_DIR) + "/OnlineOscilloscope.png");
    // Read straight after the trigger, so the selection must already be made; the path may end
    // with or without a backslash.
    reached = path.ends_with("\\Oscilloscopes\\Default") || path.ends_with("\\Oscilloscopes\\Default\\");
  });
}

TEST(OnlineOscilloscope, F6SelectsTheDrivesDefaultRecording) {
  ExpectChildPasses(SelectTheDrivesDefaultRecording);
}

}  // namespace
