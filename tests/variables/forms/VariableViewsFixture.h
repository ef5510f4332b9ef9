// The variable views' fixture: a device in memory with its variables, shown in the stand-in
// commander window (offscreen) through the section list's and the variable list's views.
#pragma once

#include <QTreeWidget>

#include <string>
#include <utility>
#include <vector>

#include "VariableServiceFixture.h"
#include "ViewHostWindow.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/forms/VarAppView.h"
#include "variables/forms/VarDirView.h"

namespace vt::test {

class VariableViews : public VariableServiceTest {
 protected:
  void SetUp() override {
    TestApp();
    VariableServiceTest::SetUp();
    VariableManager()->FDirModelView = &DirFactory;
    VariableManager()->FVarModelView = &ListFactory;
    SetShowMessageHandler([this](const std::u16string& Text) { Shown.push_back(WideToUtf8(Text)); });
    Modes = {ApplicationState().UPIDDispMode, ApplicationState().RawDataDispMode};
  }
  void TearDown() override {
    Host.reset();
    SetShowMessageHandler(nullptr);
    ApplicationState().UPIDDispMode = Modes.first;
    ApplicationState().RawDataDispMode = Modes.second;
    VariableServiceTest::TearDown();
  }

  // The device's variables as Build makes them, shown in the host for User.
  void Open(const std::vector<std::string>& Records, const char16_t* User) {
    SetUser(User);
    Build(Records);
    Variables->Model()->SetVisible(true);
    // The fixture made the service before the factories were set.
    Variables->Model()->View = &DirFactory;
    TModelManager& model = DeviceManager()->ModelManager();
    if (!Device->Model()->Parent()) {
      TModelUpdate bracket(&model);
      Device->Model()->SetCaption("Drive");
      model.Root()->AddChild(Device->Model());
    }
    Host = std::make_unique<TViewHostWindow>(&model);
    Host->resize(900, 400);
    Host->show();
  }
  // The form of the view now shown.
  template <class TForm>
  TForm* Shows(const AnsiString& Path) {
    // The tree follows the model once the model's task has run.
    EXPECT_TRUE(StepUntil([] { return !DeviceManager()->ModelManager().Modifying(); }));
    Host->Select("Project:\\\\Drive\\Variables" + Path);
    for (const auto& form : Host->FormList)
      if (auto* f = dynamic_cast<TForm*>(form.get()); f && f->AppView == Host->CurrentView) return f;
    return nullptr;
  }
  static std::vector<std::string> Column(const QTreeWidget* List, int Column) {
    std::vector<std::string> texts;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
      texts.push_back(List->topLevelItem(i)->text(Column).toStdString());
    return texts;
  }

  static std::vector<std::string> SectionRecords() {
    return {Variable("UInt16", 300, "Mine"),  // into "User Defined"
            Section(70000, 1, "Motion"), Section(70001, 1, "Service", 0x04), Section(70002, 1, "Factory", 0x10),
            Section(70003, 1, "Gone")};
  }

  TVarDirViewFactory DirFactory;
  TVarAppViewFactory ListFactory;
  std::unique_ptr<TViewHostWindow> Host;
  std::vector<std::string> Shown;
  std::pair<AnsiString, AnsiString> Modes;
};

}  // namespace vt::test
