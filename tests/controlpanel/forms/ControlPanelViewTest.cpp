// The control panel view offscreen in the stand-in commander window, on a drive of
// drivesim: the live page with the drive's words and captions, the check boxes by write
// permission, forcing bit 0 by clicks until the drive is switched on, the words, states,
// warnings and error of the published fields with their help in the property inspector,
// the firmware stopped, and the panel sizing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QSvgRenderer>
#include <QTreeWidget>
#include <QTest>

#include <filesystem>
#include <tuple>

#include "ControlPanelViewFixture.h"
#include "ImageDifference.h"
#include "Launcher.h"
#include "Screenshots.h"
#include "ViewHostWindow.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "controlpanel/forms/MotionCmdPanel.h"
#include "devices/ModelTree.h"
#include "controlpanel/forms/IOPanels.h"
#include "devices/forms/MainImage.h"
#include "devices/forms/PropertyInspector.h"
#include "ui/ScaleResult.h"

using namespace vt;

namespace {

class ControlPanelViewTest : public ControlPanelViewFixture {};

// The SVG file drawn at Size on transparent.
QImage SvgPicture(const std::filesystem::path& File, QSize Size) {
  QSvgRenderer renderer(QString::fromStdString(File.string()));
  QImage picture(Size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  renderer.render(&painter);
  return picture;
}

TEST_F(ControlPanelViewTest, ShowsTheLiveDriveAndForcesBitZeroByClicks) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  EXPECT_EQ(Text("ConnectionStatusInfoLbl"), "Online");
  EXPECT_EQ(Text("FirmwareStatusInfoLbl"), "Running");
  EXPECT_FALSE(Shown("Label1"));
  EXPECT_EQ(Text("MotorStatusLbl"), "Switched Off");
  EXPECT_EQ(Text("ActOpMainStateValueLbl"), "02h");
  EXPECT_EQ(Form->StatusPanels[0]->text().toStdString(), "Control Panel");
  // Captions: index, the service's caption, the dotted leader.
  EXPECT_TRUE(Text("CtrlFlagCaption0Lbl").starts_with("0: " + Service->GetCtrlFlagCaption(0) + " . . ."));
  for (int i = 0; i < TControlPanelForm::Bits; ++i) {
    if (Service->GetCtrlFlagCaption(i) != "Reserved") continue;
    SCOPED_TRACE(i);
    EXPECT_FALSE(Shown(QString("CtrlFixCopyMaskUnChecked%1").arg(i)));
    EXPECT_FALSE(Shown(QString("CtrlFixCopyMaskChecked%1").arg(i)));
  }
  ASSERT_FALSE(Service->GetCtrlFixCopyMaskRamFlag(0));
  EXPECT_TRUE(Shown("CtrlFixCopyMaskUnChecked0"));
  EXPECT_FALSE(Shown("CtrlFixUnChecked0"));  // the force box only once the PC takes the bit

  Click("CtrlFixCopyMaskUnChecked0");
  ASSERT_TRUE(StepUntil([&] { return Shown("CtrlFixCopyMaskChecked0") && Shown("CtrlFixUnChecked0"); }));
  EXPECT_FALSE(Shown("CtrlFixCopyMaskUnChecked0"));
  EXPECT_EQ(Text("Ctrl0SourceLbl"), Service->GetCtrlSourceString(0));
  Click("CtrlFixUnChecked0");
  ASSERT_TRUE(StepUntil([&] { return Text("MotorStatusLbl") == "Switched On"; }));
  EXPECT_TRUE(Shown("CtrlFixChecked0"));
  EXPECT_EQ(Text("ActOpMainStateValueLbl"), "08h");
  EXPECT_EQ(Text("CtrlFlag0"), "1");
  EXPECT_EQ(Text("OpStateStringLbl"), "Operation Enabled");
  KeepScreenshot(Host.get(), "ControlPanelView");
}

TEST_F(ControlPanelViewTest, WithoutWritePermissionNoBoxShowsWhileTheValuesUpdate) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  ASSERT_FALSE(Service->GetHasWritePermission());
  for (int i = 0; i < TControlPanelForm::Bits; ++i)
    for (const char* box : {"CtrlFixCopyMaskChecked", "CtrlFixCopyMaskUnChecked", "CtrlFixChecked", "CtrlFixUnChecked"})
      EXPECT_FALSE(Shown(QString("%1%2").arg(box).arg(i))) << box << i;
  EXPECT_NE(Text("ActStatValueLbl"), "$xxxx");
  EXPECT_TRUE(Text("CtrlFlag0") == "0" || Text("CtrlFlag0") == "1");
}

