// motwiz: the motor wizard engine without its window. Logs in to a drive over a serial
// line (a pseudo-terminal) or UDP with the program's own device world, runs Init with the
// dialogs answered from options, prints the visible pages and every wizard value and
// parameter, and with --finish writes them to the drive. Exit code 0 when all went
// through, 1 when the wizard could not start or write, 2 for a usage or login failure.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "comm/server/TalkServer.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "motorwizard/MotorWizardManager.h"
#include "platform/Dialogs.h"
#include "runtime/coding/Conversions.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/messages/MessageBuffers.h"
#include "runtime/messages/Messages.h"
#include "runtime/settings/CommandLine.h"
#include "runtime/settings/SettingsTree.h"
#include "runtime/tasks/QtSchedulerBridge.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"
#include "shell/startup/CommunicationSetup.h"
#include "sl/storage/Archive.h"
#include "sl/storage/ClipboardStorage.h"
#include "sl/storage/FileStorage.h"
#include "sl/storage/StorageManager.h"

using namespace vt;

namespace {

// The text plays no part in parsing: ParseOptions takes any name after the two dashes, so an
// option added to the code has to be added here by hand.
constexpr const char* Usage =
    "usage: motwiz (--pty=PATH | --udp=ADDRESS:PORT) [options]\n"
    "  --user=NAME --password=TEXT   the login (default USER, no password)\n"
    "  --data=FOLDER                 the program's data folder (default the staged one)\n"
    "  --change-actuator             let the user's choice (--open) replace the drive's file\n"
    "  --open=FILE                   the file the open dialog answers (none: cancelled)\n"
    "  --folder=user|motor|cancel    the definition folder dialog's answer (motor)\n"
    "  --part=N                      the part of a composite actuator (0; -1 cancels)\n"
    "  --no-file=open|update|cancel  the no-motor-file dialog's answer (cancel)\n"
    "  --answer=yes|no|ok            message boxes' answer (ok; yes for questions)\n"
    "  --accept                      accept every wizard value of the finish check\n"
    "  --finish                      write the result to the drive\n";

// Every dialog answered from the options; each is printed.
class TOptionView final : public TMotorWizardView {
 public:
  // Keeps a reference to the map, not a copy, so the map must outlive the view. Run declares its
  // options before the view for that reason.
  explicit TOptionView(const std::map<std::string, std::string>& Options) : FOptions(Options) {}
  TNoMotorFileChoice NoMotorFile(const WideString& FileName) override {
    const std::string answer = Option("no-file", "cancel");
    std::cout << "dialog: no motor file " << WideToUtf8(FileName) << ": " << answer << "\n";
    // Any word other than open or update counts as cancel. The line printed above shows the word
    // as it was given.
    return answer == "open" ? nmfOpenOther : answer == "update" ? nmfUpdate : nmfCancel;
  }
  TDefinitionFolderChoice ChooseDefinitionFolder() override {
    const std::string answer = Option("folder", "motor");
    std::cout << "dialog: definition folder: " << answer << "\n";
    // Here an unknown word falls back to the motor folder, unlike the missing file dialog, where
    // it cancels.
    return answer == "user" ? dfcUserFolder : answer == "cancel" ? dfcCancel : dfcMotorFolder;
  }
  int ChoosePart(const std::vector<WideString>& Captions) override {
    // std::stoi throws when the text does not start with a number, as with a bare --part, whose
    // value is empty. The number is returned as given, so -1 passes through as the cancelled
    // choice.
    const int part = std::stoi(Option("part", "0"));
    std::cout << "dialog: parts";
    for (const WideString& caption : Captions) std::cout << " '" << WideToUtf8(caption) << "'";
    std::cout << ": " << part << "\n";
    return part;
  }
  WideString OpenDefinitionFile(const WideString& InitialDir, const WideString& Filter, const WideString&) override {
    // A missing --open and one without a value both give an empty name, which is printed as
    // cancelled and returned as it is.
    const std::string answer = Option("open", "");
    std::cout << "dialog: open " << WideToUtf8(Filter) << " in " << WideToUtf8(InitialDir) << ": "
              << (answer.empty() ? "cancelled" : answer) << "\n";
    return Utf8ToWide(answer);
  }
  void CheckForMotorDataUpdates() override { std::cout << "dialog: check for motor data updates\n"; }

