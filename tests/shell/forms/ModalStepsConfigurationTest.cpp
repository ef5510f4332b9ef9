// The boxes of a configuration's load and save that went wrong (a damaged file, a drive
// that refuses a value, an item this program does not know), each with the drive going
// while it is open (see ModalStepSweep.h).
#include <gtest/gtest.h>

#include <QLineEdit>

#include <regex>
#include <string>

#include "ModalStepSweep.h"
#include "devices/forms/ModCheckForm.h"
#include "devices/services/ModuleService.h"
#include "runtime/forms/ImportLogDialog.h"
#include "shell/forms/devices/PasswordDialog.h"
#include "update/forms/ImportWarningsForm.h"

using namespace vt;
using namespace vt::test;

namespace {

bool ModuleThere(const char* Device) { return IdleModule(Device) != nullptr; }

// File ▸ Import Configuration of File (the case's file chosen): the drive's configuration
// saved once, with its text changed by Edit.
std::function<bool(const char*)> Imported(const fs::path& File, std::function<void(std::string&)> Edit) {
  return [=](const char* Device) {
    TModuleService* module = IdleModule(Device);
    const fs::path saved = fs::path(File).replace_extension(".saved.vxc2");
    if (!module || !SavedOnce(*module, saved)) return false;
    EditText(saved, File, Edit);
    return Trigger("AcOpen2", Device);
  };
}

// The step that follows the open dialog, which is given File.
std::function<QDialog*()> AfterOpening(const fs::path& File,
                                       std::function<QDialog*()> Next = TModalStepCase().Step) {
  return [=]() -> QDialog* { return ChooseFile(File) ? nullptr : Next(); };
}

// The first match of Pattern replaced.
std::function<void(std::string&)> Replaced(const char* Pattern, std::string By) {
  return [=](std::string& Text) {
    Text = std::regex_replace(Text, std::regex(Pattern), By, std::regex_constants::format_first_only);
  };
}

// The configuration's format version made Version.
std::function<void(std::string&)> FormatVersion(int Version) {
  static const std::string top = "'Vorlix configuration' /Version ";
  return [Version](std::string& Text) {
    const std::size_t at = Text.find(top + "3");
    if (at != std::string::npos) Text.replace(at, top.size() + 1, top + std::to_string(Version));
  };
}

// An item put after the configuration's own (one before them would shift the objects
// that later ones refer to by their place in the file).
std::function<void(std::string&)> WithItem(const std::string& Item) {
  return Replaced("\\] \\]\\s*$", Item + "] ]");
}

// An item of that type and name that holds nothing.
std::string Item(const char* Type, const char* Name) {
  return std::string("[D /Info [D /Type '") + Type + "' /Name '" + Name + "' /Path '" + Type +
         "' /Version 1 ] /Data [A ] ] ";
}

// A load through the command stops the running drive first.
constexpr const char* StopFirst = "The drive is running";

TEST(ModalStepsConfiguration, TheBoxesOfALoadOrSaveThatWentWrongHoldNoLogOut) {
  ExpectChildPasses([] {
    const TempFolder files;
    const auto file = [&files](const char* Name) { return files.Path() / (std::string(Name) + ".vxc2"); };
    const auto import = [&](const char* Name, std::function<void(std::string&)> Edit) {
      return TModalStepCase{.Name = std::string("Import Configuration: ") + Name,
                            .Open = Imported(file(Name), std::move(Edit)),
                            .Step = AfterOpening(file(Name)),
                            .Through = {StopFirst}};
    };
    return SweepModalSteps({
        {.Name = "Configuration load: file corrupted",
         .Open = ConfigurationLoaded(ModuleThere, [](std::string& Text) { Text.resize(Text.size() / 2); })},
        {.Name = "Configuration load: wrong password",
         .Open = ConfigurationLoaded(ModuleThere, Replaced("/L1PW '[^']*'", "/L1PW 'secret'")),
         .Step = After<TPasswordDlg>(nullptr, [](TPasswordDlg& Dialog) { Dialog.PasswordEdt->setText("wrong"); }),
         .User = "USER",
         .Password = "user"},
        import("items damaged", Replaced("/Items \\[A", "/Items 5 /Rest [A")),
        import("old format", FormatVersion(2)),
        import("unknown format",
               [](std::string& Text) {
                 FormatVersion(4)(Text);
                 Replaced("/FirmwareRelease '[^']*'", "")(Text);
               }),
        import("newer software", FormatVersion(4)),
        import("a damaged item", Replaced("/Data '[^']*'( /Default '[^']*' /Max '[^']*' /Min '[^']*' /UPID 4097 )",
                                          "/Data 'many'$1")),
        import("an item of an unknown type", WithItem(Item("Gadgets", "Gadget"))),
        [&] {
          const char* name = "an item of an unknown type, the log";
          TModalStepCase warned = import(name, WithItem(Item("Gadgets", "Gadget")));
          warned.Step = AfterOpening(file(name), After<TShowWarnForm, TImpWarnForm>("ShowBtn"));
          // The log is the program's, not the drive's: it may still be saved.
          warned.Allowed = {"save dialog"};
          return warned;
        }(),
        [&] {
          // The drive refuses a value the load writes.
          TModalStepCase refused = import("a value the drive refuses", [](std::string&) {});
          refused.Open = [open = refused.Open](const char* Device) {
            TModalStepSweep::TheDrive()->Set("fail-writes=4097:1");
            return open(Device);
          };
          return refused;
        }(),
        // The file chosen is a folder.
        {.Name = "Advanced Save: the file not written",
         .Open = [](const char* Device) { return ModuleThere(Device) && Trigger("AdvancedSave", Device); },
         .Step = After<TModCheckForm>("OkBtn"),
         .File = [&files] { return PathToWide(files.Path()); },
         .Through = {"save dialog"},
         .Boxes = {"couldn't save file"}},
    });
  });
}

}  // namespace