// The published fields as the view shows them, each case one update of the live page.
TEST_F(ControlPanelViewTest, WordsStatesWarningsAndErrorOfOneUpdate) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  const std::string bit3 = Service->GetWarnFlagCaption(3);
  const std::string bit0 = Service->GetWarnFlagCaption(0);
  Service->FError.FErrCaption = "Position Lag Too Big";
  const struct {
    std::int32_t Ctrl, OPState, Warn;
    const char *CtrlText, *Main, *Sub, *Motor, *WarnError;
    bool ErrorIcon, WarnIcon;
  } cases[] = {
      {0x3F, 0x0801, 0, "003Fh", "08h", "01h", "Switched On", nullptr, false, false},
      {0, 0x0600, 0x0001, "0000h", "06h", "00h", "Switched On", bit0.c_str(), false, true},
      {0, 0x0500, 0x0028, "0000h", "05h", "00h", "Switched Off", nullptr, false, true},
      {0, 0x0400, 0x0028, "0000h", "04h", "00h", "Switched Off", "Position Lag Too Big", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CtrlText + std::string(" ") + c.Main);
    Service->FActCtrlWord = c.Ctrl;
    Service->FOPStateWord = c.OPState;
    Service->FWarnCodeValue = c.Warn;
    Form->UpdateView();
    EXPECT_EQ(Text("ActCtrlValueLbl"), c.CtrlText);
    EXPECT_EQ(Text("ActOpMainStateValueLbl"), c.Main);
    EXPECT_EQ(Text("ActOpSubStateValueLbl"), c.Sub);
    EXPECT_EQ(Text("MotorStatusLbl"), c.Motor);
    EXPECT_EQ(Shown("ErrorIco"), c.ErrorIcon);
    EXPECT_EQ(Shown("WarnIco"), c.WarnIcon);
    EXPECT_EQ(Shown("HelpIco"), c.ErrorIcon || c.WarnIcon);
    if (c.Warn == 0x28 && !c.ErrorIcon)
      EXPECT_EQ(Text("WarnErrorLbl"), bit3 + "\r(more warnings pending)");
    else if (c.WarnError)
      EXPECT_EQ(Text("WarnErrorLbl"), c.WarnError);
    else
      EXPECT_FALSE(Shown("WarnErrorLbl"));
  }
  EXPECT_EQ(Text("CtrlFlag5"), "0");
  // The two triangles are the main images 226 and 115.
  for (const auto& [name, index] : {std::pair{"ErrorIco", 226}, std::pair{"WarnIco", 115}}) {
    const QImage shown = Form->CPanel->findChild<QLabel*>(name)->pixmap().toImage();
    const QImage image = MainImage(index).toImage();
    ASSERT_FALSE(image.isNull()) << index;
    EXPECT_EQ(shown, image.scaled(shown.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)) << name;
  }

  // Help: the error shown in the property inspector, which the help icon makes visible.
  Click("HelpIco");
  EXPECT_EQ(PropertyInspector()->EditObject(), &Service->FError);
  EXPECT_TRUE(PropertyInspector()->isVisible());
  Service->FOPStateWord = 0x0500;
  Form->UpdateView();
  Click("WarnIco");
  EXPECT_EQ(PropertyInspector()->EditObject(), Service->GetFirstWarning());
}

