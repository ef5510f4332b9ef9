// The program's parameter dialogs: one window of each kind, made when it is first asked
// for, kept for the next use and gone with its owner.
#include "parameters/forms/ParameterDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <memory>

#include "RuntimeTestUtil.h"
#include "parameters/forms/DefaultParametersForm.h"
#include "parameters/forms/DefaultsWaitForm.h"
#include "parameters/forms/ParameterWizardForm.h"
#include "parameters/forms/SelectListDialog.h"

using namespace vt;

namespace {

int TopLevelWindows() { return static_cast<int>(QApplication::topLevelWidgets().size()); }

TEST(ParameterDialogs, EachWindowIsMadeOnItsFirstUseAndGoesWithItsOwner) {
  TestApp();
  const int before = TopLevelWindows();
  auto owner = std::make_unique<QObject>();
  InstallParameterDialogs(owner.get());
  EXPECT_EQ(TopLevelWindows(), before);

  const QPointer<TParDefBlockerForm> wait = ParDefBlockerForm();
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(ParDefBlockerForm(), wait.data());
  EXPECT_EQ(TopLevelWindows(), before + 1);
  const QPointer<TDefParsForm> defaults = DefParsForm();
  const QPointer<TSelectListDlg> select = SelectListDlg();
  const QPointer<TParWizardForm> wizard = ParWizardForm();
  EXPECT_TRUE(defaults && select && wizard);

  owner.reset();
  EXPECT_TRUE(!wait && !defaults && !select && !wizard);
  EXPECT_EQ(ParDefBlockerForm(), nullptr);
  EXPECT_EQ(TopLevelWindows(), before);
}

}  // namespace
