// Columns kept fitting their texts: rows that come or change widen a narrower column (and
// one narrower than its header, or a stretched last one squeezed by the others) at the
// next turn of the event loop; wider columns and columns hidden at width 0 stay as they are.
#include "ui/forms/ColumnsFitTexts.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "RuntimeTestUtil.h"

using namespace vt;

namespace {

TEST(ColumnsFitTexts, RowsThatComeOrChangeWidenOnlyNarrowerShownColumns) {
  TestApp();
  QTreeWidget list;
  list.setHeaderLabels({"Event Time", "Code", "Details", "A header wider than its texts"});
  list.header()->setStretchLastSection(false);
  const int widths[] = {60, 300, 0, 20};
  for (int i = 0; i < 4; ++i) list.setColumnWidth(i, widths[i]);
  list.resize(400, 200);
  list.show();
  KeepColumnsFittingTexts(&list);
  auto* row = new QTreeWidgetItem(&list, {"000002:03:10.000 (6 Dec 2025 06:53:20)", "00A8h", "Hidden details", "x"});
  QApplication::processEvents();
  const int timeWidth = list.fontMetrics().horizontalAdvance(row->text(0));
  EXPECT_GT(list.columnWidth(0), timeWidth);
  EXPECT_EQ(list.columnWidth(1), 300);
  EXPECT_EQ(list.columnWidth(2), 0);
  EXPECT_GE(list.columnWidth(3), list.header()->sectionSizeHint(3));

  row->setText(0, "000123:03:10.000 (16 December 2025 06:53:20)");
  QApplication::processEvents();
  EXPECT_GT(list.columnWidth(0), list.fontMetrics().horizontalAdvance(row->text(0)));
  const int wide = list.columnWidth(0);
  row->setText(0, "1");
  QApplication::processEvents();
  EXPECT_EQ(list.columnWidth(0), wide);  // never narrowed under the user's eyes
}

// Changed cells measure their own columns only: a column narrowed by hand stays so while
// the values beside it change.
TEST(ColumnsFitTexts, ChangedCellsWidenOnlyTheirColumns) {
  TestApp();
  QTreeWidget list;
  list.setHeaderLabels({"Name", "Value"});
  list.header()->setStretchLastSection(false);
  list.resize(400, 200);
  list.show();
  KeepColumnsFittingTexts(&list);
  auto* row = new QTreeWidgetItem(&list, {"A rather long parameter name", "1"});
  QApplication::processEvents();
  list.setColumnWidth(0, 30);
  row->setText(1, "A value far wider than the one before");
  QApplication::processEvents();
  EXPECT_EQ(list.columnWidth(0), 30);
  EXPECT_GT(list.columnWidth(1), list.fontMetrics().horizontalAdvance(row->text(1)));
}

TEST(ColumnsFitTexts, AStretchedLastColumnSqueezedByTheOthersTakesItsRoom) {
  TestApp();
  QTreeWidget list;
  list.setHeaderLabels({"Name", "Sequenced Entry"});
  list.setColumnWidth(0, 380);
  list.resize(400, 200);
  KeepColumnsFittingTexts(&list);
  QApplication::processEvents();
  list.show();
  QApplication::processEvents();
  auto* row = new QTreeWidgetItem(&list, {"Sample Out", "21 (Sample Back)"});
  QApplication::processEvents();
  EXPECT_GT(list.columnWidth(1), list.fontMetrics().horizontalAdvance(row->text(1)));
}

TEST(ColumnsFitTexts, AStretchedLastColumnSqueezedLaterTakesItsRoomThen) {
  TestApp();
  QTreeWidget list;
  list.setHeaderLabels({"Name", "Sequenced Entry"});
  list.setColumnWidth(0, 100);
  list.resize(400, 200);
  list.show();
  KeepColumnsFittingTexts(&list);
  auto* row = new QTreeWidgetItem(&list, {"Sample Out", "21 (Sample Back)"});
  QApplication::processEvents();
  ASSERT_TRUE(list.header()->stretchLastSection());  // room enough so far
  list.setColumnWidth(0, 370);
  QApplication::processEvents();
  EXPECT_GT(list.columnWidth(1), list.fontMetrics().horizontalAdvance(row->text(1)));
}

}  // namespace