TEST_F(ControlPanelViewTest, StoppedFirmwareShowsTheDisabledLook) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  sim.Set("running=0");
  ASSERT_TRUE(StepUntil([&] { return Text("Label1") == "Firmware Stopped!" && Shown("Label1"); }));
  EXPECT_EQ(Text("FirmwareStatusInfoLbl"), "Not Running");
  EXPECT_EQ(Text("ConnectionStatusInfoLbl"), "Online");
  EXPECT_EQ(Text("MotorStatusLbl"), "Switched Off");
  EXPECT_TRUE(Shown("MotorOffPic"));
  // The motor's pictures are the program's own drawings, not the style's media keys.
  for (const auto& [label, file, stock] : {std::tuple("MotorOnPic", "MotorOn.svg", QStyle::SP_MediaPlay),
                                           std::tuple("MotorOffPic", "MotorOff.svg", QStyle::SP_MediaStop)}) {
    const QImage shown = Form->CPanel->findChild<QLabel*>(label)->pixmap().toImage();
    const QImage drawn = SvgPicture(std::filesystem::path(VT_DATA_DIR) / "Images" / file, shown.size());
    EXPECT_LT(ImageDifference(shown, drawn), 2) << label;
    const QPixmap media = QApplication::style()->standardIcon(stock).pixmap(shown.size());
    EXPECT_GT(ImageDifference(shown, media.toImage()), 10) << label;
    KeepScreenshot(shown, std::string("ControlPanel_") + label);
  }
  EXPECT_EQ(Text("ActCtrlValueLbl"), "$xxxx");
  EXPECT_EQ(Text("ActOpSubStateValueLbl"), "$xx");
  EXPECT_EQ(Text("DemPosValueLbl"), "xxx");
  EXPECT_EQ(Text("StatFlag7"), "x");
  EXPECT_EQ(Text("Ctrl3SourceLbl"), Service->GetCtrlSourceString(3));
  EXPECT_TRUE(Shown("LineLeft0") && Shown("LineRight0"));
  KeepScreenshot(Host.get(), "ControlPanelViewStopped");
}

TEST_F(ControlPanelViewTest, SizeButtonsFoldAndUnfoldTheirColumn) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  Host->resize(1900, 900);
  QApplication::processEvents();
  ASSERT_EQ(Form->PanelLeft->width(), 433);
  QTest::mouseClick(Form->LeftPanelSizeBtn, Qt::LeftButton);
  EXPECT_EQ(Form->PanelLeft->width(), 232);  // the rows with their flags
  EXPECT_EQ(Form->LeftPanelSizeBtn->text(), ">>");
  EXPECT_EQ(Form->LeftPanelSizeBtn->toolTip(), "Show Control Word Flag Source Info");
  QTest::mouseClick(Form->LeftPanelSizeBtn, Qt::LeftButton);
  EXPECT_EQ(Form->PanelLeft->width(), 433);
  EXPECT_EQ(Form->LeftPanelSizeBtn->toolTip(), "Hide Control Word Flag Source Info");
  QTest::mouseClick(Form->MiddlePanelSizeBtn, Qt::LeftButton);
  EXPECT_EQ(Form->PanelMiddle->width(), 231);  // the status half
  EXPECT_EQ(Form->MiddlePanelSizeBtn->toolTip(), "Show Warn Word and Error Code");
}

