// The motor wizard engine on a device of the bundled profile logged in to drivesim: a
// manager of its own with the start-up's classes, definition files written by the test
// below its data folder, a recording stand-in of the wizard window, and the boxes and
// messages shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ParameterDriveFixture.h"
#include "RuntimeTestUtil.h"
#include "motorwizard/MotorWizardManager.h"
#include "platform/Dialogs.h"

// The window as the engine sees it: answers from the test, every call recorded.
class TRecordingWizardView : public vt::TMotorWizardView {
 public:
  vt::TNoMotorFileChoice NoMotorFile(const vt::WideString& FileName) override {
    Calls.push_back("NoMotorFile " + vt::WideToAnsi(FileName));
    return NoFileChoice;
  }
  vt::TDefinitionFolderChoice ChooseDefinitionFolder() override {
    Calls.push_back("ChooseDefinitionFolder");
    return FolderChoice;
  }
  int ChoosePart(const std::vector<vt::WideString>& Captions) override {
    std::string line = "ChoosePart";
    for (const auto& caption : Captions) line += " " + vt::WideToAnsi(caption);
    Calls.push_back(line);
    return PartChoice;
  }
  vt::WideString OpenDefinitionFile(const vt::WideString& InitialDir, const vt::WideString& Filter,
                                    const vt::WideString& DefaultExt) override {
    Calls.push_back("Open " + vt::WideToAnsi(Filter) + " " + vt::WideToAnsi(DefaultExt));
    OpenedIn = vt::WideToAnsi(InitialDir);
    return vt::AnsiToWide(OpenAnswer);
  }
  void CheckForMotorDataUpdates() override { Calls.push_back("CheckForMotorDataUpdates"); }
  void ShowLater(const vt::AnsiString& Text) override { Calls.push_back("ShowLater " + Text); }

  vt::TNoMotorFileChoice NoFileChoice = vt::nmfCancel;
  vt::TDefinitionFolderChoice FolderChoice = vt::dfcMotorFolder;
  int PartChoice = 0;
  std::string OpenAnswer, OpenedIn;
  std::vector<std::string> Calls;
};

class WizardFixture : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    ParameterDriveFixture::SetUp();
    Manager = vt::CreateMotWizManager();
    Manager->SetView(&View);
    Manager->Folders = vt::TWizardFolders{Data("Motors_7/"), Data(""), Data("Motors/")};
    // The actuator drawings and picture lists the window reads below the program's folder.
    const std::filesystem::path pictures = Folder / "PackInst" / "ImageLists";
    std::filesystem::create_directories(pictures);
    std::filesystem::copy(std::filesystem::path(VT_DATA_DIR) / "PackInst" / "ImageLists", pictures,
                          std::filesystem::copy_options::recursive);
    vt::SetMessageDlgHandler([this](const std::u16string& Text, vt::TMsgDlgType, vt::TMsgDlgButtons) {
      Boxes.push_back(vt::WideToUtf8(Text));
      return Answer;
    });
  }
  void TearDown() override {
    Manager.reset();
    ParameterDriveFixture::TearDown();
  }

  // The bundled description files without the parameter UPID (for a firmware that lacks
  // it; a drive that lacks a parameter its description lists fails the list reads).
  void DropFromFirmware(int UPID) {
    CopyFirmware([UPID](const std::string&, std::string& Contents) {
      for (const std::string& line : {"/UPID " + std::to_string(UPID) + " ", "[A " + std::to_string(UPID) + " "}) {
        const auto at = Contents.find(line);
        if (at == std::string::npos) continue;
        const auto start = Contents.rfind('\n', at) + 1;
        Contents.erase(start, Contents.find('\n', at) + 1 - start);
      }
    });
  }
  vt::WideString Data(const std::string& Name) const { return vt::AnsiToWide(Folder.string() + "/" + Name); }

  // A definition file of the usual head (type, version, sub versions) and Body.
  static std::string DefinitionText(const std::string& Body, int Version = 33, int MinR4 = 0, int MinR6 = 7) {
    return "[D /Type 'Actuator Definition File' /Version " + std::to_string(Version) + " /MinMCSubVersionR4 " +
           std::to_string(MinR4) + " /MinMCSubVersionR6 " + std::to_string(MinR6) + " " + Body + "]";
  }
  void WriteDefinition(const std::string& Name, const std::string& Body, int Version = 33, int MinR4 = 0,
                       int MinR6 = 7) {
    WriteFile(Name, DefinitionText(Body, Version, MinR4, MinR6));
  }

  // A drive whose actuator file is Actuator; more drivesim options after it.
  static std::vector<std::string> DriveOptions(const std::string& Actuator, std::vector<std::string> More = {}) {
    More.insert(More.begin(), {"--udp4", "--text-parameter=6220,32,0x0F," + Actuator});
    return More;
  }
  vt::TDevice* Login(drivesim::TDriveSim& Sim, const vt::WideString& User = u"SERVICE") {
    return LoginDevice(Udp4Link(Sim), User, User == u"SERVICE" ? u"service" : u"");
  }
  // Init for the device, loading with FInitializing set as the commander does.
  bool Init(vt::TDevice* Device, bool ChangeActuator = false) {
    Manager->FInitializing = true;
    return Manager->Init(Device, ChangeActuator);
  }

  std::unique_ptr<vt::TMotWizManager> Manager;
  TRecordingWizardView View;
  TMessageCatcher Messages;
  std::vector<std::string> Boxes;
  vt::TModalResult Answer = vt::mrOk;
};
