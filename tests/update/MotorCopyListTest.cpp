// The copy list: which package files become jobs against what the motor folder holds,
// the "/Version" test, the names with motor names inserted, and the chain of copies with
// its deletions of older versions, failures and late callbacks.
#include "update/MotorCopyList.h"

#include <gtest/gtest.h>

#include <fstream>

#include "PackageServer.h"
#include "TempFolder.h"
#include "motorwizard/MotorWizardManager.h"
#include "platform/Exceptions.h"
#include "platform/PathResolver.h"

using namespace vt;
using namespace vt::test;

namespace {

// Checks which package files turn into copy jobs and how a chain of copies carries the jobs out,
// using real files in a temporary folder. A test lays out the package and the present motor files,
// then gets TMotorObject jobs from AddToCopyList or CopyAllNewFiles. The chain tests hand such
// jobs to a TMotorCopyChain that copies through TCopies, where the test itself decides when each
// callback arrives.
class MotorCopyList : public ::testing::Test {
 protected:
  // M, the motor folder, with the package unpacked below M/Temp/trunk.
  fs::path Motors() const { return Folder.Path() / "Motors_7"; }
  // The path below Temp/trunk/Motors is repeated in the motor folder: a file from here is meant
  // for M/VXLM.
  fs::path Family() const { return Motors() / "Temp/trunk/Motors/VXLM"; }
  WideString FamilyFolder() const { return PathToWide(Family()) + u"/"; }
  // The default version 30 passes the version test, so a test names a version only when it wants
  // the file rejected.
  void Package(const std::string& Name, const std::string& Version = "30") {
    WriteFile(Family() / Name, "[D\r\n /Type 'Actuator Definition File'\r\n /Version " + Version + "\r\n]\r\n");
  }

  // No test uses it by name, but it has to exist while versions are tested because it holds the
  // accepted ones.
  TMotWizManager Wizard;
  TempFolder Folder;
};

// The date in the name decides: only a present file with a later date prevents the job. An equal
// date still gives one, and the present file is then listed for deletion.
TEST_F(MotorCopyList, TargetVersionsDecideTheJob) {
  Package("0150-2501_20240301.adf");
  const struct {
    const char* present;  // in M/VXLM, none when empty
    bool job;
    bool deletesPresent;
  } cases[] = {{"", true, false},
               {"0150-2501_20240302.adf", false, false},
               {"0150-2501_20240301.adf", true, true},
               {"0150-2501_20231201.adf", true, true},
               // A version renamed by an earlier copy is still a version.
               {"0150-2501_20231201_VX-LM01.adf", true, true},
               {"0150-2501_20240302_VX-LM01.adf", false, false},
               {"0150-2501-X_20200101.adf", true, false}};
  for (const auto& c : cases) {
    // Each case starts without a target folder, so nothing left by the case before can count as a
    // present version.
    fs::remove_all(Motors() / "VXLM");
    if (*c.present) WriteFile(Motors() / "VXLM" / c.present, "old");
    const auto job = AddToCopyList(FamilyFolder(), "0150-2501_20240301.adf");
    ASSERT_EQ(job.has_value(), c.job) << c.present;
    if (!job) continue;
    EXPECT_EQ(ToSlashes(job->FDestPath), ToSlashes(PathToWide(Motors())) + u"/VXLM/");
    // The pattern alone would also match 0150-2501-X_20200101.adf, yet the last case expects that
    // file not to be listed for deletion: it belongs to another article number.
    EXPECT_EQ(job->FStarFileName, "0150-2501*.adf");
    EXPECT_EQ(job->FSourceDate, 20240301);
    EXPECT_EQ(job->FOlderFiles.size(), c.deletesPresent ? 1u : 0u) << c.present;
    // Nothing goes before the new file has arrived.
    if (*c.present) {
      EXPECT_TRUE(fs::exists(Motors() / "VXLM" / c.present));
    }
  }
}

TEST_F(MotorCopyList, NamesWithoutAnEightDigitDateAndForeignFoldersAreSkipped) {
  // The second name has only seven digits; the fourth has eight but is skipped all the same.
  for (const char* name : {"0150-2501.adf", "0150-2501_2024031.adf", "0150-2501_19990301.adf", "0150_latest.adf"})
    EXPECT_FALSE(AddToCopyList(FamilyFolder(), name).has_value()) << name;
  EXPECT_FALSE(AddToCopyList(PathToWide(Folder.Path()) + u"/elsewhere/", "0150-2501_20240301.adf").has_value());
  // A letter among the eight characters raises, whereas the names above are skipped quietly.
  EXPECT_THROW(AddToCopyList(FamilyFolder(), "0150-2501_20a40301.adf"), Exception);
}

// Blanks before the keyword and text after the number do not matter, and a $ marks a hexadecimal
// number. A line without a number counts as unsupported.
TEST_F(MotorCopyList, VersionTestReadsTheFirstVersionLine) {
  const struct {
    const char* text;
    bool supported;
  } cases[] = {{" /Version $0019\r\n", true},            // 25
               {"/Version 43\r\n", false},
               {"   /Version 34 % the motor's release\r\n", true},
               {"/Version 70\r\n/Version 43\r\n", true},   // only the first counts
               {"/Version\r\n", false},
               {"/Type 'x'\r\n", false}};
  for (const auto& c : cases) {
    WriteFile(Family() / "f.adf", c.text);
    EXPECT_EQ(TestVersion(FamilyFolder(), "f.adf"), c.supported) << c.text;
  }
  // A missing file is merely unsupported, but a version that is not a number raises.
  // CopyAllNewFiles turns such a failure into a call of its error callback.
  EXPECT_FALSE(TestVersion(FamilyFolder(), "missing.adf"));
  WriteFile(Family() / "f.adf", "/Version thirty\r\n");
  EXPECT_THROW(TestVersion(FamilyFolder(), "f.adf"), Exception);
}

// Of the five files two become jobs. Version 43 and the name without a date are passed over
// silently; only the unreadable version "x" is reported, and the walk goes on after it.
TEST_F(MotorCopyList, AllWalksThePackageAndSkipsWhatFails) {
  Package("0150-2501_20240301.adf");
  Package("0150-2502_20240301.adf", "43");
  Package("0150-2503.adf");
  Package("0150-2504_20240301.adf", "x");
  // A subfolder of the family is walked too and has to reappear in the target path.
  WriteFile(Family() / "Sub/0150-2505_20240301.adf", "/Version 30\r\n");
  std::vector<TMotorObject> jobs;
  std::vector<AnsiString> errors;
  CopyAllNewFiles(PathToWide(Motors()) + u"/Temp/trunk/", u"", jobs,
                  [&](const AnsiString& File, const std::string&) { errors.push_back(File); });
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].FFileName, "0150-2501_20240301.adf");
  EXPECT_EQ(jobs[1].FFileName, "0150-2505_20240301.adf");
  EXPECT_EQ(ToSlashes(jobs[1].FDestPath), ToSlashes(PathToWide(Motors())) + u"/VXLM/Sub/");
  EXPECT_EQ(errors, std::vector<AnsiString>{"0150-2504_20240301.adf"});
}

