// Drives of the bundled profiles logged in to drivesim with their curve service, whose
// transfers run the bundled reader and writer scripts: the curve manager of the bundled
// curve types, the script classes, and the messages and questions the service shows
// caught.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CurveDriveFixture.h"
#include "FileText.h"
#include "SampleCurve.h"
#include "StorageFixture.h"
#include "comm/client/TalkInterface.h"
#include "curves/CurveService.h"
#include "runtime/settings/Translations.h"
#include "scripting/ScriptClassTable.h"
#include "scripting/ScriptTask.h"
#include "scripting/ScriptTaskManager.h"

class CurveServiceFixture : public CurveDrive {
 protected:
  void SetUp() override {
    using namespace vt;
    CurveDrive::SetUp();
    DeviceManager()->RegisterServiceClass("CurveService", DeviceServiceClassOf<TCurveService>());
    InstallScriptTaskManager(std::make_unique<TScriptTaskManager>());
    StorageManager->AnnounceScriptTaskFactory(std::make_unique<TScriptTaskFactory>());
    RegisterScriptClasses(*StorageManager);
    if (!TalkInterfaceFactory()) InitTalkInterfaceServer();
    InstallScripts();
    LanguageManager = std::make_unique<TLanguageManager>();
    LanguageManager->InitWithFile(AnsiToWide(VT_DATA_DIR) + u"/LanguageDef/LanguageDef.csv");
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
    // The questions (Yes and No) apart from the wizards' OK boxes; the answer is the test's.
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons Buttons) {
      if (Buttons == MsgDlgButton(mbOK)) {
        Dialogs.push_back(WideToUtf8(Text));
        return mrOk;
      }
      Questions.push_back(WideToUtf8(Text));
      return Answer;
    });
  }
  void TearDown() override {
    vt::SetShowMessageHandler(nullptr);
    vt::LanguageManager.reset();
    CurveDrive::TearDown();
    vt::InstallScriptTaskManager(nullptr);
  }

  static std::string Bundled(const std::string& Name) {
    return FileText(std::filesystem::path(VT_DATA_DIR) / "Archives" / "CurveCreator" / Name);
  }
  // The bundled scripts in the archive the service opens them from; a name left out is
  // missing.
  void InstallScripts(const std::vector<std::string>& Names = {"CurveReader.sct", "CurveWriter.sct"}) {
    std::string archive;
    for (const std::string& name : Names) archive += vt::test::ArchiveEntryBytes(name, Bundled(name));
    WriteFile("Archives\\CurveCreator.sla", archive);
  }

  static vt::TCurveService* Curves(vt::TDevice* Device) {
    return Device->Sibling<vt::TCurveService>("CurveService");
  }
  // A download curve of the service's device, ID and Count setpoints from First up.
  static std::unique_ptr<vt::TCurve> Curve(vt::TCurveService& Service, std::int32_t ID, int Count,
                                           std::int32_t First = 0, const std::string& Name = "") {
    return vt::test::SampleCurve(Service, ID, Name.empty() ? "Curve " + std::to_string(ID) : Name, Count,
                                 [First](int I) { return First + I; });
  }
  static void AddDownload(vt::TCurveService& Service, std::unique_ptr<vt::TCurve> Curve) {
    Service.InsertDownload(std::move(Curve), Service.GetNumberOfDownloadCurves());
  }
  // An empty download list, nothing marked for deletion.
  static void ClearDownloads(vt::TCurveService& Service) {
    while (vt::TCurve* curve = Service.GetDownloadCurveAtIndex(0)) {
      curve->SetDownloaded(false);
      Service.RemoveDownload(curve);
    }
  }
  // Runs a download to its end, WhileRunning called at each step; whether its response came.
  bool Download(vt::TCurveService& Service, bool RamOnly = false, const std::function<void()>& WhileRunning = {}) {
    bool responded = false;
    Service.Download(false, RamOnly, [&](void*) { responded = true; });
    return StepUntil([&] {
      if (WhileRunning) WhileRunning();
      return responded && Service.GetReady();
    });
  }
  bool Upload(vt::TCurveService& Service) {
    Service.Upload(false);
    return StepUntil([&] { return Service.GetReady(); });
  }
  // drivesim's own decoding of its curve block in Memory ("ram" or "flash").
  static std::vector<std::string> DriveCurves(drivesim::TDriveSim& Sim, const std::string& Memory) {
    const std::size_t first = Sim.LogLines().size();
    Sim.Set("curves=1");
    std::vector<std::string> curves;
    const std::string tag = " curve " + Memory + " ";
    const std::vector<std::string> lines = Sim.LogLines();
    for (std::size_t i = first; i < lines.size(); ++i) {
      const std::size_t at = lines[i].find(tag);
      if (at == std::string::npos) continue;
      std::string line = lines[i].substr(at + tag.size());
      if (const std::size_t colon = line.rfind(':'); colon != std::string::npos) line.resize(colon);
      curves.push_back(line);
    }
    return curves;
  }
  // The service's download curves as "ID NAME: setpoints".
  static std::vector<std::string> Listed(const vt::TCurveService& Service) {
    std::vector<std::string> list;
    for (int i = 0; i < Service.GetNumberOfDownloadCurves(); ++i) {
      const vt::TCurve& curve = *Service.GetDownloadCurveAtIndex(i);
      std::string text = std::to_string(curve.GetID()) + " " + curve.GetCurveName() + ":";
      for (int k = 0; k < curve.Data()->GetCount(); ++k) text += " " + std::to_string(curve.GetDataInt(k));
      list.push_back(text);
    }
    return list;
  }

  std::vector<std::string> Messages, Questions;
  vt::TModalResult Answer = vt::mrYes;
};
