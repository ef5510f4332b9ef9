// The news window: one tile per item of the maker's news file (picture, title, date,
// short description and a link to the article), a button to the page with all news and
// two pictures that open the maker's pages. German texts for the information language
// "DEUTSCH" in any case, English otherwise. It closes when it loses the focus.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <vector>

#include "update/NewsList.h"

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

namespace vt {

class TNewsContainer : public QWidget {
 public:
  explicit TNewsContainer(QWidget* Parent);

  void SetVisible(bool Value);
  // The picture's height for the tile's width, keeping its proportions.
  void UpdateImageHeight();
  // The height its parts need.
  int NeededHeight();

  QLabel* NewsImage;
  QLabel* TitleLbl;
  QLabel* DateLbl;
  QTextEdit* DescriptionRichEdt;
  QLabel* LinkLbl;
  QFrame* LinePnl;
  QPixmap Picture;
};

class TNewsFormV2 : public QDialog {
 public:
  explicit TNewsFormV2(QWidget* Parent = nullptr);

  // Reads the news file (none: no items) and makes one tile per item. A number that is
  // none ends the reading: its message is returned, the items before it stay.
  std::string CreateNewsList(const std::string& AFileName);
  int GetNumberOfNews() const { return static_cast<int>(FNewsList.size()); }
  const TNewsItem& GetNewsAtIndex(int Index) const { return FNewsList.at(static_cast<std::size_t>(Index)); }
  bool German() const;

  std::int32_t FLastNewInt = 0;
  std::string AllNewsLinkEn, AllNewsLinkDe;
  std::vector<TNewsItem> FNewsList;
  std::vector<TNewsContainer*> FSmallViewerList;
  QWidget* MainPnl;
  QPushButton* MoreNewsBtn;
  QToolButton *NetworkBtn, *VideoBtn;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  void CreateNewsContainers();
  void FitHeights();
  QVBoxLayout* FTiles;
  bool FFitting = false;
  bool FWasActive = false;
};

}  // namespace vt