// A page narrower than its three columns folds the control column's flag sources, so the
// monitoring column's values stay in sight (at 1280×800, and in the 1280×720 of a
// 1920×1080 monitor at scale 1.5), and unfolds it once there is room; after the user's
// own choice the column keeps it.
TEST_F(ControlPanelViewTest, ANarrowPageFoldsTheControlColumnSoTheValuesStayInSight) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  const auto valuesInSight = [&] {
    const QRect values = Form->PanelRight->geometry();
    return values.right() < Form->MainScrollBox->viewport()->width() && Form->ActPosValueLbl->isVisibleTo(Form->CPanel);
  };
  // The page's box as wide as a commander of that width leaves it beside its tree.
  const auto commanderWidth = [&](int Width, int Height) {
    Host->resize(Host->width() + Width - 235 - Form->MainScrollBox->viewport()->width(), Height - 130);
    QApplication::processEvents();
  };
  for (const int height : {800, 720}) {
    commanderWidth(1280, height);
    EXPECT_EQ(Form->PanelLeft->width(), 232);
    EXPECT_EQ(Form->LeftPanelSizeBtn->text(), ">>");
    EXPECT_TRUE(valuesInSight()) << height;
    // The variable panel at its narrowest keeps its buttons whole.
    const QWidget* vars = Form->IOPanels->Panel15;
    EXPECT_LE(Form->IOPanels->DeletAddVars->geometry().right(), vars->width()) << height;
  }
  commanderWidth(1600, 1000);
  EXPECT_EQ(Form->PanelLeft->width(), 433);
  EXPECT_TRUE(valuesInSight());
  QTest::mouseClick(Form->LeftPanelSizeBtn, Qt::LeftButton);
  commanderWidth(1900, 1000);
  EXPECT_EQ(Form->PanelLeft->width(), 232);
}

// The commander's scale factor sizes the page as designed: every place and size times the
// factor, rounded up, and the fonts with it.
TEST_F(ControlPanelViewTest, PageGeometryAndFontsFollowTheScale) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  const double designPoints = Form->CPanel->font().pointSizeF();
  TMotionCmdPanel* panel = Form->MotionCmdPanel;
  Host->resize(2400, 1600);  // room for the columns unfolded at both scales
  const auto control = [&](const char* Name) {
    auto* widget = Form->CPanel->findChild<QWidget*>(Name);
    EXPECT_NE(widget, nullptr) << Name;
    return widget ? widget->geometry() : QRect();
  };
  for (const double s : {1.0, 1.5}) {
    SCOPED_TRACE(s);
    Form->MainScrollBox->ResizeDashGraphs(s);
    const auto up = [s](int Pixels) { return ScaleUp(Pixels, s); };
    const auto scaled = [&](int X, int Y, int W, int H) { return QRect(up(X), up(Y), up(W), up(H)); };
    EXPECT_EQ(control("PanelLeft"), scaled(0, 0, 433, 408));
    EXPECT_EQ(control("PanelMiddle"), scaled(433, 0, 461, 408));
    EXPECT_EQ(control("PanelRight").width(), up(308));
    EXPECT_EQ(control("PanelRight").x(), up(433) + up(461));
    EXPECT_GE(control("Panel15").width(), up(244));  // its two buttons whole
    // Control word row 3: 11 + 17 * 3 below the title bar, its boxes and labels inside.
    EXPECT_EQ(control("PanelCtrl3"), scaled(0, 25 + 11 + 51, 232, 16));
    EXPECT_EQ(control("CtrlFixCopyMaskUnChecked3"), scaled(14, 2, 12, 12));
    EXPECT_EQ(control("CtrlFixUnChecked3"), scaled(34, 2, 12, 12));
    EXPECT_EQ(control("CtrlFlagCaption3Lbl"), scaled(54, 0, 158, 16));
    EXPECT_EQ(control("CtrlFlag3").x(), up(215));
    EXPECT_EQ(control("Ctrl3SourceLbl").x(), up(232));
    EXPECT_EQ(control("StatFlag3").x(), up(191));
    EXPECT_EQ(control("WarnFlagCaption3Lbl").x(), up(231));
    EXPECT_EQ(control("WarnErrorLbl").size(), QSize(up(190), up(41)));
    EXPECT_EQ(control("MotorOnPic").size(), QSize(up(108), up(78)));
    // The motion command panel's boxes, list columns and buttons.
    EXPECT_EQ(panel->CategoryCombo->geometry(), scaled(164, 70, 504, 24));
    EXPECT_EQ(panel->CmdListView->geometry(), scaled(39, 180, 643, 161));
    EXPECT_EQ(panel->CmdListView->columnWidth(2), up(185));
    EXPECT_EQ(panel->SendCmdBtn->geometry(), scaled(535, 355, 139, 32));
    EXPECT_EQ(panel->IncPosBtn[3]->geometry().topLeft(), QPoint(up(485), up(5)));
    // The bottom band below the top one; the motion command panel after the panels shown.
    const QWidget* io = Form->IOPanels->IOForcePnl;
    EXPECT_EQ(Form->PanelMainBottom->y(), up(408));
    EXPECT_EQ(Form->PanelMCIntf->x(),
              (io->isHidden() ? 0 : io->width()) +
                  (Form->IOPanels->SafetyPnl->isHidden() ? 0 : Form->IOPanels->SafetyPnl->width()));
    // Fonts: the page's and the bold flags' alike.
    EXPECT_DOUBLE_EQ(Form->CPanel->font().pointSizeF(), designPoints * s);
    EXPECT_DOUBLE_EQ(Form->CtrlFlag[3]->font().pointSizeF(), designPoints * s);
    EXPECT_TRUE(Form->CtrlFlag[3]->font().bold());
    EXPECT_DOUBLE_EQ(panel->SendCmdBtn->font().pointSizeF(), designPoints * s);
    // Coloured controls too: their colours must not pin their fonts.
    EXPECT_DOUBLE_EQ(Form->Label1->font().pointSizeF(), designPoints * s);
    EXPECT_DOUBLE_EQ(panel->ScaledValEdt->font().pointSizeF(), designPoints * s);
    KeepScreenshot(Host.get(), s == 1.0 ? "ControlPanelScale100" : "ControlPanelScale150");
  }
}

