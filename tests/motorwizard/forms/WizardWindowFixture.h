// The wizard window offscreen on a drive: the test application, the message boxes the
// pages show kept beside the dialogs' texts, and the window gone before the drive.
#pragma once

#include <memory>
#include <initializer_list>
#include <string>

#include "RuntimeTestUtil.h"
#include "WizardFixture.h"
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

  std::unique_ptr<vt::TMotorWizardDialog> Dialog;
};
