// The wizard window offscreen on a drive: the test application, the message boxes the
// pages show kept beside the dialogs' texts, and the window gone before the drive.
#pragma once

#include <memory>
#include <string>

#include "RuntimeTestUtil.h"
#include "WizardFixture.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "platform/Dialogs.h"
#include "platform/TextConversion.h"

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