// The scroll ranges come from the columns: the top columns' widths (the variable list at
// least 244, its two buttons' room) or the bottom band's panels, whichever is wider, and the top band, the bottom
// titles and the safety panel plus 60 high; a box larger than that shows the page whole.
TEST_F(ControlPanelViewTest, ScrollRangesFollowTheColumnsAndTheBox) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  QScrollArea* box = Form->MainScrollBox;
  const auto expectRanges = [&] {
    const int top = Form->PanelLeft->width() + Form->PanelMiddle->width() + Form->PanelRight->width() + 244;
    const QWidget *io = Form->IOPanels->IOForcePnl, *safety = Form->IOPanels->SafetyPnl;
    const int bottom = (io->isHidden() ? 0 : io->width()) + (safety->isHidden() ? 0 : safety->width()) + 720;
    const int width = std::max({top, bottom, box->viewport()->width()});
    const int height = std::max(408 + Form->PanelBottomTitle->height() + Form->IOPanels->SafetyPnl->height() + 60,
                                box->viewport()->height());
    EXPECT_EQ(Form->CPanel->size(), QSize(width, height));
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), width - box->viewport()->width());
    EXPECT_EQ(box->verticalScrollBar()->maximum(), height - box->viewport()->height());
  };
  Host->resize(900, 500);
  QApplication::processEvents();
  expectRanges();
  EXPECT_GT(box->horizontalScrollBar()->maximum(), 0);
  // The column folded for the narrow box widens the range once unfolded.
  const int before = Form->CPanel->width();
  QTest::mouseClick(Form->LeftPanelSizeBtn, Qt::LeftButton);
  expectRanges();
  EXPECT_GT(Form->CPanel->width(), before);
  EXPECT_EQ(Form->IOPanels->IOForcePnl->width(), Form->PanelLeft->width());
  // Larger than the page: no scrolling, the variable list takes the rest of the width.
  Host->resize(2400, 1600);
  QApplication::processEvents();
  expectRanges();
  EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
  const QWidget* vars = Form->IOPanels->Panel15;
  EXPECT_EQ(vars->geometry().right() + 1, Form->CPanel->width());
}

