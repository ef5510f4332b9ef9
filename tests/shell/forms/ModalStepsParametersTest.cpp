// The boxes and steps of the parameters' and variables' work, each with the drive going
// while it is open (see ModalStepSweep.h): refused entries of the parameter view, reads and
// writes the drive refuses, defaults and imports that fail in part, the variables' odd
// values, and the logins that end early.
#include <QAction>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ModalStepSweep.h"
#include "RawDataImportSteps.h"
#include "SaveAllSteps.h"
#include "SweptSection.h"
#include "devices/forms/LoginInfoForm.h"
#include "parameters/forms/DefaultParametersForm.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/service/ParameterService.h"
#include "platform/OpenDocument.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/forms/ExpListView.h"
#include "variables/forms/InputDialog.h"
#include "variables/forms/SaveAllVariables.h"
#include "variables/forms/VarAppView.h"
#include "variables/forms/VarDirView.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace parameter_steps {

// ---- The parameter view's entries ----

// The view of the entry below the drive's parameters, with the row of that caption
// selected, once it shows it.
TParAppViewForm* ParameterRow(const char* Device, const std::string& Entry, const char* Caption) {
  auto* form = EntryPage<TParAppViewForm>(Device, "Parameters\\" + Entry);
  if (!form || !StartedService<TParameterService>(Device, "ParameterService")) return nullptr;
  const QList<QTreeWidgetItem*> rows = form->ListView->findItems(Caption, Qt::MatchExactly);
  if (rows.isEmpty()) return nullptr;
  form->ListView->setCurrentItem(rows.front());
  return form;
}

// Text typed into the value line of the parameter of that caption, then Enter.
std::function<bool(const char*)> Entered(std::string Entry, const char* Caption, const char* Text) {
  return [=](const char* Device) {
    TParAppViewForm* form = ParameterRow(Device, Entry, Caption);
    if (!form) return false;
    // From the event loop, the row chosen there: the list may be drawn anew before.
    QTimer::singleShot(0, form, [=] {
      if (!ParameterRow(Device, Entry, Caption)) return;
      form->UpdateValueEdit();
      form->EdValue->setText(Text);
      form->ActEnter->trigger();
    });
    return true;
  };
}

TEST(ModalStepsParameters, TheViewsEntries) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        // The drive's name holds 16 characters.
        {.Name = "Parameter entry: a text too long",
         .Open = Entered("System\\Identification", "Drive name", "A name far too long for it"),
         .Step = NoDialog,
         .Boxes = {"Maximal AnsiString length exceeded!"}},
        {.Name = "Parameter entry: no number",
         .Open = Entered("Motion\\Position", "Motion mode", "abc"),
         .Step = NoDialog,
         .Boxes = {"is not a valid"}},
        // The motion mode takes 0 to 3.
        {.Name = "Parameter entry: above the maximum",
         .Open = Entered("Motion\\Position", "Motion mode", "9"),
         .Step = NoDialog,
         .Boxes = {"Value is too big"}},
    });
  });
}

// ---- The parameters' work failing ----

constexpr std::int32_t PositionWindowUPID = 0x1234;

TParameterService* ReadyParameters(const char* Device) {
  auto* parameters = StartedService<TParameterService>(Device, "ParameterService");
  return parameters && parameters->IsReady() ? parameters : nullptr;
}

// The position window written through the limits' view, the drive set up by Fault first.
std::function<bool(const char*)> WrittenWith(std::string Fault) {
  return [Fault](const char* Device) {
    auto* form = EntryPage<TParAppViewForm>(Device, "Parameters\\Motion\\Limits");
    TParameterService* parameters = ReadyParameters(Device);
    if (!form || !parameters) return false;
    TModalStepSweep::TheDrive()->Set(Fault);
    form->ModifyParameterValue(parameters->FindParameter(PositionWindowUPID), "3");
    return true;
  };
}

// The drive changes the position window itself, set up by Fault first: the service reads
// it anew.
std::function<bool(const char*)> ChangedWith(std::string Fault) {
  return [Fault](const char* Device) {
    if (!ReadyParameters(Device)) return false;
    TModalStepSweep::TheDrive()->Set(Fault);
    TModalStepSweep::TheDrive()->Set("change=0x1234:7");
    return true;
  };
}

