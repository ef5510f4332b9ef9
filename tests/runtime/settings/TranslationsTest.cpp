/*
 * Follows the language table from its CSV text up to the captions of windows. LanguageTable writes
 * small tables to a temporary folder and asks a manager of its own, while the LanguageFile tests
 * read the bundled table. ProgramTable fills the global LanguageManager instead, which
 * GetInfoSysTextFmt and the caption setters use together with the OnGetInfoSysLang callback;
 * LanguageForms adds the Qt application that widgets need. Since these globals outlive a test,
 * whoever sets them has to clear or restore them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "RefCountedTest.h"
#include "RuntimeTestUtil.h"
#include "TempFolder.h"
#include "platform/PathResolver.h"
#include "runtime/forms/Captions.h"
#include "runtime/forms/UserSettingsForm.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "sl/values/Scalars.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// The first two lines must name the file type and version 1. The third gives each language its
// column by title, here English in the third field and German in the fourth; the empty title and
// the last one name no language.
const char* const kHeader =
    "FILETYPE;LANGUAGEDEFFILE\r\n"
    "FORMATVERSION;1\r\n"
    "KEYWORD;COMMENT;LANGUAGE:English;LANGUAGE:German;;ignored\r\n";

class LanguageTable : public ::testing::Test {
 protected:
  // Writes the table (8-bit text) and reads it into a fresh manager.
  void Load(const std::string& body, const std::string& header = kHeader) {
    // FileName() asks for this file in other letter case and with backslashes, so on a
    // case-sensitive file system it opens only if the manager resolves the path first.
    FFile = FTmp.Path() / "LanguageDef" / "LanguageDef.csv";
    fs::create_directories(FFile.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the manager opens it. Binary mode keeps the line ends as given.
    std::ofstream(FFile, std::ios::binary) << header << body;
    Manager = std::make_unique<TLanguageManager>();
    // Has to be set before InitWithFile, since a file keeps the program name that was current when
    // it was read.
    Manager->ProgramName = "Vorlix Talk 2.4";
    Manager->InitWithFile(FileName());
  }
  // Written as the shell writes it: Windows separators, any letter case.
  WideString FileName() const { return PathToWide(FTmp.Path()) + u"\\languagedef\\LANGUAGEDEF.CSV"; }

  TempFolder FTmp;
  fs::path FFile;
  std::unique_ptr<TLanguageManager> Manager;
  // Collects over the whole test and is not emptied by Load, so a test that loads several tables
  // clears it itself.
  TMessageCatcher Messages;
};

TEST_F(LanguageTable, LookupWithEnglishFallback) {
  Load("Greeting;a greeting;Hello;Hallo\r\n"
       "OnlyEnglish;;Save;\r\n"
       "Short;;Open\r\n"
       "Greeting;again;Second;Zweite\r\n"
       "\r\n"
       "Umlaut;;Motor;M\xF6tor\r\n");
  EXPECT_TRUE(Messages.Messages.empty());
  // Six lines make four entries: the second Greeting and the blank line add nothing, and neither
  // causes a message.
  EXPECT_EQ(Manager->Count(), 4);
  EXPECT_EQ(Manager->Get(u"Greeting", u"German"), u"Hallo");
  EXPECT_EQ(Manager->Get(u"GREETING", u"german"), u"Hallo");  // first line wins, any case
  EXPECT_EQ(Manager->Get(u"OnlyEnglish", u"German"), u"Save");  // empty German text
  EXPECT_EQ(Manager->Get(u"Short", u"German"), u"Open");       // missing field
  EXPECT_EQ(Manager->Get(u"Greeting", u"French"), u"Hello");   // no such column
  EXPECT_EQ(Manager->Get(u"Unknown", u"English"), u"");
  EXPECT_EQ(Manager->Get(u"Umlaut", u"German"), u"M\u00F6tor");
}

TEST_F(LanguageTable, Replacements) {
  // The tags are replaced in any letter case, a line break becoming a single carriage return, but
  // the backslash code for a comma works only with a small c.
  Load("Joined;;one<br>two;eins<BR>zwei\r\n"
       "Comma;;a\\cb\\c;\r\n"
       "Name;;Welcome to <PrgName>!;\r\n"
       "Upper;;\\C stays;\r\n");
  EXPECT_EQ(Manager->Get(u"Joined", u"English"), u"one\rtwo");
  EXPECT_EQ(Manager->Get(u"Joined", u"German"), u"eins\rzwei");
  EXPECT_EQ(Manager->Get(u"Comma", u"English"), u"a,b,");
  EXPECT_EQ(Manager->Get(u"Name", u"English"), u"Welcome to Vorlix Talk 2.4!");
  EXPECT_EQ(Manager->Get(u"Upper", u"English"), u"\\C stays");

  // The item and its semicolon are cut off the string that is passed in, so repeated calls walk
  // along the line until the string is empty.
  AnsiString line = "first;second";
  EXPECT_EQ(Manager->GetNextCSVItem(line), "first");
  EXPECT_EQ(line, "second");
  EXPECT_EQ(Manager->GetNextCSVItem(line), "second");
  EXPECT_EQ(line, "");
}

// A line's texts are read when first asked for: from its own file, with the program name
// as it was when that file was read.
TEST_F(LanguageTable, LinesReadLaterKeepTheirFileAndName) {
  Load("Name;;<PRGNAME> one;<PRGNAME> eins\r\n"
       "Late;;late;spaet\r\n");
  const fs::path second = FTmp.Path() / "second.csv";
  // The language columns are swapped against the first file, so a text read later must be found by
  // the column order of its own file.
  std::ofstream(second, std::ios::binary) << "FILETYPE;LANGUAGEDEFFILE\r\nFORMATVERSION;1\r\n"
                                             "KEYWORD;COMMENT;LANGUAGE:German;LANGUAGE:English\r\n"
                                             "Late;;doppelt;twice\r\n"
                                             "Other;;<prgname> zwei;<prgname> two\r\n";
  Manager->ProgramName = "Renamed";
  // A second file adds to the table instead of replacing it: Name and Late stay, Other is new,
  // which makes three.
  Manager->InitWithFile(PathToWide(second));
  EXPECT_TRUE(Messages.Messages.empty());
  EXPECT_EQ(Manager->Count(), 3);
  // This line is first asked for after the renaming and after the second file was read, yet it
  // carries the earlier program name.
  EXPECT_EQ(Manager->Get(u"Name", u"German"), u"Vorlix Talk 2.4 eins");
  EXPECT_EQ(Manager->Get(u"Late", u"German"), u"spaet");  // the first file's line wins
  EXPECT_EQ(Manager->Get(u"Other", u"English"), u"Renamed two");
  EXPECT_EQ(Manager->Get(u"Other", u"German"), u"Renamed zwei");
  EXPECT_EQ(Manager->Get(u"Name", u"English"), u"Vorlix Talk 2.4 one");
}

TEST_F(LanguageTable, FormattedTexts) {
  Load("Fmt;;File %s has %d lines;Datei %s hat %d Zeilen\r\n"
       "FmtEnglishOnly;;Value %s;\r\n");
  EXPECT_EQ(Manager->GetFmt(u"Fmt", {std::string("a.txt"), std::int64_t{3}}, u"German"), u"Datei a.txt hat 3 Zeilen");
  // Without a German text the English one serves as the format, just as in Get.
  EXPECT_EQ(Manager->GetFmt(u"FmtEnglishOnly", {std::string("5 mm")}, u"German"), u"Value 5 mm");
  EXPECT_EQ(Manager->GetFmt(u"Fmt", {std::string("b"), std::int64_t{1}}, u"Klingon"), u"File b has 1 lines");
  // An unknown key gives an empty text and does not raise, although an argument is left over.
  EXPECT_EQ(Manager->GetFmt(u"Unknown", {std::string("x")}, u"English"), u"");
  // Arguments that do not fit the placeholders raise, in the asked language and in English.
  EXPECT_THROW(Manager->GetFmt(u"Fmt", {std::string("a.txt")}, u"German"), EConvertError);
  EXPECT_THROW(Manager->GetFmt(u"Fmt", {std::int64_t{3}, std::string("a.txt")}, u"German"), EConvertError);
  // The text "1" is not converted to a number for %d.
  EXPECT_THROW(Manager->GetFmt(u"Fmt", {std::string("b"), std::string("1")}, u"Klingon"), EConvertError);
  EXPECT_THROW(Manager->GetFmt(u"FmtEnglishOnly", {}, u"German"), EConvertError);
}

TEST_F(LanguageTable, BadFilesGiveOneMessageAndAnEmptyTable) {
  struct Case {
    const char* header;
    const char* message;
  };
  // Load appends the Greeting line to each header, so in the last case that line stands where the
  // format version is expected.
  const Case cases[] = {
      {"FILETYPE;LANGUAGEDEFFILE\r\nFORMATVERSION;2\r\nKEYWORD;X;LANGUAGE:English\r\n",
       "Incompatible File Format Version"},
      {"FILETYPE;LANGUAGEDEFFILE\r\nFORMATVERSION;x\r\nKEYWORD;X;LANGUAGE:English\r\n",
       "Incompatible File Format Version"},
      {"FILETYPE;OTHERFILE\r\nFORMATVERSION;1\r\nKEYWORD;X;LANGUAGE:English\r\n", "Wrong File Format"},
      {"filetype;languagedeffile\r\nVERSION;1\r\nKEYWORD;X;LANGUAGE:English\r\n", "Wrong File Format"},
      {"FILETYPE;LANGUAGEDEFFILE\r\n", "Wrong File Format"},
  };
  for (const auto& c : cases) {
    // The catcher still holds the message of the case before, and each case must give exactly one.
    Messages.Messages.clear();
    Load("Greeting;;Hello\r\n", c.header);
    EXPECT_EQ(Manager->Count(), 0) << c.header;
    // The message names the file as the caller wrote it, backslashes and letter case included, not
    // the path found on disk.
    EXPECT_EQ(Messages.Messages, std::vector<std::string>{c.message + (": " + WideToUtf8(FileName()))});
  }

  Messages.Messages.clear();
  TLanguageManager missing;
  // A file that cannot be opened is reported by a message too, not by an exception, and the
  // manager can still be asked afterwards.
  missing.InitWithFile(u"/nonexistent/LanguageDef.csv");
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_NE(Messages.Messages[0].find(": /nonexistent/LanguageDef.csv"), std::string::npos);
  EXPECT_EQ(missing.Get(u"Greeting", u"English"), u"");
}

TEST(LanguageFile, BundledTableHasEnglishAndGerman) {
  TMessageCatcher messages;
  TLanguageManager manager;
  manager.ProgramName = "Vorlix Talk";
  manager.InitWithFile(AnsiToWide(VT_DATA_DIR) + u"\\LanguageDef\\LanguageDef.csv");
  EXPECT_TRUE(messages.Messages.empty());
  // Get leaves placeholders as they are; only GetFmt fills them in.
  EXPECT_EQ(manager.Get(u"Login_File_Not_Found", u"English"), u"The configuration file %s was not found.");
  EXPECT_EQ(manager.Get(u"Login_File_Not_Found", u"German"), u"Die Konfigurationsdatei %s wurde nicht gefunden.");
  // This would raise if the placeholders of the bundled text did not accept three strings.
  EXPECT_FALSE(manager.GetFmt(u"IncompatibleFirmware", {std::string("Vorlix Talk 2.4"), std::string("R1"),
                                                        std::string("https://example.invalid")},
                              u"German")
                   .empty());
}

// Keys added side by side would otherwise shadow one another without a word.
TEST(LanguageFile, BundledTableNamesEachKeyOnce) {
  std::ifstream file(std::string(VT_DATA_DIR) + "/LanguageDef/LanguageDef.csv", std::ios::binary);
  ASSERT_TRUE(file);
  std::set<std::string> keys;
  for (std::string line; std::getline(file, line);) {
    // Without a semicolon the search finds nothing and the whole line is taken as the key. The
    // header lines are entered as keys as well.
    const std::string key = line.substr(0, line.find(';'));
    if (!key.empty()) { EXPECT_TRUE(keys.insert(key).second) << key; }
  }
}

// ---- The program's table ----

class ProgramTable : public RefCountedTest {
 protected:
  void TearDown() override {
    // Both are globals, and the callback may be a lambda of the finished test, so neither may
    // reach the next one.
    LanguageManager.reset();
    OnGetInfoSysLang = nullptr;
    RefCountedTest::TearDown();
  }

  // A table with an English and a German column, as the shell loads it.
  void LoadTable() {
    const fs::path file = FTmp.Path() / "LanguageDef.csv";
    // The byte D6 is a capital O with umlaut in the 8-bit code page. The & after it ends the hex
    // escape and, in a caption, makes the letter that follows the mnemonic.
    std::ofstream(file, std::ios::binary) << kHeader
                                          << "Cap_Open;;&Open;\xD6&ffnen\r\nLbl;;Speed;\r\n"
                                             "Fmt;;File %s;Datei %s\r\n";
    LanguageManager = std::make_unique<TLanguageManager>();
    LanguageManager->InitWithFile(PathToWide(file));
  }

  TempFolder FTmp;
};

TEST_F(ProgramTable, FormattedTextsInTheInterfaceLanguageOrTheFallback) {
  // The array behind a named initializer_list lives as long as the variable, so the list can be
  // passed again and again.
  const std::initializer_list<FormatArg> args{std::string("a.txt")};
  // No table yet.
  EXPECT_EQ(GetInfoSysTextFmt(u"Fmt", args, u"No file"), u"No file");
  // Without a fallback text the key itself is the answer.
  EXPECT_EQ(GetInfoSysTextFmt(u"Fmt", args), u"Fmt");
  LoadTable();
  // No language callback is set yet, and the English text is taken.
  EXPECT_EQ(GetInfoSysTextFmt(u"Fmt", args, u"No file"), u"File a.txt");
  OnGetInfoSysLang = [] { return WideString(u"German"); };
  EXPECT_EQ(GetInfoSysTextFmt(u"Fmt", args), u"Datei a.txt");
  EXPECT_EQ(GetInfoSysTextFmt(u"Unknown", args, u"No file"), u"No file");
  EXPECT_EQ(GetInfoSysTextFmt(u"Unknown", args), u"Unknown");
  // Arguments that do not fit the placeholders.
  EXPECT_EQ(GetInfoSysTextFmt(u"Fmt", {std::int64_t{3}}, u"No file"), u"No file");
  // The manager's GetFmt raises for such arguments; here the caller gets the fallback or, as in
  // this call, the key.
  EXPECT_EQ(GetInfoSysTextFmt(u"Fmt", {}), u"Fmt");
}

// ---- Windows ----

class LanguageForms : public ProgramTable {
 protected:
  void SetUp() override {
    // Qt requires the application object to exist before the first widget is created.
    TestApp();
    ProgramTable::SetUp();
  }
};

TEST_F(LanguageForms, UserSettingsOffersItsFourChoices) {
  // One language more than the form has radio buttons, so Spanish is not offered.
  auto languages = MakeRef<TSLArray>();
  for (const char16_t* name : {u"English", u"German", u"French", u"Italian", u"Spanish"})
    languages->AddObject(MakeRef<TSLString>(name).get());
  TLanguageSelForm form;
  // The form gets a bare pointer. The array is declared before the form and therefore destroyed
  // after it.
  form.OnGetInfoSysLangArr = [&] { return languages.get(); };
  // Must come before the visibility checks, because a child widget counts as visible only once its
  // window is shown.
  form.show();
  EXPECT_EQ(form.windowTitle(), "User Settings");
  const char* names[] = {"Language1Radio", "Language2Radio", "Language3Radio", "Language4Radio"};
  const char* captions[] = {"English", "German", "French", "Italian"};
  for (int i = 0; i < 4; ++i) {
    auto* radio = form.findChild<QRadioButton*>(names[i]);
    ASSERT_NE(radio, nullptr) << names[i];
    EXPECT_TRUE(radio->isVisible()) << names[i];
    EXPECT_EQ(radio->text(), captions[i]);
  }
  EXPECT_TRUE(form.findChild<QRadioButton*>("Language1Radio")->isChecked());
  EXPECT_EQ(form.LanguageIndex(), 0);

  form.findChild<QRadioButton*>("Language3Radio")->click();
  // The index counts from 0, so the third button gives 2.
  EXPECT_EQ(form.LanguageIndex(), 2);
  auto* updates = form.findChild<QCheckBox*>("AutomaticSearchForUpdatesChk");
  ASSERT_NE(updates, nullptr);
  EXPECT_TRUE(updates->isChecked());
  updates->click();
  EXPECT_FALSE(form.SearchForUpdates());
  auto* news = form.findChild<QCheckBox*>("AutomaticSearchForNewsChk");
  ASSERT_NE(news, nullptr);
  EXPECT_FALSE(news->isVisible());
  // The box for news is hidden, yet its setting still reads as true.
  EXPECT_TRUE(form.SearchForNews());

  form.findChild<QPushButton*>("OKBtn")->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(LanguageForms, UserSettingsWithTwoLanguages) {
  auto languages = MakeRef<TSLArray>();
  languages->AddObject(MakeRef<TSLString>(u"English").get());
  languages->AddObject(MakeRef<TSLString>(u"German").get());
  TLanguageSelForm form;
  form.OnGetInfoSysLangArr = [&] { return languages.get(); };
  form.show();
  EXPECT_TRUE(form.findChild<QRadioButton*>("Language2Radio")->isVisible());
  // Buttons beyond the end of the list are hidden but still exist, as findChild finds them.
  EXPECT_FALSE(form.findChild<QRadioButton*>("Language3Radio")->isVisible());
  EXPECT_FALSE(form.findChild<QRadioButton*>("Language4Radio")->isVisible());
  EXPECT_TRUE(form.findChild<QRadioButton*>("Language1Radio")->isChecked());
}

TEST_F(LanguageForms, CaptionSettersTranslateIntoTheInterfaceLanguage) {
  LoadTable();
  OnGetInfoSysLang = [] { return WideString(u"German"); };
  QAction menu("Old menu"), action("Old action");
  QLabel label("Old label");
  QPushButton button("Old button");
  QToolButton tool;

  // An unknown key leaves a menu's text alone, whereas a label is emptied by it, as seen further
  // down.
  SetMenuCaption(&menu, u"Unknown");
  EXPECT_EQ(menu.text(), "Old menu");
  SetMenuCaption(&menu, u"Cap_Open");
  EXPECT_EQ(menu.text(), QString::fromUtf8("\u00D6&ffnen"));

  SetActionCaption(&action, u"Cap_Open");
  EXPECT_EQ(action.text(), QString::fromUtf8("\u00D6&ffnen"));
  // The hint shows the caption without the & of the mnemonic.
  EXPECT_EQ(action.toolTip(), QString::fromUtf8("\u00D6ffnen"));

  OnGetInfoSysLang = [] { return WideString(u"English"); };
  // The language is asked for at each call, so a caption follows a change of language when its
  // setter is called again.
  SetActionCaption(&action, u"Cap_Open");
  EXPECT_EQ(action.text(), "&Open");
  EXPECT_EQ(action.toolTip(), "Open");

  SetLabelCaption(&label, u"Lbl");
  EXPECT_EQ(label.text(), "Speed");
  SetLabelCaption(&label, u"Unknown");
  EXPECT_EQ(label.text(), "");
  SetButtonCaption(&button, u"Cap_Open");
  EXPECT_EQ(button.text(), "&Open");
  SetButtonHint(&tool, u"Lbl");
  EXPECT_EQ(tool.toolTip(), "Speed");

  // No control: nothing happens.
  SetMenuCaption(nullptr, u"Cap_Open");
  SetActionCaption(nullptr, u"Cap_Open");
  SetLabelCaption(nullptr, u"Cap_Open");
  SetButtonCaption(nullptr, u"Cap_Open");
  SetButtonHint(nullptr, u"Cap_Open");
}

// In a process of its own: the scale factor is read when the application starts.
TEST(MonitorScaling, IsTheScreensDotsPerInchOver96) {
  // Without a window the answer is 100. The child process below repeats this call before it has an
  // application, so it must work without one.
  EXPECT_EQ(GetMonitorScalingPercentage(nullptr), 100);
  // In this style the child starts the test program afresh instead of forking, so it holds no
  // application made by an earlier test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child hands its result back as the exit code, which has room for 0 to 255: 96 DPI times
  // 1.5 is 144, and 144 over 96 gives 150.
  EXPECT_EXIT(
      {
        qputenv("QT_SCALE_FACTOR", "1.5");  // the headless screen: 96 DPI, now at 150 %
        TestApp();
        QWidget window;
        window.show();
        std::_Exit(GetMonitorScalingPercentage(&window));
      },
      ::testing::ExitedWithCode(150), "");
}

}  // namespace

// A window's captions are looked up again only when what they come from changed: the
// table, its size, or either information language.
TEST(CaptionSource, ChangesWithTheTableAndEitherLanguage) {
  // There is no fixture here to clean up, so the globals are kept and put back at the end. The
  // move leaves the program without a table for the first look-up.
  std::unique_ptr<TLanguageManager> keptTable = std::move(LanguageManager);
  const auto keptLanguage = OnGetInfoSysLang;
  const AnsiString keptState = ApplicationState().InfoSysLang;
  WideString language = u"English";
  // Captures the variable by reference, so assigning to it changes the answer while the callback
  // stays the same.
  OnGetInfoSysLang = [&] { return language; };
  TCaptionSource source;
  EXPECT_TRUE(source.Changed());  // the first look-up
  EXPECT_FALSE(source.Changed());
  // The changes build on one another. When the second table is assigned, the new manager is made
  // before the old one is freed, so the two cannot share an address.
  const std::function<void()> changes[] = {
      [] { LanguageManager = std::make_unique<TLanguageManager>(); },
      [] { LanguageManager = std::make_unique<TLanguageManager>(); },  // another table
      [&] { language = u"German"; },
      [] { ApplicationState().InfoSysLang = "German"; },
  };
  // Each change is reported once: Changed remembers what it saw, so the second call in a row
  // answers false.
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    changes[i]();
    EXPECT_TRUE(source.Changed()) << i;
    EXPECT_FALSE(source.Changed()) << i;
  }
  // Losing the table counts as a change too.
  LanguageManager = nullptr;
  EXPECT_TRUE(source.Changed());
  LanguageManager = std::move(keptTable);
  // The callback in place until here refers to a local variable and must not outlive this test.
  OnGetInfoSysLang = keptLanguage;
  ApplicationState().InfoSysLang = keptState;
}
