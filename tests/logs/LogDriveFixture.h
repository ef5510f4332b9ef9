// Drives of the bundled profiles logged in to drivesim with their message and error
// services, which read the drive's buffers through the bundled reader script: the
// fixture of the services' and the list windows' tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "FileText.h"
#include "ParameterDriveFixture.h"
#include "VariableServiceClass.h"
#include "comm/client/TalkInterface.h"
#include "logs/ErrorsService.h"
#include "logs/MessagesService.h"
#include "runtime/settings/ApplicationState.h"
#include "scripting/ScriptClassTable.h"
#include "scripting/ScriptTask.h"
#include "scripting/ScriptTaskManager.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

// Extends the parameter drive fixture so that devices logged in by a test also carry the message
// and error services. SetUp registers the service classes, script runtime and reader archive, so a
// test must log in its drive afterwards. Tests then fetch a service from the device, run Read on
// it and compare its list as plain strings through Captions or Codes.
class LogDriveFixture : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    using namespace vt;
    ParameterDriveFixture::SetUp();
    InstallVariableServiceClass();
    DeviceManager()->RegisterServiceClass("MessagesService", DeviceServiceClassOf<TMessagesService>());
    DeviceManager()->RegisterServiceClass("ErrorsService", DeviceServiceClassOf<TErrorsService>());
    InstallScriptTaskManager(std::make_unique<TScriptTaskManager>());
    StorageManager->AnnounceScriptTaskFactory(std::make_unique<TScriptTaskFactory>());
    RegisterScriptClasses(*StorageManager);
    // The factory is global and TearDown leaves it in place, so later tests find it set and skip
    // this.
    if (!TalkInterfaceFactory()) InitTalkInterfaceServer();
    WriteFile("Archives\\Messages.sla", test::ArchiveEntryBytes("MsgReader.sct", BundledReader()));
    // Expected help texts name variables in hexadecimal, such as 27 as 001Bh.
    ApplicationState().UPIDDispMode = "HEX";
  }
  void TearDown() override {
    ParameterDriveFixture::TearDown();
    vt::InstallScriptTaskManager(nullptr);
    vt::FreeVariableManager();
  }

  static std::string BundledReader() {
    return FileText(std::filesystem::path(VT_DATA_DIR) / "Archives" / "Messages" / "MsgReader.sct");
  }
  // The name must match the one registered in SetUp.
  static vt::TMessagesService* Messages(vt::TDevice* Device) {
    return Device->Sibling<vt::TMessagesService>("MessagesService");
  }
  static vt::TErrorsService* Errors(vt::TDevice* Device) {
    return Device->Sibling<vt::TErrorsService>("ErrorsService");
  }
  // Asks for a read and steps until it has ended.
  bool Read(vt::TEventLogService& Service) {
    Service.ReadLog();
    // True means only that the service is ready again: a read ended by a short reply also gives
    // true, with nothing decoded.
    return StepUntil([&] { return Service.WorkState() == vt::wsReady; });
  }
  // Keeps the service's order, oldest first, as in "000012:03:04.006 Drive started".
  static std::vector<std::string> Captions(const vt::TMessagesService& Service) {
    std::vector<std::string> texts;
    for (int i = 0; i < Service.MsgCount(); ++i)
      texts.push_back(Service.MsgAtIndex(i)->FMsgTime + " " + Service.MsgAtIndex(i)->FMsgCaption);
    return texts;
  }
  // Source and error text without the time, newest first; unknown ones appear as "0013h/0100h".
  static std::vector<std::string> Codes(const vt::TErrorsService& Service) {
    std::vector<std::string> codes;
    for (int i = 0; i < Service.ErrCount(); ++i)
      codes.push_back(Service.ErrAtIndex(i)->FSourceCaption + "/" + Service.ErrAtIndex(i)->FErrCaption);
    return codes;
  }
};