// Default Parameters of the motion controller alone: the operating system's rotary
// parameters are defaulted after its script, one by one.
bool MotionControllerDefaulted(const char* Device) {
  if (!ReadyParameters(Device) || !Trigger("Default", Device)) return false;
  WhenShown<TDefParsForm>([](TDefParsForm& Dialog) {
    Dialog.SelectedInstRB->setChecked(true);
    for (QCheckBox* box : {Dialog.OSSoftwareCB, Dialog.IntfSoftwareCB, Dialog.AppSoftwareCB, Dialog.SafetyCB})
      box->setChecked(false);
    Dialog.MCSoftwareCB->setChecked(true);
    Dialog.findChild<QPushButton*>("Button2")->click();
  });
  return true;
}

// The link breaks while the import's file is chosen: once the drive's connection is lost
// the file is taken.
bool LinkBroken() {
  TModalStepSweep::TheDrive()->Set("silent=1");
  return DeviceManager()->GetDevice(TModalStepSweep::Drive)->DeviceType() == dtConnectionLost;
}

TEST(ModalStepsParameters, TheWorkFailing) {
  ExpectChildPasses([] {
    const TempFolder files;
    std::ofstream(files.Path() / "file") << "no folder\n";
    return SweepModalSteps({
        {.Name = "Parameter write refused by the drive",
         .Open = WrittenWith("fail-writes=0x1234:1"),
         .Step = NoDialog,
         .Boxes = {"was not written"}},
        {.Name = "Parameter read refused by the drive",
         .Open = ChangedWith("fail-reads=0x1234:1"),
         .Step = NoDialog,
         .Boxes = {"could not be read"}},
        {.Name = "Default Parameters, a rotary parameter refused",
         .Open =
             [](const char* Device) {
               TModalStepSweep::TheDrive()->Set("fail-writes=2049:1");
               return MotionControllerDefaulted(Device);
             },
         .Step = NoDialog,
         .Boxes = {"was not set to its default"}},
        {.Name = "Raw data import finished",
         .Open = ImportRawData,
         .Step = RawDataImportOf(files.Path(), "window.pvl", {"1234h, 00000005h, Position window,"}),
         .Boxes = {"finish with import RawData"}},
        {.Name = "Raw data import, the connection lost",
         .Open = ImportRawData,
         .Step = RawDataImportOf(files.Path(), "lost.pvl", {"1234h, 00000005h, Position window,"}, LinkBroken),
         .Use = [] { TModalStepSweep::TheDrive()->Set("silent=0"); },
         .Boxes = {"the connection to the drive is lost"}},
        {.Name = "Save Parameters into a file that cannot be",
         .Open = [](const char* Device) { return ReadyParameters(Device) && Trigger("SaveParameterAct", Device); },
         .Step = NoDialog,
         .File = [&files] { return PathToWide(files.Path() / "file" / "parameters.pvl"); },
         .Through = {"save dialog"},
         .Boxes = {"parameters.pvl"}},
    },
    // A standing drive takes a write at once; a tree the drive's parameters can be defaulted in.
    {"--running=0", "--parameter=1377,2,4,128"});
  });
}

// ---- The variables ----

// The user's section made for the sweep, with a flag and a text of 8 characters; none until
// it is there.
TDirItem* SweptVariables(const char* Device) {
  if (!StartedService<TVariableService>(Device, "VariableService")) return nullptr;
  return SweptSectionOf(Device, [](TDirItem& Section) {
    Section.CreateVar("Flag", "Flag", "Bool16", -1, vstMemory);
    TVarItem* text = Section.CreateVar("Text", "Text", "String", -1, vstMemory);
    text->SetStrVarProp(VarPropMaxSize, "8");
    text->SetValueStr("abcdefgh");
  });
}

// The flag's value toggled by a double click on its value line, which holds no flag's value.
bool FlagToggled(const char* Device) {
  if (!SweptVariables(Device)) return false;
  auto* list = EntryPage<TVarAppViewForm>(Device, std::string("Variables\\") + SweptSection);
  if (!list) return false;
  const QList<QTreeWidgetItem*> rows = list->ListView->findItems("Flag", Qt::MatchExactly);
  if (rows.isEmpty()) return false;
  list->ListView->setCurrentItem(rows.front());
  QTimer::singleShot(0, list, [list] {
    list->ValueEditor->setText("maybe");
    list->ValueEditorDblClick();
  });
  return true;
}

// The text's record in the configuration allows fewer characters than it holds.
void TextTooLong(std::string& Configuration) {
  const std::size_t data = Configuration.find("'abcdefgh'");
  const std::size_t begin = Configuration.rfind('[', data), end = Configuration.find(']', data);
  std::string record = Configuration.substr(begin, end - begin);
  record = std::regex_replace(record, std::regex("/MaxSize 8\\b"), "/MaxSize 3");
  Configuration.replace(begin, end - begin, record);
}

