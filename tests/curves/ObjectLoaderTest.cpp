// The drive object loader against fixture scripts: the catalogue's look-ups, a directory
// read, objects read and converted in the expected and in another version, a write, and
// failures reported once through the callback; the bundled catalogue on drivesim's curves.
#include <gtest/gtest.h>

#include <filesystem>

#include "CurveServiceFixture.h"
#include "FileText.h"
#include "curves/ObjectLoader.h"
#include "curves/ObjectLoaderManager.h"
#include "sl/values/Scalars.h"

namespace {

using namespace vt;

// Each script pops what the loader pushes and leaves its result.
const std::pair<const char*, const char*> Scripts[] = {
    {"DirVer.sct", "[B pop pop /Version 2 1 cdict ]"},
    {"Dir.sct",
     "[B pop pop /ObjInfoArray /ObjType 'Curve' /ObjVersion 3 /ObjName 'One' 3 cdict "
     "/ObjType 'MTInputs' /ObjVersion 1 /ObjName 'Two' 3 cdict /ObjName 'Bare' 1 cdict 3 carr 1 cdict ]"},
    {"Raw.sct",
     "[B /I exch def pop /Info /ObjType I 0 eq [B 'Curve'] [B 'MTInputs'] ifelse "
     "/ObjVersion I 0 eq [B 3] [B 1] ifelse 2 cdict /Index I 2 cdict ]"},
    {"ConvCurve.sct",
     "[B /O exch def pop /Info /Type 'CurveObject' /Version O /Info get /ObjVersion get 2 cdict 1 cdict ]"},
    {"ConvMT.sct", "[B /M exch def /O exch def pop /Info /Type 'MTInputs' /Version 7 2 cdict /Commands M 2 cdict ]"},
    {"Writer.sct", "[B /Objs exch def pop Objs /Refuse known [B 'refused' raise] if ]"},
};

const char* const Catalogue =
    "[D /DirVerReader [D /Name 'archive://Archives\\Loader\\DirVer.sct' ]\r\n"
    " /DirReader [A [D /Ver 1 /Name 'archive://Archives\\Loader\\Nope.sct' ] "
    "[D /Ver 2 /Name 'archive://Archives\\Loader\\Dir.sct' ] ]\r\n"
    " /RawLoader [A [D /Type 'Curve' /Ver [A 3 ] /Name 'archive://Archives\\Loader\\Nope.sct' ] "
    "[D /Type 'Curve' /Ver [A 2 3 ] /Name 'archive://Archives\\Loader\\Raw.sct' ] "
    "[D /Type 'MTInputs' /Ver [A 1 ] /Name 'archive://Archives\\Loader\\Raw.sct' ] [D /Name 'no type' ] ]\r\n"
    " /RawStlConv [A [D /Type 'Curve' /Ver [A 3 ] /Name 'archive://Archives\\Loader\\ConvCurve.sct' ] "
    "[D /Type 'MTInputs' /Ver [A 1 ] /Name 'archive://Archives\\Loader\\ConvMT.sct' ] ]\r\n"
    " /ObjWriters [A [D /ObjType 'Curve' /Name 'archive://Archives\\Loader\\Writer.sct' ] ]\r\n"
    " /ActualVersion [D /FILE [A [D /Type 'CurveObject' /Ver 3 ] [D /Type 'MTInputs' /Ver 6 ] ] ]\r\n"
    "]\r\n";

// A loader of a catalogue, and what its callbacks report.
class LoaderFixture : public CurveServiceFixture {
 protected:
  // The catalogue at Path, and a loader of it.
  void Open(const AnsiString& Path) {
    Manager.Initialize(Path);
    Loader = Manager.CreateObjectLoader();
  }
  void TearDown() override {
    Loader.reset();
    CurveServiceFixture::TearDown();
  }
  // Runs a request to its next callback; the states the callbacks saw.
  std::vector<TObjLdrState> Await(const std::function<void()>& Request, std::size_t Calls = 1) {
    States.clear();
    Request();
    EXPECT_TRUE(StepUntil([&] { return States.size() >= Calls; }));
    return States;
  }
  TObjectLoader::TResponse Record() {
    return [this](TObjectLoader* Sender) {
      States.push_back(Sender->LoadState());
      Texts.push_back(Sender->Msg());
    };
  }

