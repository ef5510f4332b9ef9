// The news window; see NewsForm.h.
#include "update/forms/NewsForm.h"

#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "platform/OpenDocument.h"
#include "platform/PathResolver.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"
#include "update/UpdateHost.h"
#include "update/forms/UpdateDialogs.h"

namespace vt {

namespace {

// CreateNewsList comes first: it reads the news file into FNewsList and makes one blank tile per
// item, so that FNewsList and FSmallViewerList share their indices. showEvent then fills the tiles
// in the current language and takes the pictures from the user's temp folder. FitHeights comes
// last, since the height of the tiles and of the window follows from texts, pictures and width; a
// resize runs it again. The links and page addresses are looked up at the click, so the buttons
// can be wired before anything is read.
constexpr int ClientWidth = 596, ClientHeight = 809;

// The 32 x 32 picture of a social page: a rounded square with its sign.
QIcon SocialIcon(const QColor& Colour, const QString& Sign) {
  QPixmap pixmap(32, 32);
  // A new QPixmap has undefined pixels, so it is cleared first; the corners outside the rounded
  // square stay transparent.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Colour);
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  // Text is drawn with the pen, which was switched off above to give the square no outline.
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(15);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, Sign);
  return QIcon(pixmap);
}

// The order is day, month, year in every locale; only the separator follows the user. With the
// short format "dd.MM.yyyy" the first character that is no letter is the point, so day 5, month 3,
// year 2024 gives "05.03.2024".
QString DateText(const TNewsItem& Item) {
  // The user's date separator between day, month and year.
  const QString format = QLocale().dateFormat(QLocale::ShortFormat);
  // Stays in use when the format consists of letters only.
  QChar separator = '/';
  for (QChar c : format)
    if (!c.isLetter()) {
      separator = c;
      break;
    }
  // Pads with zeros on the left up to Width; a longer number keeps all its digits.
  const auto number = [](int Value, int Width) { return QString::number(Value).rightJustified(Width, '0'); };
  return number(Item.FDay, 2) + separator + number(Item.FMonth, 2) + separator + number(Item.FYear, 4);
}

}  // namespace

TNewsContainer::TNewsContainer(QWidget* Parent) : QWidget(Parent) {
  auto* layout = new QVBoxLayout(this);
  // The left and right margins of 8 are the 16 pixels that UpdateImageHeight takes off the tile's
  // width; change both together.
  layout->setContentsMargins(8, 4, 8, 0);
  layout->setSpacing(2);
  NewsImage = Named(new QLabel(this), "NewsImage");
  // The label stretches its picture to its own size, so the proportions hold only as long as
  // UpdateImageHeight sets the height.
  NewsImage->setScaledContents(true);
  TitleLbl = Named(new QLabel(this), "TitleLbl");
  QFont bold = TitleLbl->font();
  bold.setBold(true);
  TitleLbl->setFont(bold);
  TitleLbl->setWordWrap(true);
  DateLbl = Named(new QLabel(this), "DateLbl");
  DescriptionRichEdt = Named(new QTextEdit(this), "DescriptionRichEdt");
  DescriptionRichEdt->setReadOnly(true);
  DescriptionRichEdt->setFrameShape(QFrame::NoFrame);
  DescriptionRichEdt->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  DescriptionRichEdt->setFocusPolicy(Qt::NoFocus);
  LinkLbl = Named(new QLabel("<a href=\"#\">Read more</a>", this), "LinkLbl");
  LinkLbl->setTextFormat(Qt::RichText);
  // The label does not open links itself; it hands over the address that showEvent has put into
  // the anchor.
  connect(LinkLbl, &QLabel::linkActivated, this, [](const QString& Link) { OpenUrl(Link.toStdString()); });
  LinePnl = Named(new QFrame(this), "LinePnl");
  LinePnl->setFixedHeight(1);
  LinePnl->setStyleSheet("background-color: black;");
  for (QWidget* part :
       std::initializer_list<QWidget*>{NewsImage, TitleLbl, DateLbl, DescriptionRichEdt, LinkLbl, LinePnl})
    layout->addWidget(part);
}

// Sets the parts one by one as well as the tile, so a picture label hidden at an earlier show
// comes back; showEvent hides it again afterwards if there is no picture.
void TNewsContainer::SetVisible(bool Value) {
  for (QWidget* part :
       std::initializer_list<QWidget*>{NewsImage, TitleLbl, DateLbl, DescriptionRichEdt, LinkLbl, LinePnl})
    part->setVisible(Value);
  setVisible(Value);
}