 private:
  // The default stands in only for an option that is absent. One given without a value yields the
  // empty string, not the default.
  std::string Option(const std::string& Name, const std::string& Default) const {
    const auto it = FOptions.find(Name);
    return it == FOptions.end() ? Default : it->second;
  }
  const std::map<std::string, std::string>& FOptions;
};

// Turns the arguments into a map from name to value. A repeated option keeps its last value, and a
// bare word or a single dash throws, which Run answers with the usage text and exit code 2.
std::map<std::string, std::string> ParseOptions(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!arg.starts_with("--")) throw std::runtime_error("unknown argument " + arg);
    const auto equals = arg.find('=');
    // The split is at the first equals sign, so a value may hold more of them. For --pty=PATH the
    // sign is at index 5: the name is the 3 characters from index 2, "pty", and the value starts
    // at index 6. Without a sign the whole rest is the name and the value is empty, which is
    // enough for switches that are tested with contains.
    options[arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2)] =
        equals == std::string::npos ? "" : arg.substr(equals + 1);
  }
  return options;
}

// The program's device world on the data folder, without windows.
void CreateWorld(const std::string& DataFolder) {
  // The folder is handed on with a closing slash, added only where it is missing: "data" becomes
  // "data/", while "data/" stays unchanged.
  SetProgramFolders(Utf8ToWide(DataFolder.ends_with('/') ? DataFolder : DataFolder + "/"));
  SetAppDataDirLocal(false);
  ReadProgramParameters(std::vector<std::string>{});
  StorageManager = new TStorageManager(WideToAnsi(WorkDir));
  StorageManager->AnnounceStoragePlugin(std::make_unique<TFileStoragePlugin>(), true);
  StorageManager->AnnounceStoragePlugin(std::make_unique<TArchiveStoragePlugin>(), true);
  StorageManager->AnnounceStoragePlugin(std::make_unique<TClipboardStoragePlugin>(), false);
  ProgramRegistry = std::make_unique<TProgramRegistry>();
  ProgramRegistry->ReadFromFile("archive://Archives\\Config\\Quorvel.ini");
  CompanyRegistry = std::make_unique<TProgramRegistry>();
  CompanyRegistry->ReadFromFile("archive://Archives\\Config\\VendorInfo.stx");
  // The program folder's view settings: the oscilloscope's defaults come from there.
  ViewConfigRegistry = std::make_unique<TProgramRegistry>();
  ViewConfigRegistry->ReadFromFile(WideToAnsi(WorkDir + u"ViewConfig.ini"));
  InstallDebugManager(std::make_unique<TDebugManager>(std::filesystem::path()));
  // StepUntil builds its loop on this scheduler, so it has to exist before LoginDevice waits for
  // anything.
  MxCreateMainScheduler();
  MxCreateBufferSegmentPool();
  MxCreateMessagePool();
  MxCreateMessageDispatcher();
  CreateServiceClientPool();
  InitVorlixCommander();
}

// Steps the main scheduler until Done holds; false after Seconds.
bool StepUntil(const std::function<bool()>& Done, int Seconds) {
  // Callbacks that set a caller's flag get their chance to run while this loop steps the
  // scheduler, so waiting in any other way would leave the flag unset.
  TMxPlainLoop loop(MxScheduler());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  // Done is tested before the clock, so a condition that already holds succeeds at once, and one
  // met during the last step still counts even if the time has just run out. The limit is looked
  // at only between steps, so a long step can overrun it.
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    loop.StepOrWait(5);
  }
  return true;
}

