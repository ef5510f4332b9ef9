// The wizard window offscreen on a drive: the test application, the message boxes the
// pages show kept beside the dialogs' texts, and the window gone before the drive.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Launcher.h"
#include "RuntimeTestUtil.h"
#include "WizardFixture.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "platform/Dialogs.h"
#include "platform/TextConversion.h"

// A number parameter of a definition on the tree's UPID, between -Bound and Bound, with
// Default also when the tree lacks it.
inline std::string Number(const char* Name, int UPID, double Default, const char* Bound = "1000.0") {
  const std::string value = std::to_string(Default);
  return " [D /Name '" + std::string(Name) + "' /TreeUPID " + std::to_string(UPID) + " /Type 'DOUBLE' /DefValue " +
         value + " /DefValueIfNotInTree " + value + " /MinValue -" + Bound + " /MaxValue " + Bound + "]";
}

// A choice of a definition on the tree's UPID: items Values captioned by the name and
// value, each with Description and its value as description when one is given.
inline std::string Choice(const char* Name, int UPID, int Default, std::initializer_list<int> Values,
                          const char* Description = "") {
  std::string items;
  for (int v : Values)
    items += " [D /Value " + std::to_string(v) + " /Caption '" + Name + " " + std::to_string(v) + "'" +
             (*Description ? std::string(" /Description '") + Description + std::to_string(v) + "'" : std::string()) +
             " /OnSelect [A]]";
  return " [D /Name '" + std::string(Name) + "' /TreeUPID " + std::to_string(UPID) + " /Type 'ENUM' /DefValue " +
         std::to_string(Default) + " /ENumDef [A" + items + "]]";
}

class WizardWindowFixture : public WizardFixture {
 protected:
  void SetUp() override {
    WizardFixture::SetUp();
    TestApp();
    vt::SetShowMessageHandler([this](const std::u16string& Text) { Boxes.push_back(vt::WideToUtf8(Text)); });
  }
  void TearDown() override {
    vt::SetShowMessageHandler(nullptr);
    Dialog.reset();
    WizardFixture::TearDown();
  }

  // The window on a drive of the motor file (more drivesim Options) whose wizard file is
  // Definition, shown.
  void OpenWindow(const std::string& Definition, std::vector<std::string> Options = {}) {
    Sim = std::make_unique<drivesim::TDriveSim>(DriveOptions("motor", std::move(Options)));
    Dialog = std::make_unique<vt::TMotorWizardDialog>(*Manager);
    Manager->SetView(Dialog.get());
    WriteDefinition("Motors_7\\motor.adf", Definition, 33, 0, 5);
    ASSERT_TRUE(Init(Login(*Sim)));
    Dialog->show();
  }
  // Rule values of the page's choices, then the window shown anew.
  void Choose(std::initializer_list<std::pair<const char*, std::int64_t>> Choices) {
    for (const auto& [name, value] : Choices) {
      auto* par = dynamic_cast<vt::TWizParOf<std::int64_t>*>(Manager->GetWizParWithName(name));
      ASSERT_TRUE(par) << name;
      par->FRuleValue = par->FTreeValue = value;
    }
    Dialog->UpdateAll();
  }

  std::unique_ptr<drivesim::TDriveSim> Sim;
  std::unique_ptr<vt::TMotorWizardDialog> Dialog;
};
