// The news file's parser: header groups of three, broken items, picture names, numbers
// that are none.
#include "update/NewsList.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

// Gives the ten lines of one item in the order the parser expects. Day and Image are whole lines
// with their key, so a test can swap in a bad value. A test below erases a line by its index, so a
// change of order here has to be followed there.
std::vector<std::string> Item(const std::string& Title, const std::string& Day = "#Day:3",
                              const std::string& Image = "#Image:https://news.invalid/a/b/pic.png") {
  return {"#TitleEn:" + Title, "#TitleDe:" + Title + " de", Day, "#Month:4", "#Year:2024", "#ShortDescriptionEn:short",
          "#ShortDescriptionDe:kurz", "#LinkEn:https://news.invalid/en", "#LinkDe:https://news.invalid/de", Image};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> Parts) {
  std::vector<std::string> lines;
  for (const auto& part : Parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// Only the English titles are compared: they show which items survived and in what order.
std::vector<std::string> Titles(const TNewsFile& News) {
  std::vector<std::string> titles;
  for (const TNewsItem& item : News.Items) titles.push_back(item.FTitleEn);
  return titles;
}

const std::vector<std::string> Header = {"#LastNews:7", "#AllNewsLinkEn:https://news.invalid/all",
                                         "#AllNewsLinkDe:https://news.invalid/alle"};

TEST(NewsFile, HeaderIsFoundInGroupsOfThree) {
  const TNewsFile plain = ParseNews(Join({Header, Item("One")}));
  EXPECT_EQ(plain.FLastNewInt, 7);
  EXPECT_EQ(plain.AllNewsLinkEn, "https://news.invalid/all");
  EXPECT_EQ(plain.AllNewsLinkDe, "https://news.invalid/alle");
  EXPECT_EQ(Titles(plain), std::vector<std::string>{"One"});
  // A first group without the number is skipped whole; a link line without its key
  // clears that link.
  const TNewsFile late = ParseNews(
      Join({{"junk", "#AllNewsLinkEn:x", "y"}, {"  #LastNews: 9", "no link", "#AllNewsLinkDe:d"}, Item("Two")}));
  EXPECT_EQ(late.FLastNewInt, 9);
  EXPECT_EQ(late.AllNewsLinkEn, "");
  EXPECT_EQ(late.AllNewsLinkDe, "d");
  EXPECT_EQ(Titles(late), std::vector<std::string>{"Two"});
  // These three lines make one whole group without the number, so the input runs out before a
  // header is found.
  EXPECT_TRUE(ParseNews({"no header", "at", "all"}).Items.empty());
}

TEST(NewsFile, BrokenItemsAreDroppedAndReadingGoesOn) {
  std::vector<std::string> noDay = Item("NoDay");
  noDay.erase(noDay.begin() + 2);  // "#Month:" stands where "#Day:" should
  // An item that ends after its titles: the next item's title breaks it and is lost with it.
  const std::vector<std::string> titlesOnly = {"#TitleEn:Short", "#TitleDe:Kurz"};
  // A stray line between items costs nothing by itself, and an item with a missing key costs only
  // that item. The titles without a body also take "Lost" with them, yet "B" is read again.
  const TNewsFile news = ParseNews(
      Join({Header, Item("A"), {"between"}, noDay, Item("C"), titlesOnly, Item("Lost"), {"x"}, Item("B")}));
  EXPECT_EQ(Titles(news), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(news.Items[0].FDay, 3);
  EXPECT_EQ(news.Items[0].FMonth, 4);
  EXPECT_EQ(news.Items[0].FYear, 2024);
  EXPECT_EQ(news.Items[0].FShortDescriptionDe, "kurz");
  // A dropped item is no error; Error is kept for numbers that cannot be converted.
  EXPECT_TRUE(news.Error.empty());
}

TEST(NewsFile, NumbersThatAreNoneEndTheReadingWithTheItemsBefore) {
  // The key is right here but the value is not, which ends the reading: "C" is well formed and
  // still missing from the result.
  const TNewsFile news = ParseNews(Join({Header, Item("A"), Item("Bad", "#Day:3rd"), Item("C")}));
  EXPECT_EQ(Titles(news), std::vector<std::string>{"A"});
  EXPECT_EQ(news.Error, "'3rd' is not a valid integer value");
  // The number is reported although the two link lines of its group are absent.
  EXPECT_EQ(ParseNews({"#LastNews:soon"}).Error, "'soon' is not a valid integer value");
}

TEST(NewsFile, PictureNamesArePlainFileNames) {
  // The name is what follows the last "/". In the fifth case that rest is "..\..\evil.png"; its
  // backslashes make the whole name empty, it is not cut down to "evil.png".
  const struct {
    const char* link;
    const char* name;
  } cases[] = {{"https://news.invalid/a/b/pic.png", "pic.png"},
               {"pic.png", "pic.png"},
               {"", ""},
               {"https://news.invalid/a/..", ""},
               {"https://x/..\\..\\evil.png", ""},
               {"https://x/", ""}};
  for (const auto& c : cases) EXPECT_EQ(NewsImageName(c.link), c.name) << c.link;
  // An image line with its key but no value still completes the item.
  const TNewsFile news = ParseNews(Join({Header, Item("NoPicture", "#Day:3", "#Image:")}));
  ASSERT_EQ(news.Items.size(), 1u);
  EXPECT_EQ(news.Items[0].FImageLink, "");
}

}  // namespace
