// Dialogs keep room for their titles: a fixed-size grid dialog narrower than its title
// grows to it, also when the title changes; a box layout likewise.
#include "ui/forms/TitleRoom.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "RuntimeTestUtil.h"

using namespace vt;

namespace {

TEST(TitleRoom, AFixedSizeDialogGrowsToItsTitleAlsoWhenItChanges) {
  TestApp();
  QDialog dialog;
  auto* grid = new QGridLayout(&dialog);
  grid->addWidget(new QLabel("UPID"), 0, 0);
  grid->addWidget(new QLabel("x"), 0, 1);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  dialog.setWindowTitle("Search Parameter/Variable");
  KeepTitleRoom(&dialog);
  dialog.show();
  QApplication::processEvents();
  EXPECT_GE(dialog.width(), TitleBarWidth(&dialog));
  dialog.setWindowTitle("Search Parameter/Variable by Caption");
  QApplication::processEvents();
  EXPECT_GE(dialog.width(), TitleBarWidth(&dialog));
  EXPECT_GT(TitleBarWidth(&dialog), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()));

  QDialog box;
  new QVBoxLayout(&box);
  box.setWindowTitle("Select the data to be exported.");
  KeepTitleRoom(&box);
  box.resize(100, 100);
  box.show();
  QApplication::processEvents();
  EXPECT_GE(box.width(), TitleBarWidth(&box));
}

}  // namespace
