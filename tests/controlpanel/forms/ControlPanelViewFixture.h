// The control panel view offscreen in the stand-in commander window, on a drive of
// drivesim logged in over UDP: the fixture of the view's tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ControlPanelFixture.h"
#include "Launcher.h"
#include "ViewHostWindow.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "devices/ModelTree.h"
#include "devices/forms/PropertyInspector.h"
#include "ui/ImageList.h"
#include "variables/forms/UPIDBrowserForm.h"

using namespace vt;

class ControlPanelViewFixture : public ControlPanelFixture {
 protected:
  void SetUp() override {
    TestApp();
    ControlPanelFixture::SetUp();
    // The pictures the page takes from the program's data folder.
    for (const char* name : {"MotorOn.svg", "MotorOff.svg"}) {
      std::ifstream in(std::filesystem::path(VT_DATA_DIR) / "Images" / name, std::ios::binary);
      WriteFile(std::string("Images\\") + name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    InstallControlPanelView();
    // The row images the program loads at its start.
    LoadNumberedImages(*DeviceManager()->ModelManager().ImageList(), std::filesystem::path(VT_DATA_DIR) / "Images", 16);
    CreatePropertyInspector();
  }
  void TearDown() override {
    Host.reset();
    FreeUPIDBrowserForm();
    FreePropertyInspector();
    ControlPanelFixture::TearDown();
    RemoveControlPanelView();
  }

  // The view of the drive's control panel, shown and fed until its values are live.
  TControlPanelForm* Open(drivesim::TDriveSim& Sim, const WideString& User, const WideString& Password = u"") {
    Device = LoginDevice(Udp4Link(Sim), User, Password);
    Service = Device->Sibling<TControlPanelService>("ControlPanelService");
    if (!Service) return nullptr;
    AddToProjectTree(*Device);
    Host = std::make_unique<TViewHostWindow>(&DeviceManager()->ModelManager());
    Host->resize(1350, 720);
    Host->show();
    QApplication::processEvents();
    Steps(6);
    Host->Select("Project:\\\\" + Device->GetDevicePath() + "\\Control Panel");
    for (const auto& form : Host->FormList)
      if (auto* f = dynamic_cast<TControlPanelForm*>(form.get()); f && f->AppView == Host->CurrentView) Form = f;
    if (Form) {
      EXPECT_TRUE(StepUntil([&] { return Text("ActCtrlValueLbl") != "$xxxx"; }));
    }
    return Form;
  }
  std::string Text(const char* Name) const {
    auto* label = Form->CPanel->findChild<QLabel*>(Name);
    EXPECT_NE(label, nullptr) << Name;
    return label ? label->text().toStdString() : "";
  }
  bool Shown(const QString& Name) const {
    auto* widget = Form->CPanel->findChild<QWidget*>(Name);
    EXPECT_NE(widget, nullptr) << Name.toStdString();
    return widget && widget->isVisibleTo(Form->CPanel);
  }
  void Click(const QString& Name) {
    auto* widget = Form->CPanel->findChild<QWidget*>(Name);
    ASSERT_NE(widget, nullptr) << Name.toStdString();
    QTest::mouseClick(widget, Qt::LeftButton);
  }

  std::unique_ptr<TViewHostWindow> Host;
  TDevice* Device = nullptr;
  TControlPanelService* Service = nullptr;
  TControlPanelForm* Form = nullptr;
};