// Needs the world from CreateWorld. Port and login are set on the device first, then its services
// are created and started, and the scheduler is stepped until the start reports back. Every
// failure is thrown, which Run turns into exit code 2.
TDevice* LoginDevice(const std::map<std::string, std::string>& Options) {
  TDevice* device = DeviceManager()->CreateDevice("BOX1", "VorlixOnline");
  const auto option = [&](const char* Name, const char* Default) {
    const auto it = Options.find(Name);
    return it == Options.end() ? std::string(Default) : it->second;
  };
  // With both --pty and --udp given, the serial line wins and the UDP address is not looked at.
  if (Options.contains("pty")) {
    // The driver is registered under the same path that the device gets as its PortName, so the
    // two must stay identical.
    TalkServer()->AddSerialPortDriver(option("pty", ""), SerialBaudRate());
    device->SetStrVar(u"PortName", Utf8ToWide(option("pty", "")));
  } else if (Options.contains("udp")) {
    const std::string udp = option("udp", "");
    // The last colon separates the port: in HOST:5000 the port is 5000 and all before the colon is
    // the address. A port that is not a number makes std::stoi throw, which also ends as a login
    // failure.
    const auto colon = udp.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("--udp needs ADDRESS:PORT");
    device->SetStrVar(u"PortName", u"ETH");
    device->InterfaceType = ifEthernet;
    device->EthVersion = 4;
    device->DeviceIP = static_cast<std::int32_t>(IPStrToInt(udp.substr(0, colon)));
    device->DevicePort = std::stoi(udp.substr(colon + 1));
  } else {
    throw std::runtime_error("give --pty=PATH or --udp=ADDRESS:PORT");
  }
  device->SetStrVar(u"UserName", Utf8ToWide(option("user", "USER")));
  device->SetStrVar(u"Password", Utf8ToWide(option("password", "")));
  device->CreateServices();
  bool started = false;
  device->StartUpServices([&](TDevice*) { started = true; });
  if (!StepUntil([&] { return started; }, 60)) throw std::runtime_error("the drive did not answer the login");
  // The callback only tells that the start has ended, not that it succeeded. The login counts as
  // good when the device has a ParameterService by then.
  if (!device->Sibling<TDeviceService>("ParameterService")) throw std::runtime_error("the login failed");
  return device;
}

// Only reads from the manager, and runs after a successful Init. It prints one line for each item
// in index order, with flags such as "read-only" or "error" appended only when they are set.
void PrintRun(TMotWizManager& Manager) {
  std::cout << "file: " << (Manager.FModuleWizard ? Manager.FMDFName : Manager.FADFName) << " ("
            << WideToUtf8(Manager.FLoadedFile) << ")\n";
  for (int i = 0; i < Manager.GetPageCount(); ++i) {
    const TWizardPage& page = *Manager.GetWizardPage(i);
    std::cout << "page " << i << ": id " << Manager.GetPageID(i) << " pos " << page.FPagePos << " "
              << page.FPageCaptionKeyWord << " '" << page.GetPageCaption() << "'\n";
  }
  for (int i = 0; i < Manager.GetWizValCount(); ++i) {
    const TWizardValue& value = *Manager.GetWizValAtIndex(i);
    std::cout << "value " << value.FName << " " << value.FType << " " << value.ValueText()
              << (value.FErrorFlag ? " error" : "") << "\n";
  }
  // Shared by the ordinary and the extended parameters, so both kinds print the same columns and
  // differ only in the first word.
  const auto printParameter = [](const char* Kind, const TWizardParameter& Par) {
    std::cout << Kind << " " << Par.FName << " " << Par.TypeWord() << " UPID " << Par.FTreeUPID << " tree "
              << Par.TreeText() << " rule " << Par.RuleText() << " default " << Par.DefaultText()
              << (Par.FFoundInTree ? "" : " not-in-drive") << (Par.FReadOnlyPar ? " read-only" : "")
              << (Par.FErrorFlag ? " error" : "") << "\n";
  };
  for (int i = 0; i < Manager.GetWizParCount(); ++i) printParameter("parameter", *Manager.GetWizParAtIndex(i));
  for (int i = 0; i < Manager.GetExtWizParCount(); ++i) printParameter("extended", *Manager.GetExtWizParAtIndex(i));
}