// A slash in the motor name becomes an underscore, and the first of two lines for one article
// wins. An empty name leaves the file name as it is; so does a backslash, but that one also sets
// the refused flag.
TEST_F(MotorCopyList, MotorNamesGoBeforeTheExtension) {
  WriteFile(Folder.Path() / "Art_Description.csv",
            "0150-2501;VX-LM01/23x80\r\n0150-2502;\r\n0150-2503;a\\b\r\n0150-2501;second\r\n");
  const TArtNameList names = FillArtNameList(PathToWide(Folder.Path() / "Art_Description.csv"));
  const struct {
    const char* file;
    const char* target;
    bool refused;
  } cases[] = {{"0150-2501_20240301.adf", "0150-2501_20240301_VX-LM01_23x80.adf", false},
               {"0150-2502_20240301.adf", "0150-2502_20240301.adf", false},
               {"0150-2503_20240301.adf", "0150-2503_20240301.adf", true},
               {"0150-9999_20240301.adf", "0150-9999_20240301.adf", false}};
  for (const auto& c : cases) {
    bool refused = false;
    EXPECT_EQ(TargetFileName(c.file, names, &refused), c.target);
    EXPECT_EQ(refused, c.refused) << c.file;
  }
  // A missing list gives no names instead of an error, so files then keep their own names.
  EXPECT_TRUE(FillArtNameList(PathToWide(Folder.Path() / "none.csv")).empty());
}

// Copies with plain file calls; each callback comes later, as the update task's does.
struct TCopies {
  std::vector<std::function<void()>> Pending;
  bool Fail = false;
  // The returned function holds a pointer to this object, which therefore has to outlive every
  // chain that copies through it.
  TMotorCopyChain::TCopy Copy() {
    return [this](const AnsiString& Source, const WideString& Target, std::function<void(bool)> CallBack) {
      const std::string path = Source.substr(7);  // "file://" and a path of plain characters
      std::error_code ec;
      // Fail counts when the copy is started, not when it is answered; changing it later does not
      // alter a result already waiting in Pending.
      if (!Fail) fs::copy_file(path, ResolvePath(Target), fs::copy_options::overwrite_existing, ec);
      Pending.push_back([CallBack, ok = !Fail && !ec] { CallBack(ok); });
    };
  }
  void Answer() {
    // The callback is moved out and its entry erased before the call, because the chain may start
    // its next copy from inside it and so add to Pending.
    auto next = std::move(Pending.front());
    Pending.erase(Pending.begin());
    next();
  }
};

