// The calculators on a wizard run against drivesim: definition files written from short
// entries or the bundled ones, the language table of the data folder, a window stand-in that records the
// redraws the calculators ask for, and look-ups of the results.
#pragma once

#include <string>
#include <vector>

#include "WizardFixture.h"
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/Translations.h"

// The redraws as the window receives them.
class TCalculatorView : public TRecordingWizardView {
 public:
  void UpdateAll() override { Calls.push_back("UpdateAll"); }
  void SetFUPIDs(double FullTurnLength) override { Calls.push_back("SetFUPIDs " + std::to_string(FullTurnLength)); }
  void InitPageThermalParameters() override { Calls.push_back("InitPageThermalParameters"); }
  void InitPageHoming3() override { Calls.push_back("InitPageHoming3"); }
  void UpdateVisibilityRotMotTypeAPosFB() override { Calls.push_back("TypeAPosFB"); }
  void UpdateVisibilityRotMotTypeBPosFB() override { Calls.push_back("TypeBPosFB"); }
  void UpdateVisibilityRotMotTypeCPosFB() override { Calls.push_back("TypeCPosFB"); }
};

class CalculatorFixture : public WizardFixture {
 protected:
  // Parameters bound here convert through the drive's position unit (raw tenths of a micrometre).
  static constexpr int PositionUPID = 4112;
  // A UPID the drive lacks: no unit, the file's values alone.
  static constexpr int LooseUPID = 65500;

  void SetUp() override {
    WizardFixture::SetUp();
    Manager->SetView(&Window);
    vt::LanguageManager = std::make_unique<vt::TLanguageManager>();
    vt::LanguageManager->InitWithFile(vt::AnsiToWide(std::string(VT_DATA_DIR) + "/LanguageDef/LanguageDef.csv"));
    vt::InstallDebugManager(std::make_unique<vt::TDebugManager>(std::filesystem::path()));
  }
  void TearDown() override {
    vt::InstallDebugManager(nullptr);
    vt::LanguageManager.reset();
    WizardFixture::TearDown();
  }

  // ---- Entries of a definition file ----
  static std::string Val(const std::string& Name, const std::string& Number) {
    return "[D /Name '" + Name + "' /Type 'DOUBLE' /Value " + Number + "]";
  }
  static std::string Int(const std::string& Name, int Number) {
    return "[D /Name '" + Name + "' /Type 'INTEGER' /Value " + std::to_string(Number) + "]";
  }
  static std::string Txt(const std::string& Name, const std::string& Text) {
    return "[D /Name '" + Name + "' /Type 'STRING' /Value '" + Text + "']";
  }
  static std::string Num(const std::string& Name, const std::string& Default, int UPID = LooseUPID,
                         const std::string& More = "") {
    return "[D /Name '" + Name + "' /TreeUPID " + std::to_string(UPID) + " /Type 'DOUBLE' /DefValue " + Default +
           " " + More + "]";
  }
  static std::string Pos(const std::string& Name, const std::string& Default, const std::string& More = "") {
    return Num(Name, Default, PositionUPID, More);
  }
  static std::string Choice(const std::string& Name, int Default) {
    return "[D /Name '" + Name + "' /TreeUPID " + std::to_string(LooseUPID) + " /Type 'ENUM' /DefValue " +
           std::to_string(Default) + " /DefValueIfNotInTree " + std::to_string(Default) + "]";
  }

  // Loads the entries as the drive's file ("motor" plus Extension) and ends the loading
  // as the window does when it shows.
  bool Load(vt::TDevice* Device, const std::vector<std::string>& Values, const std::vector<std::string>& Parameters,
            const std::string& Extension = ".adf", const std::string& Pages = "") {
    std::string body = "/WizardValues [A";
    for (const std::string& value : Values) body += " " + value;
    body += "] /MCParameters [A";
    for (const std::string& par : Parameters) body += " " + par;
    body += "] " + Pages;
    WriteDefinition("Motors_7\\motor" + Extension, body, 33, 0, 5);
    return Loaded(Device);
  }
  // Loads the data folder's bundled definition file Name as the drive's file.
  bool LoadBundled(vt::TDevice* Device, const std::string& Name) {
    std::ifstream in(std::string(VT_DATA_DIR) + "/Motors_7/" + Name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    WriteFile("Motors_7\\motor.adf", text.str());
    return in && Loaded(Device);
  }
  void Run(const char* Procedure) {
    const vt::TMotWizManager::TProcedure* procedure = Manager->FindProcedure(Procedure);
    ASSERT_TRUE(procedure && *procedure) << Procedure;
    (*procedure)();
  }

  vt::TWizParDouble& D(const char* Name) { return Item<vt::TWizParDouble>(Manager->GetWizParWithName(Name), Name); }
  vt::TWizParEnum& E(const char* Name) { return Item<vt::TWizParEnum>(Manager->GetWizParWithName(Name), Name); }
  vt::TWizardValue& V(const char* Name) { return Item<vt::TWizardValue>(Manager->GetWizValWithName(Name), Name); }
  double& X(const char* Name) { return Item<vt::TWizValDouble>(Manager->GetWizValWithName(Name), Name).FValue; }
  std::int32_t& N(const char* Name) { return Item<vt::TWizValInteger>(Manager->GetWizValWithName(Name), Name).FValue; }
  std::string S(const char* Name) { return Item<vt::TWizValString>(Manager->GetWizValWithName(Name), Name).FValue; }
  static std::string Text(const char* KeyWord) { return vt::WideToAnsi(vt::GetInfoSysText(vt::AnsiToWide(KeyWord))); }

  // The debug log's error and warning lines since the last call.
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    for (int id = 1; id <= 3; ++id)
      for (const std::string& line : vt::DebugManager()->DebugInfoList(id)) lines.push_back(line);
    vt::InstallDebugManager(std::make_unique<vt::TDebugManager>(std::filesystem::path()));
    return lines;
  }

  TCalculatorView Window;

 private:
  bool Loaded(vt::TDevice* Device) {
    if (!Init(Device)) return false;
    Manager->FInitializing = false;
    Window.Calls.clear();
    return true;
  }
  template <class T, class From>
  static T& Item(From* Found, const char* Name) {
    auto* item = dynamic_cast<T*>(Found);
    if (!item) throw std::runtime_error(std::string("no item ") + Name);
    return *item;
  }
};