// Failures before the wizard starts, in the arguments, the world or the login, return 2. From Init
// onwards they give 1, and an exception there still goes on to the shutdown of the device's
// services.
int Run(int argc, char** argv) {
  std::map<std::string, std::string> options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n" << Usage;
    return 2;
  }
  if (options.contains("help")) {
    std::cout << Usage;
    return 0;
  }
  const std::string answer = options.contains("answer") ? options["answer"] : "ok";
  // Installed before the world is created, so boxes raised during start-up or login are answered
  // as well.
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons Buttons) {
    const bool question = Buttons & MsgDlgButton(mbYes);
    // A question is a box that offers Yes. With the default "ok" such a box gets mrYes and any
    // other mrOk; "yes" behaves the same, and "no" gives mrNo whatever the buttons are.
    const TModalResult result = answer == "no" ? mrNo : question ? mrYes : mrOk;
    std::cout << "box: " << WideToUtf8(Text) << (question ? (result == mrYes ? " [yes]" : " [no]") : "") << "\n";
    return result;
  });
  SetShowMessageHandler([](const std::u16string& Text) { std::cout << "message: " << WideToUtf8(Text) << "\n"; });
  TDevice* device = nullptr;
  try {
    CreateWorld(options.contains("data") ? options["data"] : VT_STAGED_DIR);
    device = LoginDevice(options);
  } catch (const std::exception& e) {
    std::cerr << "motwiz: " << e.what() << "\n";
    return 2;
  }
  TOptionView view(options);
  TMotWizManager& manager = *MotWizardManager;
  // The manager is given the address of a local, so the view has to stay in scope for as long as
  // the manager may raise a dialog.
  manager.SetView(&view);
  manager.FInitializing = true;
  int result = 0;
  try {
    if (!manager.Init(device, options.contains("change-actuator"))) {
      std::cout << "the motor wizard cannot start\n";
      return 1;
    }
    // What the window does once it is shown.
    manager.FInitializing = false;
    PrintRun(manager);
    // The finish check: each row the drive's value beside the wizard's.
    manager.BuildChangesList();
    for (int i = 0; i < manager.GetChangedWizParCount(); ++i) {
      TWizardParameter& par = *manager.GetChangedWizParAtIndex(i);
      // Printed before the copy below, so "actual" still shows the drive's value and not the
      // accepted one.
      std::cout << "change " << par.FName << " actual " << par.TreeText() << " wizard " << par.RuleText() << "\n";
      // Accepting happens before Finish is called. Without --accept the rows are only listed and
      // the tree values stay as they are.
      if (options.contains("accept")) par.CopyRuleToTree();
    }
    if (options.contains("finish")) {
      bool finished = false;
      // Set before Finish is called, so an end reported from within that call is not missed.
      manager.OnFinished = [&] { finished = true; };
      manager.Finish();
      if (!StepUntil([&] { return finished; }, 120)) throw std::runtime_error("the write did not end");
      std::cout << (manager.FinishFailures.empty() ? "finished\n" : "finished with failures\n");
      // A write that ended with failures is no exception: the run goes on to the shutdown and only
      // the exit code changes.
      if (!manager.FinishFailures.empty()) result = 1;
    }
  } catch (const std::exception& e) {
    std::cout << "motwiz: " << e.what() << "\n";
    result = 1;
  }
  bool stopped = false;
  device->ShutDownServices([&](TDevice*) { stopped = true; });
  // The outcome of this wait is ignored on purpose: after 30 seconds the run ends anyway, with the
  // result already settled above.
  StepUntil([&] { return stopped; }, 30);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int result = Run(argc, argv);
  // The process-wide singletons live until the process ends, as in the program.
  std::fflush(stdout);
  std::fflush(stderr);
  // _Exit runs no destructors of static objects and need not flush the stdio buffers, so the two
  // flushes have to come first. std::cout writes through stdout by default and is covered by them.
  std::_Exit(result);
}
