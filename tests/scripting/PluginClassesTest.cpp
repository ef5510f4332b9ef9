// "loadclass" with the demo plug-in libraries of tests/sl/plugin, from scripts: the
// classes a library names with their indices, loading twice, a name that is built in,
// a missing export, the search below the program's folder only, and a plug-in class as
// an event source. Also the start-up table of the built-in classes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FileText.h"
#include "ScriptingFixture.h"
#include "scripting/EventDispatcher.h"
#include "scripting/LogFileAndTimer.h"
#include "scripting/ScriptClassTable.h"
#include "sl/storage/PluginClasses.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

class PluginClassesTest : public ScriptingTest {
 protected:
  void SetUp() override {
    ScriptingTest::SetUp();
    StorageManager->AnnounceSystemProcedure("loadclass", MakeRef<TSLLoadClassProcedure>().get());
    StorageManager->AnnounceScriptClass("Timer", std::make_unique<TTimerScriptClass>(), 1);
  }
  // Copies the library into the data folder, which is below the program's folder.
  void Install(const char* Library, const char* Name) { fs::copy_file(Library, Folder / Name); }
  // Whether the process has the library's file mapped.
  static bool Mapped(const char* Name) { return FileText("/proc/self/maps").find(Name) != std::string::npos; }
  // A string as SL text writes it.
  static std::string Quoted(std::string Text) {
    for (std::size_t at = 0; (at = Text.find('\'', at)) != std::string::npos; at += 2) Text.insert(at, "@");
    return "'" + Text + "'";
  }
  // Code whose failure is caught: what it left, or its message.
  std::string Caught(const std::string& Code) { return RunScript("[B [B " + Code + "] [B /Msg get] tryexcept ]"); }
};

TEST_F(PluginClassesTest, LoadsEveryClassTheLibraryNamesOnce) {
  Install(VT_DEMO_PLUGIN, "libvtdemo.so");
  EXPECT_EQ(Caught("'libvtdemo.so' loadclass 'libvtdemo.so' loadclass /d Demo def /o Other def "
                   "5 d.scale 5 o.scale d.handle o.handle ne"),
            "10 15 #1");
}

// "Timer" stays the built-in class; the library's next class is announced all the same.
TEST_F(PluginClassesTest, ANameThatExistsIsSkipped) {
  Install(VT_DEMO_TIMER_PLUGIN, "libvtdemo_timer.so");
  EXPECT_EQ(Caught("'libvtdemo_timer.so' loadclass /t Timer def 0 t.Start /e Extra def 5 e.scale"), "15");
}

// The class lacking an export and those after it are not announced, the message names
// the export, and the procedure's own load of the library is dropped.
TEST_F(PluginClassesTest, RefusalsReachTheScriptAsExceptions) {
  Install(VT_DEMO_NOEXEC_PLUGIN, "libvtdemo_noexec.so");
  std::ofstream(Folder / "broken.so") << "no library";
  fs::copy_file(VT_DEMO_PLUGIN, Cwd / "libvtdemo.so");  // the current folder is not searched
  const std::string noexec = (Folder / "libvtdemo_noexec.so").string();
  const struct {
    std::string code;
    std::string message;
  } cases[] = {
      {"'libvtdemo_noexec.so' loadclass",
       "TDLLScriptClass.Create: function with name 'ExecuteMethod' in DLL '" + noexec + "' not found"},
      {"'libvtdemo.so' loadclass", "LoadScriptClass: DLL with name 'libvtdemo.so' not found"},
      {"'broken.so' loadclass",
       "LoadScriptClass: Unable to load DLL with name '" + (Folder / "broken.so").string() + "'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Caught(c.code), Quoted(c.message)) << c.code;
  EXPECT_FALSE(StorageManager->ScriptClassExists("Demo"));
  EXPECT_FALSE(Mapped("libvtdemo_noexec.so"));
}

// A plug-in object fires events to a script as the script windows do.
TEST_F(PluginClassesTest, APluginClassFiresEvents) {
  InstallEventDispatcher(std::make_unique<TEventDispatcher>());
  StorageManager->AnnounceScriptClass("EventDispatcher", std::make_unique<TEventDispatcherScriptClass>(), 1);
  Install(VT_DEMO_PLUGIN, "libvtdemo.so");
  EXPECT_EQ(RunScript("[B 'libvtdemo.so' loadclass /e EventDispatcher def /OnEv [B ] def "
                      "/id /OnEv e.RegisterEventProcedure def e.StartRecording /o Other def id o.fire e.Play "
                      "dup /Handle get o.handle eq exch /Class get [B 7 o.fire] [B /Msg get] tryexcept ]"),
            "#1 1 'Invalid event id: 7'");
  InstallEventDispatcher(nullptr);
}

using ScriptClassTableTest = ScriptingTest;

// Scripts see the built-in classes in the order of the table, whatever joins it.
TEST_F(ScriptClassTableTest, TheBuiltInClassesKeepTheirOrder) {
  RegisterScriptClasses(*StorageManager);
  const char* const order[] = {"ArchiveManager", "LogFile", "StorageObjectManager", "Timer", "EventDispatcher"};
  int last = -1;
  for (const char* name : order) {
    const int at = StorageManager->ScriptClassDict()->IndexOfAnsi(name);
    EXPECT_GT(at, last) << name;
    last = at;
  }
}

}  // namespace
}  // namespace vt::test