// Save All of the close question, every variable read anew: the wait window while they
// are read.
QDialog* ReadingAllVariables() {
  if (AnswerCloseWithSave() || SaveAllReadingEverything()) return nullptr;
  return ShownModal<TInformation>();
}

// Add Section named as the swept section: the service's job that makes it raises.
bool SectionAddedTwice(const char* Device) {
  if (!SweptVariables(Device)) return false;
  auto* sections = EntryPage<TVarDirViewForm>(Device, "Variables");
  return sections && LaterWhenEnabled(sections->AcAddSect);
}

QDialog* NamedAsTheSweptSection() {
  if (auto* name = ShownModal<TInputDialog>(); name && name->EdInpStr->text() != SweptSection) {
    name->EdInpStr->setText(SweptSection);
    Later(name->OKBtn);
  }
  return nullptr;
}

TEST(ModalStepsParameters, TheVariables) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Variable list: a flag's value that is none",
         .Open = FlagToggled,
         .Remove = RemoveSweptSection,
         .Step = NoDialog,
         .Boxes = {"is not a valid Boolean value"}},
        {.Name = "Import Configuration: a text too long",
         .Open = ConfigurationLoaded([](const char* Device) { return SweptVariables(Device) != nullptr; }, TextTooLong),
         .Step = NoDialog,
         .Boxes = {"too long string"}},
        {.Name = "Variables: Add Section, a name there already",
         .Open = SectionAddedTwice,
         .Step = NamedAsTheSweptSection,
         .Boxes = {"allready exists"}},
        {.Name = "Save All Variables: the wait while they are read",
         .Open =
             [](const char* Device) {
               DriveLate(true);
               return Trigger("ExitAct", Device);
             },
         .Step = ReadingAllVariables,
         .Use = [] { DriveLate(false); },
         .Allowed = {"The variables were not saved", "save dialog"}},
    },
    // A standing drive takes a configuration without asking.
    {"--running=0"});
  });
}

// ---- The logins that end early ----

// The login's Abort while it reads the parameters.
QDialog* LoginAborted() {
  TLoginInfoForm* info = MainForm->LoginInfoForm.get();
  const QString memo = info ? info->Memo1->toPlainText() : QString();
  if (memo.contains("Read parameter values") && !memo.contains("Login process")) Later(info->AbortBtn);
  return nullptr;
}

// The program's description of that tree written for the logins from now on: Edit changes
// the staged one (or an empty text); none: the staged one again.
void DescriptionEdited(const std::string& Tree, std::function<void(std::string&)> Edit) {
  const fs::path firmware = OwnProgramFolder("Firmware"), file = firmware / (Tree + ".IN2");
  static std::map<fs::path, fs::path> staged;
  static int edits = 0;
  if (fs::is_symlink(file)) staged[file] = fs::read_symlink(file);
  fs::remove(file);
  fs::remove_all(firmware / "Edited");
  if (!Edit) {
    if (staged.contains(file)) fs::create_symlink(staged[file], file);
    return;
  }
  std::string text;
  if (staged.contains(file)) text = (std::stringstream() << std::ifstream(staged[file]).rdbuf()).str();
  Edit(text);
  // In a folder of its own each time: the program keeps what it read of a file by its name.
  const fs::path edited = firmware / "Edited" / std::to_string(++edits);
  fs::create_directories(edited);
  std::ofstream(edited / (Tree + ".IN2")) << text;
}

// A tree whose first parameter hangs two levels below the root.
constexpr const char* MisplacedTree = "VXBAD_VX2_V1S0_0";

void Misplaced(std::string& Text) {
  Text = "[D /ModuleInfo [D /FileName 'VXBAD_VX2_V1S0_0' /BaseName 'VXBAD' /SubName 'VX2' /BetaInfo '0' /Version 1"
         " /SubVersion 0 /TreeID 5 /TreeLevel 3]\n"
         " /ParameterArray [A [R [D:Directory /UPID 65600 /Level 3 /Caption 'Misplaced' /Permission 255 /AddrUsage 0"
         " /UseVFlag ''] [A 65600 3 'Misplaced' 255 0 '']]]]\n";
}

// The motion controller's first variable with a permission no byte holds.
constexpr const char* MotionTree = "VXMC_VX2_V4S1_0";

void PermissionTooBig(std::string& Text) {
  Text = std::regex_replace(Text, std::regex("'Motion state' (/Permission )?85"), "'Motion state' $01999");
}