void TNewsContainer::UpdateImageHeight() {
  // Without a picture the label takes no height, and the division below never meets a width of
  // zero.
  if (Picture.isNull() || Picture.width() <= 0 || Picture.height() <= 0) {
    NewsImage->setFixedHeight(0);
    return;
  }
  // Example: a tile 596 wide leaves 580 for the picture, so one of 1160 x 580 gets the height 580
  // * 580 / 1160 = 290. The lower limit of 1 keeps the width positive in a very narrow tile.
  const int width = std::max(1, this->width() - 16);
  NewsImage->setFixedHeight(static_cast<int>(std::nearbyint(double(Picture.height()) * width / Picture.width())));
}

// Works from the tile's present width, so it must be asked again after a change of width. It also
// sets the fixed heights of picture and text, which the sum then reads back; the labels count with
// their size hints.
int TNewsContainer::NeededHeight() {
  UpdateImageHeight();
  // The document wraps at this width; without it the height below would belong to another line
  // break.
  DescriptionRichEdt->document()->setTextWidth(DescriptionRichEdt->viewport()->width());
  DescriptionRichEdt->setFixedHeight(static_cast<int>(std::ceil(DescriptionRichEdt->document()->size().height())) + 4);
  return NewsImage->height() + TitleLbl->sizeHint().height() + DateLbl->sizeHint().height() +
         LinkLbl->sizeHint().height() + DescriptionRichEdt->height() + 3 * LinePnl->height() + 16;
}

TNewsFormV2::TNewsFormV2(QWidget* Parent) : QDialog(Parent) {
  setObjectName("NewsFormV2");
  setWindowTitle("News");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setStyleSheet("TNewsFormV2, QScrollArea, #MainPnl { background: white; }");
  auto* scroll = Named(new QScrollArea(this), "NewsScroll");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  MainPnl = Named(new QWidget, "MainPnl");
  FTiles = new QVBoxLayout(MainPnl);
  FTiles->setContentsMargins(0, 0, 0, 0);
  // The stretch stays behind the tiles and takes up spare height, which keeps them together at the
  // top.
  FTiles->addStretch();
  scroll->setWidget(MainPnl);
  MoreNewsBtn = Named(new QPushButton("More News", this), "MoreNewsBtn");
  MoreNewsBtn->setFlat(true);
  connect(MoreNewsBtn, &QPushButton::clicked, this,
          [this] { OpenUrl(German() ? AllNewsLinkDe : AllNewsLinkEn); });
  auto* social = Named(new QFrame(this), "SocialPnl");
  social->setAutoFillBackground(true);
  social->setBackgroundRole(QPalette::Highlight);
  auto* socialRow = new QHBoxLayout(social);
  // Page is a pointer to a member, not the address itself: the click reads the host's value at
  // that moment. The inner handler copies it, because this helper is gone when the constructor
  // ends.
  const auto page = [this, social](const char* Name, const QColor& Colour, const char* Sign,
                                   std::string TUpdateHost::*Page) {
    auto* button = Named(new QToolButton(social), Name);
    button->setIcon(SocialIcon(Colour, Sign));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, Page] {
      OpenUrl(UpdateHost().*Page);
      close();
    });
    return button;
  };
  NetworkBtn = page("NetworkBtn", QColor(0x0A, 0x66, 0xC2), "in", &TUpdateHost::NetworkPage);
  VideoBtn = page("VideoBtn", QColor(0xCC, 0x20, 0x20), "\u25B6", &TUpdateHost::VideoPage);
  socialRow->addStretch();
  socialRow->addWidget(NetworkBtn);
  socialRow->addWidget(VideoBtn);
  socialRow->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(scroll, 1);
  layout->addWidget(MoreNewsBtn);
  layout->addWidget(social);
  resize(ClientWidth, ClientHeight);
}

bool TNewsFormV2::German() const { return UpperCaseWide(InfoSysLang()) == u"DEUTSCH"; }

std::string TNewsFormV2::CreateNewsList(const std::string& AFileName) {
  const TNewsFile news = ReadNewsFile(AFileName);
  FLastNewInt = news.FLastNewInt;
  AllNewsLinkEn = news.AllNewsLinkEn;
  AllNewsLinkDe = news.AllNewsLinkDe;
  FNewsList = news.Items;
  // Needs the new FNewsList, as it makes one tile for each entry.
  CreateNewsContainers();
  return news.Error;
}