  TObjLoaderManager Manager;
  std::unique_ptr<TObjectLoader> Loader;
  std::vector<TObjLdrState> States;
  std::vector<std::string> Texts;  // the loader's message at each callback
};

class ObjectLoaderTest : public LoaderFixture {
 protected:
  void SetUp() override {
    CurveServiceFixture::SetUp();
    std::string archive;
    for (const auto& [name, text] : Scripts) archive += test::ArchiveEntryBytes(name, text);
    WriteFile("Archives\\Loader.sla", archive);
    WriteFile("Catalogue.stx", Catalogue);
    Open(At("Catalogue.stx"));
  }
};

TEST_F(ObjectLoaderTest, TheCatalogueChoosesTheScripts) {
  EXPECT_EQ(Manager.GetDirReader(2, false)->GetName(), "Archives\\Loader\\Dir.sct");
  EXPECT_FALSE(Manager.GetDirReader(3, false));
  // The last entry of the type listing the version; types compare exactly.
  EXPECT_EQ(Manager.GetRawLoader("Curve", 3, false)->GetName(), "Archives\\Loader\\Raw.sct");
  EXPECT_FALSE(Manager.GetRawLoader("curve", 3, false));
  EXPECT_FALSE(Manager.GetRawLoader("Curve", 4, false));
  EXPECT_FALSE(Manager.GetObjWriters("Other", false));
  EXPECT_EQ(Manager.GetActualVer("MTInputs", "FILE"), 6);
  EXPECT_EQ(Manager.GetActualVer("Other", "FILE"), -1);
  EXPECT_EQ(Manager.GetActualVer("MTInputs", "DRIVE"), -1);
}

TEST_F(ObjectLoaderTest, ADirectoryAndItsObjectsAreRead) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  EXPECT_EQ(Await([&] { Loader->OpenDevice("", *drive, false, Record()); }), std::vector{lsReadDirDone});
  EXPECT_EQ(Loader->DirVersion(), 2);
  ASSERT_EQ(Loader->GetObjInfoCount(), 3);
  EXPECT_EQ(Loader->GetObjInfoAt(1).FObjType, "MTInputs");
  EXPECT_EQ(Loader->GetObjInfoAt(1).FObjName, "Two");
  EXPECT_EQ(Loader->GetObjInfoAt(2).FObjVersion, 0);
  for (int index : {-1, 3}) {
    try {
      Loader->GetObjInfoAt(index);
      ADD_FAILURE() << index;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "TObjectLoader.GetObjInfoAt: Index out of bounds.");
    }
  }
  // The expected version: done.
  EXPECT_EQ(Await([&] { Loader->GetObjectAtIndex(0); }), std::vector{lsReadObjDone});
  EXPECT_EQ(CheckedCast<TSLDictionary>(Loader->ObjDict()->GetObjWithName(u"Info"))->GetIntWithName(u"Version"), 3);
  // Another version: told once, then ready; the converter got the commands' dictionary.
  EXPECT_EQ(Await([&] { Loader->GetObjectAtIndex(1); }), std::vector{lsStlToStl});
  EXPECT_TRUE(Loader->ObjDict()->NameExists(u"Commands"));
  Steps(20);
  EXPECT_EQ(States.size(), 1u);
  EXPECT_EQ(Loader->LoadState(), lsReady);
}

TEST_F(ObjectLoaderTest, AWriteUsesTheWriterOfItsType) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  auto objects = MakeRef<TSLDictionary>();
  EXPECT_EQ(Await([&] { Loader->SaveDevice("Curve", objects.get(), *drive, false, Record()); }),
            std::vector{lsWriteObjs});
  EXPECT_EQ(Loader->LoadState(), lsReady);
  // The writer's failure, and a type without a writer.
  objects->SetBoolWithName(u"Refuse", true);
  Texts.clear();
  EXPECT_EQ(Await([&] { Loader->SaveDevice("Curve", objects.get(), *drive, false, Record()); }), std::vector{lsError});
  EXPECT_NE(Texts[0].find("refused"), std::string::npos) << Texts[0];
  Texts.clear();
  EXPECT_EQ(Await([&] { Loader->SaveDevice("Other", objects.get(), *drive, false, Record()); }), std::vector{lsError});
  EXPECT_EQ(Texts, std::vector<std::string>{"ObjsWriter does not exists."});
  EXPECT_EQ(Loader->LoadState(), lsReady);
  EXPECT_TRUE(Loader->Msg().empty());
}

// Each failure reaches the owner once, in lsError with its text; the loader is ready
// after, its message cleared.
TEST_F(ObjectLoaderTest, FailuresAreReportedOnce) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  const struct {
    const char* Catalogue;
    const char* Message;
  } cases[] = {
      {"[D /DirReader [A ] ]", "no object named DirVerReader"},
      {"[D /DirVerReader [D /Name 'archive://Archives\\Loader\\DirVer.sct' ] /DirReader [A ] ]",
       "DirReader does not assigned."},
      {"[D /DirVerReader [D /Name 'archive://Archives\\Loader\\Dir.sct' ] /DirReader [A ] ]",
       "no object named Version"},
  };
  for (const auto& c : cases) {
    WriteFile("Other.stx", c.Catalogue);
    Manager.Initialize(At("Other.stx"));
    Texts.clear();
    EXPECT_EQ(Await([&] { Loader->OpenDevice("", *drive, false, Record()); }), std::vector{lsError}) << c.Message;
    Steps(20);
    EXPECT_EQ(States.size(), 1u);
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_NE(Texts[0].find(c.Message), std::string::npos) << Texts[0];
    EXPECT_EQ(Loader->LoadState(), lsReady);
    EXPECT_TRUE(Loader->Msg().empty());
  }
  // An entry of the directory no loader script reads.
  Manager.Initialize(At("Catalogue.stx"));
  Await([&] { Loader->OpenDevice("", *drive, false, Record()); });
  Texts.clear();
  EXPECT_EQ(Await([&] { Loader->GetObjectAtIndex(2); }), std::vector{lsError});
  EXPECT_EQ(Texts, std::vector<std::string>{"RawLoader does not assigned."});
}

}  // namespace