// The operating system's description without its tree's name parameter.
constexpr const char* SystemTree = "VXOS_VX2_V4S1_0";

void WithoutTreeName(std::string& Text) {
  Text = std::regex_replace(Text, std::regex("  \\[R \\[D:String /UPID 1300 [^\\n]*\\n[^\\n]*\\n"), "");
}

// The login of Second with the tree's description edited for it; the next run's login finds
// it as staged.
std::function<bool(const char*)> LoginWithDescription(const drivesim::TDriveSim& Second, std::string Tree,
                                                       std::function<void(std::string&)> Edit) {
  return [&Second, Tree, Edit](const char* Device) {
    DescriptionEdited(Tree, Edit);
    return LoginOf(Second)(Device);
  };
}

// The operating system's document of Second, logged in with its description lacking the
// tree's name: the document ends before its layer.
// The drive logged in besides the program's first and the sweep's, none while there is none.
const TDevice* LoggedInBesides() {
  for (int i = 0; i < DeviceManager()->GetDeviceCount(); ++i)
    if (const TDevice* device = DeviceManager()->GetDeviceAtIndex(i);
        device->Name() != "Box1" && device->Name() != TModalStepSweep::Drive)
      return device;
  return nullptr;
}

std::function<bool(const char*)> SystemDocumentWithoutTreeName(const drivesim::TDriveSim& Second) {
  return [&Second](const char* Device) {
    if (!LoginWithDescription(Second, SystemTree, WithoutTreeName)(Device)) return false;
    PollInThisRun([] {
      const TDevice* second = LoggedInBesides();
      if (!second || !Started(second->Name().c_str()) || MainForm->MainState != TMainForm::stReady) return false;
      SetOpenDocumentHandler([](const fs::path&) { return true; });
      return Trigger("CreateHtmlOSTreeDoc", second->Name().c_str());
    });
    return true;
  };
}

std::function<void()> EndWithDescription(std::string Tree) {
  return [Tree] {
    DescriptionEdited(Tree, nullptr);
    EndTheSecondDrive();
  };
}

TEST(ModalStepsParameters, TheLoginsThatEndEarly) {
  ExpectChildPasses([] {
    // Every read of the drive's name refused; a drive read slowly, one by one; a parameter the firmware
    // lacks, read one by one.
    drivesim::TDriveSim refusing({"--udp4", "--fail-reads=1000:100000"});
    drivesim::TDriveSim slow({"--udp4", "--command-set=1", "--delay=30"});
    drivesim::TDriveSim lacking({"--udp4", "--command-set=1", "--no-parameter=4132"});
    // A drive with a tree more, which no description can give.
    drivesim::TDriveSim misplacing({"--udp4", "--node=5,3,140," + std::string(MisplacedTree)});
    drivesim::TDriveSim plain({"--udp4"});
    // Named apart from the sweep's drive, so that the commander's selector tells them apart.
    drivesim::TDriveSim named({"--udp4", "--text-parameter=1000,16,15,Axis 3"});
    return SweepModalSteps({
        {.Name = "Operating system's document, its tree's name missing",
         .Open = SystemDocumentWithoutTreeName(named),
         .Step = NoDialog,
         .Use = EndWithDescription(SystemTree),
         .Boxes = {"is missing: the document ends before that layer"}},
        {.Name = "Login: a parameter the drive refuses to read",
         .Open = LoginOf(refusing),
         .Step = NoDialog,
         .Use = EndTheSecondDrive,
         .Boxes = {"Login failed"}},
        {.Name = "Login: aborted by the user",
         .Open = LoginOf(slow),
         .Step = LoginAborted,
         .Use = EndTheSecondDrive,
         .Boxes = {"Login process aborted by user!"}},
        {.Name = "Login: UPID missing, read one by one",
         .Open = LoginOf(lacking),
         .Step = NoDialog,
         .Use = EndTheSecondDrive},
        {.Name = "Login: a tree that cannot be loaded",
         .Open = LoginWithDescription(misplacing, MisplacedTree, Misplaced),
         .Step = NoDialog,
         .Use = EndWithDescription(MisplacedTree),
         .Boxes = {"can't insert parameter"}},
        {.Name = "Login: variables that cannot be loaded",
         .Open = LoginWithDescription(plain, MotionTree, PermissionTooBig),
         .Step = NoDialog,
         .Use = EndWithDescription(MotionTree),
         .Boxes = {"value out of range"}},
    });
  });
}

}  // namespace parameter_steps
