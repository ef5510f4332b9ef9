// The repository list: the scrambling over every key, the key's digit sums, and the list
// file's lines with their failures.
#include "update/Repositories.h"

#include <gtest/gtest.h>

#include <fstream>

#include "FileText.h"
#include "TempFolder.h"
#include "platform/Exceptions.h"
#include "platform/PathResolver.h"

using namespace vt;

namespace {

TEST(RepoScrambling, EveryKeyRoundTripsEveryCharacterAndKeepsTheLength) {
  std::string line;
  // The 96 codes from 32 to 127 are the whole range the scrambling works in.
  for (int c = 32; c <= 127; ++c) line += static_cast<char>(c);
  // 0 to 30 is also the range that GetKey is held to further down.
  for (std::int32_t key = 0; key <= 30; ++key) {
    // Every character at every place in the cycle of three.
    for (std::size_t shift = 0; shift < 3; ++shift) {
      // The leading letters push the line along: with shift 1 the space stands at place 1 instead
      // of 0, so each code meets each of the three places.
      const std::string text = std::string(shift, 'a') + line;
      const AnsiString scrambled = EncryptString(text, key);
      ASSERT_EQ(scrambled.size(), text.size());
      // The results stay in the same range, so a scrambled line never holds a CR or LF of its own
      // and the file can be split at its line ends. The cast keeps codes above 127 from turning
      // negative where char is signed.
      for (char c : scrambled) ASSERT_TRUE(static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 127);
      EXPECT_EQ(DecryptString(scrambled, key), text) << key;
    }
  }
}

TEST(RepoScrambling, EverySecondOfThreeCharactersMovesDownByFive) {
  const std::string text = "a!bc$de%fg h";
  // The shift at these places does not depend on the key, so the lowest, a middle and the highest
  // key must agree.
  for (std::int32_t key : {0, 7, 30}) {
    const AnsiString scrambled = EncryptString(text, key);
    for (std::size_t i = 1; i < text.size(); i += 3) {
      int expected = static_cast<unsigned char>(text[i]) - 5;
      // "!" gives 33 - 5 = 28, which becomes 124; "%" gives 37 - 5 = 32 and just stays in range.
      if (expected < 32) expected += 96;  // "!" (33) and "$" (36) and " " (32) wrap to the top
      EXPECT_EQ(static_cast<unsigned char>(scrambled[i]), expected) << key << " at " << i;
    }
  }
}

TEST(RepoScrambling, KeyIsTheRepeatedDigitSumOfTheWeightedCodes) {
  // The second and fourth codes count as 255 minus the code: "A" adds 65 or 190, and \xFF adds 0.
  // Digits are summed only while the total is above 30.
  const struct {
    const char* constant;
    std::int32_t key;
  } cases[] = {{"AAAAA", 17},  // 65+190+65+190+65 = 575: 5+7 = 12, 12+5 = 17
               {"zzzzz", 11},  // 122+133+122+133+122 = 632: 2+3 = 5, 5+6 = 11
               {"\x05\xFF\x05\xFF\x05", 15},  // 5+0+5+0+5, at most 30 already
               {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(KeyOf(c.constant), c.key) << c.constant;
  EXPECT_GE(GetKey(), 0);
  EXPECT_LE(GetKey(), 30);
}

TEST(RepoFile, RecordsRoundTripAsScrambledCrLfLines) {
  TempFolder folder;
  const WideString file = PathToWide(folder.Path() / "Repos.txt");
  const TRepoFile missing = ReadRepoFile(file, 13);
  EXPECT_FALSE(missing.Exists);
  // The record's fields are given as name, user, URL, password, date. The first save creates the
  // file, the second adds a line to it.
  SaveRepoInFile(file, {"Vorlix Motors", "", "https://motors.invalid/p.tgz", "", 20240301}, 13);
  SaveRepoInFile(file, {"Own", "user", "http://127.0.0.1/x.tgz", "s3cret", 0}, 13);
  const std::string text = FileText(folder.Path() / "Repos.txt");
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  const TRepoFile read = ReadRepoFile(file, 13);
  ASSERT_EQ(read.Repos.size(), 2u);
  EXPECT_EQ(read.Repos[0].Name, "Vorlix Motors");
  EXPECT_EQ(read.Repos[0].Date, 20240301);
  EXPECT_EQ(read.Repos[1].UserName, "user");
  EXPECT_EQ(read.Repos[1].URL, "http://127.0.0.1/x.tgz");
  EXPECT_EQ(read.Repos[1].Password, "s3cret");
  // Read with another key the lines are no records.
  EXPECT_FALSE(ReadRepoFile(file, 14).Error.empty());
  // Rewriting replaces the whole list, while saving adds to it; an empty list removes the file.
  RewriteRepoFile(file, {read.Repos[1]}, 13);
  EXPECT_EQ(ReadRepoFile(file, 13).Repos.size(), 1u);
  RewriteRepoFile(file, {}, 13);
  EXPECT_FALSE(ReadRepoFile(file, 13).Exists);
  EXPECT_NO_THROW(DeleteRepoFile(file));
  // A list that cannot be removed (here a folder with a file in it) is no success.
  std::filesystem::create_directories(folder.Path() / "Repos.txt/held");
  EXPECT_THROW(RewriteRepoFile(file, {}, 13), Exception);
}

TEST(RepoFile, ABadDateEndsTheReadingAfterTheRecordsBefore) {
  TempFolder folder;
  const WideString file = PathToWide(folder.Path() / "Repos.txt");
  // The unnamed stream is closed at the end of this statement, so the file is complete before it
  // is read. Binary mode keeps the CR LF pairs as written.
  std::ofstream(folder.Path() / "Repos.txt", std::ios::binary)
      << EncryptString("A;u;;;1", 5) << "\r\n" << EncryptString("B", 5) << "\r\n" << EncryptString("C;u;;;x", 5)
      << "\r\n" << EncryptString("D;u;;;4", 5) << "\r\n";
  const TRepoFile read = ReadRepoFile(file, 5);
  // "D" has a good date but comes after the failure, so it is not read either.
  ASSERT_EQ(read.Repos.size(), 1u);  // "B" has no date: its empty Date is no integer
  EXPECT_EQ(read.Error, "'' is not a valid integer value");
  // Fewer fields leave the rest empty.
  const TRepoObj short_ = ParseRepoLine("N;U;;;7");
  // In a line the URL is the second field, unlike in the record, where the user name comes second.
  EXPECT_EQ(short_.URL, "U");
  EXPECT_EQ(short_.Password, "");
  EXPECT_EQ(short_.Date, 7);
}

// A semicolon would split a field in two when the line is read back. Codes below 32, 127 and those
// above it are refused too, although the scrambling itself can carry 127.
TEST(RepoFile, FieldsWithSemicolonsOrSpecialCharactersAreNotStorable) {
  EXPECT_TRUE(RepoFieldStorable("https://a.b/c?d=e&f=~g"));
  EXPECT_TRUE(RepoFieldStorable(""));
  EXPECT_FALSE(RepoFieldStorable("a;b"));
  EXPECT_FALSE(RepoFieldStorable("tab\there"));
  EXPECT_FALSE(RepoFieldStorable("\x7F"));
  EXPECT_FALSE(RepoFieldStorable("caf\xE9"));
}

}  // namespace
