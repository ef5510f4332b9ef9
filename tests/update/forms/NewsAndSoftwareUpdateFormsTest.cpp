// The news window's tiles in English and German with and without pictures, and the
// software-update offer and progress windows with the settings they change.
#include "update/forms/NewsForm.h"
#include "update/forms/SoftwareUpdateForms.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "PackageServer.h"
#include "RuntimeTestUtil.h"
#include "Screenshots.h"
#include "platform/PathResolver.h"
#include "runtime/settings/Translations.h"
#include "update/UpdateHost.h"

using namespace vt;
using namespace vt::test;

namespace {

// Fixture for windows that take their settings from the one global UpdateHost. Each test starts
// from a default host pointed at this fixture's temporary folder and AutoCheck, so what a window
// stores can be read straight from the members.
class NewsAndOfferWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // Starts from defaults, so that a flag such as DownloadAbortRequest left set by an earlier
    // test cannot satisfy a check here.
    UpdateHost() = TUpdateHost{};
    UpdateHost().UserTempFolder = PathToWide(Folder.Path()) + u"/Temp/";
    // The host holds a pointer, not a copy: a click on the offer's check box shows up in AutoCheck
    // itself.
    UpdateHost().AutoCheckForSoftwareUpdates = &AutoCheck;
    // QImage::save creates no folders and only returns false on failure, so Temp has to exist
    // before a test puts a picture there.
    fs::create_directories(Folder.Path() / "Temp");
  }
  void TearDown() override {
    // Drops the pointer to AutoCheck before the fixture is destroyed; the global host outlives it.
    UpdateHost() = TUpdateHost{};
    // Cleared here and not in the test, so that a failed ASSERT cannot leave later tests in
    // German.
    OnGetInfoSysLang = nullptr;
  }

  TempFolder Folder;
  std::int32_t AutoCheck = 1;
};