void TNewsFormV2::CreateNewsContainers() {
  // Deleting a tile also takes it out of the layout, so the new tiles can be inserted from index 0
  // again, in front of the stretch.
  for (TNewsContainer* tile : FSmallViewerList) delete tile;
  FSmallViewerList.clear();
  for (std::size_t i = 0; i < FNewsList.size(); ++i) {
    auto* tile = Named(new TNewsContainer(MainPnl), QString("NewsContainer%1").arg(i));
    FTiles->insertWidget(static_cast<int>(i), tile);
    FSmallViewerList.push_back(tile);
  }
}

void TNewsFormV2::showEvent(QShowEvent* Event) {
  // A focus held during an earlier show must not count for this one.
  FWasActive = false;
  setWindowTitle(UpdateText(u"News", "News"));
  const bool german = German();
  const WideString temp = UpdateHost().UserTempFolder;
  for (std::size_t i = 0; i < FNewsList.size() && i < FSmallViewerList.size(); ++i) {
    const TNewsItem& item = FNewsList[i];
    TNewsContainer* tile = FSmallViewerList[i];
    tile->SetVisible(true);
    // Drops the picture of an earlier show, so an item without a picture cannot keep it.
    tile->Picture = QPixmap();
    if (!item.FImageLink.empty() && !item.FImageName.empty() && !temp.empty()) {
      const std::filesystem::path file = ResolvePath(temp + Utf8ToWide(item.FImageName));
      // A picture that does not load leaves the tile without one.
      tile->Picture.load(QString::fromStdString(file.string()));
      // With the error code a file that is missing or cannot be deleted raises nothing, and the
      // remaining tiles are still filled.
      std::error_code ec;
      std::filesystem::remove(file, ec);
    }
    tile->NewsImage->setPixmap(tile->Picture);
    tile->NewsImage->setVisible(!tile->Picture.isNull());
    tile->TitleLbl->setText(QString::fromStdString(german ? item.FTitleDe : item.FTitleEn));
    tile->DateLbl->setText((german ? "Datum: " : "Date: ") + DateText(item));
    // append adds to what is there, so without clearing the text would double at the second show.
    tile->DescriptionRichEdt->clear();
    tile->DescriptionRichEdt->append(
        QString::fromStdString(german ? item.FShortDescriptionDe : item.FShortDescriptionEn));
    // The address goes into a quoted attribute: a quotation mark in it would end the attribute
    // early, and "a&b" has to be written "a&amp;b".
    const QString link = QString::fromStdString(german ? item.FLinkDe : item.FLinkEn).toHtmlEscaped();
    tile->LinkLbl->setText(QString("<a href=\"%1\">%2</a>").arg(link, german ? "Mehr dazu" : "Read more"));
  }
  MoreNewsBtn->setText(german ? "Weitere Neuigkeiten" : "More News");
  NetworkBtn->setEnabled(!UpdateHost().NetworkPage.empty());
  VideoBtn->setEnabled(!UpdateHost().VideoPage.empty());
  QDialog::showEvent(Event);
  FitHeights();
}

void TNewsFormV2::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  FitHeights();
}

void TNewsFormV2::FitHeights() {
  if (FFitting) return;  // the window's own resize comes back here
  // resize below can call resizeEvent before it returns, which would start the measuring anew from
  // inside itself.
  FFitting = true;
  int tiles = 0;
  for (TNewsContainer* tile : FSmallViewerList) {
    tile->setFixedHeight(tile->NeededHeight());
    tiles += tile->height();
  }
  const int rest = MoreNewsBtn->sizeHint().height() + findChild<QFrame*>("SocialPnl")->sizeHint().height();
  // The height is held between 200 and ClientHeight. With 90 for the button and the social row,
  // tiles of 450 give 540, tiles of 50 give 200, and tiles of 1200 give 809, where the scroll area
  // takes over.
  resize(ClientWidth, std::min(ClientHeight, std::max(200, tiles + rest)));
  FFitting = false;
}

void TNewsFormV2::changeEvent(QEvent* Event) {
  QDialog::changeEvent(Event);
  // The activation also changes while the window is being hidden; that must not close it a second
  // time.
  if (Event->type() != QEvent::ActivationChange || !isVisible()) return;
  // Only a window that had the focus can lose it.
  if (isActiveWindow())
    FWasActive = true;
  else if (FWasActive)
    close();
}

}  // namespace vt