// The live page updates on every pass of the cyclic read: passes that change nothing the
// page shows touch neither the command box's hint nor the variable list's columns, each
// of which would make the window lay out or repaint again.
TEST_F(ControlPanelViewTest, PassesThatChangeNothingLeaveHintsAndColumnsAlone) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  struct THints : QObject {
    int Count = 0;
    bool eventFilter(QObject*, QEvent* Event) override {
      Count += Event->type() == QEvent::ToolTipChange;
      return false;
    }
  } hints;
  Form->MotionCmdPanel->CmdCombo->installEventFilter(&hints);
  Form->MotionCmdPanel->CategoryCombo->installEventFilter(&hints);
  int resized = 0;
  QObject::connect(Form->IOPanels->AddVarListView->header(), &QHeaderView::sectionResized, [&] { ++resized; });
  const std::int64_t passes = Service->PassCount();
  ASSERT_TRUE(StepUntil([&] { return Service->PassCount() >= passes + 3; }));
  QApplication::processEvents();
  EXPECT_EQ(hints.Count, 0);
  EXPECT_EQ(resized, 0);
}

// The safety bit's row is black while the bit is set and red while it is clear; the view
// sets the colour only when it changes, and each change of the bit still shows.
TEST_F(ControlPanelViewTest, TheSafetyRowsColourFollowsEveryChangeOfItsBit) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  constexpr int bit = 1;
  Service->FSafetyCaption = AnsiToWide(Service->GetCtrlFlagCaption(bit));
  ASSERT_FALSE(Service->FSafetyCaption.empty());
  const auto colour = [&](int Row) { return Form->CtrlFlag[Row]->palette().color(QPalette::WindowText); };
  const QColor plain = colour(bit + 1);
  for (const bool set : {true, false, false, true, false, true, true, false}) {
    SCOPED_TRACE(set);
    Service->FActCtrlWord = set ? 1 << bit : 1 << (bit + 1);
    Form->UpdateView();
    const QColor expected = set ? QColor(Qt::black) : QColor(Qt::red);
    EXPECT_EQ(colour(bit), expected);
    EXPECT_EQ(Form->CtrlFlagCaption[bit]->palette().color(QPalette::WindowText), expected);
    EXPECT_EQ(Text("CtrlFlag1"), set ? "1" : "0");
    EXPECT_EQ(colour(bit + 1), plain);  // a row of another caption keeps its colour
  }
}

// An update places the columns again only when something they follow moved: a column
// narrowed between two updates still moves the columns right of it.
TEST_F(ControlPanelViewTest, AnUpdateAfterAColumnChangedPlacesTheColumnsAgain) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  Form->UpdateView();
  ASSERT_EQ(Form->PanelMiddle->x(), Form->PanelLeft->width());
  for (const int narrower : {40, 0, 25}) {
    SCOPED_TRACE(narrower);
    Form->PanelMiddle->resize(Form->PanelMiddle->width() - narrower, Form->PanelMiddle->height());
    Form->UpdateView();
    EXPECT_EQ(Form->PanelRight->x(), Form->PanelLeft->width() + Form->PanelMiddle->width());
    EXPECT_EQ(Form->IOPanels->Panel15->x(), Form->PanelRight->geometry().right() + 1);
    EXPECT_EQ(Form->IOPanels->SafetyPnl->width(), Form->PanelMiddle->width());
  }
}

// A log-out frees the drive's services while their page is still shown; the tree update
// hides the page afterwards, which must not reach the freed service (the sanitizer run).
TEST_F(ControlPanelViewTest, HidingAfterTheServicesWereFreedLeavesThemAlone) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  Device->FreeServices();
  // The user's focus and clicks before the page hides leave the freed service alone.
  TMotionCmdPanel* panel = Form->MotionCmdPanel;
  QFocusEvent focus(QEvent::FocusIn);
  QApplication::sendEvent(panel->CmdCombo, &focus);
  QTest::mouseClick(panel->SendCmdBtn, Qt::LeftButton);
  QTest::mouseClick(panel->ReadCmdBtn, Qt::LeftButton);
  Host->CurrentView->HideView();
  EXPECT_FALSE(Form->CPanel->isVisible());
}

}  // namespace