TEST_F(NewsAndOfferWindows, TilesShowEachItemInTheInformationLanguage) {
  QImage picture(400, 100, QImage::Format_RGB32);
  picture.fill(QColor(0x2F, 0xC5, 0xB5));
  // Saved under the last part of the first item's #Image address. A host under .invalid never
  // resolves, so the tile's picture can only come from this file.
  picture.save(QString::fromStdString((Folder.Path() / "Temp/launch.png").string()));
  // The literal is split after \xBC because a hex escape takes every hex digit that follows: the
  // "be" of the word would be read as part of it.
  WriteFile(
      Folder.Path() / "news.txt",
      "\xEF\xBB\xBF#LastNews:12\r\n#AllNewsLinkEn:https://news.invalid/en\r\n#AllNewsLinkDe:https://news.invalid/de\r\n"
      "#TitleEn:New linear motor\r\n#TitleDe:Neuer Linearmotor\r\n#Day:5\r\n#Month:3\r\n#Year:2024\r\n"
      "#ShortDescriptionEn:Longer strokes.\r\n#ShortDescriptionDe:L\xC3\xA4ngere H\xC3\xBC"
      "be.\r\n"
      "#LinkEn:https://news.invalid/en/1\r\n#LinkDe:https://news.invalid/de/1\r\n#Image:https://news.invalid/img/"
      "launch.png\r\n"
      "#TitleEn:Fair\r\n#TitleDe:Messe\r\n#Day:1\r\n#Month:2\r\n#Year:2024\r\n#ShortDescriptionEn:Meet us.\r\n"
      "#ShortDescriptionDe:Treffen Sie "
      "uns.\r\n#LinkEn:https://news.invalid/en/2\r\n#LinkDe:https://news.invalid/de/2\r\n"
      "#Image:https://news.invalid/img/missing.png\r\n");
  TNewsFormV2 news;
  EXPECT_EQ(news.CreateNewsList((Folder.Path() / "news.txt").string()), "");
  EXPECT_EQ(news.FLastNewInt, 12);
  ASSERT_EQ(news.GetNumberOfNews(), 2);
  EXPECT_EQ(news.GetNewsAtIndex(1).FImageName, "missing.png");
  ASSERT_EQ(news.FSmallViewerList.size(), 2u);
  news.show();
  // Kept across the hide and show below: the second showing has to relabel this same tile.
  TNewsContainer* first = news.FSmallViewerList[0];
  EXPECT_EQ(first->TitleLbl->text(), "New linear motor");
  // Day, month and year with the user's separator.
  EXPECT_TRUE(QRegularExpression("^Date: 05\\D03\\D2024$").match(first->DateLbl->text()).hasMatch())
      << first->DateLbl->text().toStdString();
  EXPECT_EQ(first->DescriptionRichEdt->toPlainText(), "Longer strokes.");
  EXPECT_EQ(first->LinkLbl->text(), "<a href=\"https://news.invalid/en/1\">Read more</a>");
  EXPECT_FALSE(first->Picture.isNull());
  // The 400 by 100 picture keeps its 4:1 shape: a tile 300 wide expects a height of 75, give or
  // take 5 for layout.
  EXPECT_NEAR(first->NewsImage->height(), first->width() / 4, 5);
  EXPECT_FALSE(fs::exists(Folder.Path() / "Temp/launch.png"));  // shown once, then gone
  // A picture that is not there leaves its tile without one.
  EXPECT_TRUE(news.FSmallViewerList[1]->Picture.isNull());
  EXPECT_EQ(news.MoreNewsBtn->text(), "More News");
  KeepScreenshot(&news, "News");
  news.hide();

  // Switched while the window is hidden; the texts follow at the next show.
  OnGetInfoSysLang = [] { return WideString(u"deutsch"); };
  news.show();
  EXPECT_EQ(first->TitleLbl->text(), "Neuer Linearmotor");
  EXPECT_TRUE(first->DateLbl->text().startsWith("Datum: "));
  EXPECT_EQ(first->DescriptionRichEdt->toPlainText(), QString::fromUtf8("L\xC3\xA4ngere H\xC3\xBC" "be."));
  EXPECT_EQ(first->LinkLbl->text(), "<a href=\"https://news.invalid/de/1\">Mehr dazu</a>");
  EXPECT_EQ(news.MoreNewsBtn->text(), "Weitere Neuigkeiten");
  // Without pages of its own the pictures offer nothing.
  EXPECT_FALSE(news.NetworkBtn->isEnabled());
  // A missing file leaves no news.
  EXPECT_EQ(news.CreateNewsList((Folder.Path() / "none.txt").string()), "");
  // The empty return value is the same as after a good load, so only the counts tell that the two
  // earlier items are gone.
  EXPECT_EQ(news.GetNumberOfNews(), 0);
  EXPECT_TRUE(news.FSmallViewerList.empty());
}

TEST_F(NewsAndOfferWindows, OfferStoresTheStartUpCheckAtOnce) {
  TSoftwareUploadForm offer;
  offer.Label1->setText("Vorlix-Talk 7.3  is available");
  offer.Memo1->setPlainText("Faster start\nNews window");
  offer.show();
  EXPECT_TRUE(offer.CheckBox1->isChecked());
  EXPECT_EQ(offer.Button2->text(), "No,  thanks");
  KeepScreenshot(&offer, "SoftwareUpdate");
  offer.CheckBox1->click();
  EXPECT_EQ(AutoCheck, 0);  // before the window closes
  offer.Button2->click();
  EXPECT_EQ(offer.result(), 2);
  EXPECT_EQ(AutoCheck, 0);
  // Showing the same window again reads the setting anew: the stored 0 gives an unticked box, and
  // the next click brings it back to 1.
  offer.show();
  EXPECT_FALSE(offer.CheckBox1->isChecked());
  offer.CheckBox1->click();
  offer.Button3->click();
  EXPECT_EQ(offer.result(), 6);
  EXPECT_EQ(AutoCheck, 1);
}

TEST_F(NewsAndOfferWindows, ClosingTheProgressWindowCancelsLikeItsButton) {
  TSWUploadProgressForm progress;
  progress.show();
  progress.ProgressBar1->setValue(40);
  KeepScreenshot(&progress, "DownloadProgress");
  progress.Button1->click();
  EXPECT_TRUE(UpdateHost().DownloadAbortRequest);
  // Reset by hand, so that the check after close() proves that closing sets the flag itself.
  UpdateHost().DownloadAbortRequest = false;
  progress.close();
  EXPECT_TRUE(UpdateHost().DownloadAbortRequest);
  EXPECT_FALSE(progress.isVisible());
}

}  // namespace