namespace {

using namespace vt;

// The bundled catalogue on drivesim: its curves are the drive's objects.
class BundledObjectLoaderTest : public LoaderFixture {
 protected:
  void SetUp() override {
    CurveServiceFixture::SetUp();
    std::string archive;
    for (const char* name : {"ObjectLoaderManagerInfo.stx", "CurveDirVer.sct", "CurveDir.sct", "CurveRaw.sct",
                             "CurveConv.sct", "CurveObjWriter.sct"})
      archive += test::ArchiveEntryBytes(
          name, FileText(std::filesystem::path(VT_DATA_DIR) / "Archives" / "ObjectLoader" / name));
    WriteFile("Archives\\ObjectLoader.sla", archive);
    Open("archive://Archives\\ObjectLoader\\ObjectLoaderManagerInfo.stx");
  }
  // The curve of the object the loader read last.
  TCurve ReadCurve() const {
    TRef<TSLDictionary> object(Loader->ObjDict());
    return TCurve(*CheckedCast<TSLDictionary>(object->GetObjWithName(u"Info")),
                  *CheckedCast<TSLDictionary>(object->GetObjWithName(u"Data")));
  }
};

TEST_F(BundledObjectLoaderTest, TheDrivesCurvesAreItsObjects) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  ASSERT_EQ(Await([&] { Loader->OpenDevice("Curve", *drive, false, Record()); }), std::vector{lsReadDirDone})
      << Loader->Msg();
  ASSERT_EQ(Loader->GetObjInfoCount(), 2);
  EXPECT_EQ(Loader->GetObjInfoAt(1).FObjName, "Sample Cam");
  EXPECT_EQ(Loader->GetObjInfoAt(1).FObjType, "Curve");
  // Read and converted: a curve the program opens.
  ASSERT_EQ(Await([&] { Loader->GetObjectAtIndex(1); }), std::vector{lsReadObjDone}) << Loader->Msg();
  TCurve curve = ReadCurve();
  EXPECT_EQ(curve.GetCurveName(), "Sample Cam");
  EXPECT_EQ(curve.GetDataInt(3), -4500);
  // Written back as the only curve, with ID 4.
  curve.SetID(4);
  auto entry = MakeRef<TSLDictionary>();
  auto info = MakeRef<TSLDictionary>();
  auto data = MakeRef<TSLDictionary>();
  curve.SaveInfoToDict(*info);
  curve.SaveDataToDict(*data);
  entry->AddObject(u"Info", info.get());
  entry->AddObject(u"Data", data.get());
  auto list = MakeRef<TSLArray>();
  list->AddObject(entry.get());
  auto objects = MakeRef<TSLDictionary>();
  objects->AddObject(u"Curves", list.get());
  ASSERT_EQ(Await([&] { Loader->SaveDevice("Curve", objects.get(), *drive, false, Record()); }),
            std::vector{lsWriteObjs})
      << Loader->Msg();
  EXPECT_EQ(DriveCurves(sim, "flash"), std::vector<std::string>{"ID 4 'Sample Cam' type 515 points 5 size 4 sum 6000"});
}

// A curve the reader cannot read (its offset erased) is no object: the directory and its
// indices hold the others.
TEST_F(BundledObjectLoaderTest, ACurveOutsideTheBlockIsNoObject) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  sim.Set("poke=0x120000:FFFFFFFF");
  ASSERT_EQ(Await([&] { Loader->OpenDevice("Curve", *drive, false, Record()); }), std::vector{lsReadDirDone})
      << Loader->Msg();
  ASSERT_EQ(Loader->GetObjInfoCount(), 1);
  EXPECT_EQ(Loader->GetObjInfoAt(0).FObjName, "Sample Cam");
  ASSERT_EQ(Await([&] { Loader->GetObjectAtIndex(0); }), std::vector{lsReadObjDone}) << Loader->Msg();
  EXPECT_EQ(ReadCurve().GetCurveName(), "Sample Cam");
}

}  // namespace