// The three jobs cover a copy that succeeds, a source that does not exist and a copy that fails.
// Both failures land in the list given to Finished, and neither stops the chain.
TEST_F(MotorCopyList, ChainCopiesOneAfterTheOtherAndDeletesOlderVersionsAfterTheCopy) {
  Package("0150-2501_20240301.adf");
  Package("0150-2502_20240301.adf");
  WriteFile(Motors() / "VXLM/0150-2501_20231201_VX-LM01.adf", "old");
  WriteFile(Motors() / "VXLM/0150-2502_20231201.adf", "old");
  std::vector<TMotorObject> jobs;
  for (const char* name : {"0150-2501_20240301.adf", "0150-2503_20240301.adf", "0150-2502_20240301.adf"}) {
    if (std::string(name) == "0150-2503_20240301.adf") {
      // Built by hand, since this job's file was never put into the package.
      jobs.push_back({name, FamilyFolder(), 20240301, "", PathToWide(Motors()) + u"/VXLM/", {}});  // no source
      continue;
    }
    jobs.push_back(*AddToCopyList(FamilyFolder(), name));
  }
  TCopies copies;
  auto chain = std::make_shared<TMotorCopyChain>(jobs, TArtNameList{{"0150-2501", "VX-LM01"}}, copies.Copy());
  std::vector<int> progress;
  std::vector<AnsiString> failed{"none yet"};
  chain->Progress = [&](int Index) { progress.push_back(Index); };
  chain->Finished = [&](const std::vector<AnsiString>& Failed, const std::vector<AnsiString>&) { failed = Failed; };
  chain->CopyListWork();
  ASSERT_EQ(copies.Pending.size(), 1u);  // one copy outstanding at a time
  EXPECT_TRUE(fs::exists(Motors() / "VXLM/0150-2501_20231201_VX-LM01.adf"));
  // Set before the answer, because answering the first copy starts the third job's copy within the
  // same call.
  copies.Fail = true;
  copies.Answer();  // arrived: the older version goes; the missing source fails at once
  EXPECT_FALSE(fs::exists(Motors() / "VXLM/0150-2501_20231201_VX-LM01.adf"));
  EXPECT_TRUE(fs::exists(Motors() / "VXLM/0150-2501_20240301_VX-LM01.adf"));
  // The job without a source left no entry here, so the one pending callback belongs to the third
  // job.
  ASSERT_EQ(copies.Pending.size(), 1u);
  copies.Answer();  // failed: the older version stays
  EXPECT_TRUE(fs::exists(Motors() / "VXLM/0150-2502_20231201.adf"));
  EXPECT_EQ(failed, (std::vector<AnsiString>{"0150-2503_20240301.adf", "0150-2502_20240301.adf"}));
  // Progress is reported for failed jobs as well.
  EXPECT_EQ(progress, (std::vector<int>{0, 1, 2}));
}

TEST_F(MotorCopyList, EmptyListEndsAtOnceAndLateCallbacksFindNobody) {
  TCopies copies;
  bool finished = false;
  auto empty = std::make_shared<TMotorCopyChain>(std::vector<TMotorObject>{}, TArtNameList{}, copies.Copy());
  empty->Finished = [&](const auto&, const auto&) { finished = true; };
  empty->CopyListWork();
  // With no jobs, Finished is called from within CopyListWork, before any callback.
  EXPECT_TRUE(finished);

  Package("0150-2501_20240301.adf");
  finished = false;
  auto chain = std::make_shared<TMotorCopyChain>(std::vector{*AddToCopyList(FamilyFolder(), "0150-2501_20240301.adf")},
                                                 TArtNameList{}, copies.Copy());
  chain->Finished = [&](const auto&, const auto&) { finished = true; };
  chain->CopyListWork();
  // This drops the test's reference while one copy is still unanswered. The waiting callback must
  // not keep the chain alive, and its answer must then do nothing.
  chain.reset();  // the window closed
  copies.Answer();
  EXPECT_FALSE(finished);
}

TEST(MotorFileUrl, PathsAreEscaped) {
  // The percent sign has to be escaped too, or %1 in a file name would read as the start of an
  // escape.
  EXPECT_EQ(FileUrl(u"/tmp/a b/M%1.adf"), "file:///tmp/a%20b/M%251.adf");
}

}  // namespace
