// The test programs' main. Every test runs in the same surroundings on every machine: the
// locale, the time zone, the fonts and the temporary folder are pinned, and the per-user
// folders are the process's own, empty at its start and removed at its end, so that
// neither what a developer's machine has nor what an earlier run left decides a result.
// The processes a test starts (drivesim, the program) inherit all of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The tests' fonts: DejaVu alone (scripts/deps.sh installs it), whatever else the machine
// has, so that every machine measures the same texts. The families the program asks for
// resolve as on a machine with no other fonts: fixed-pitch ones to DejaVu Sans Mono, serif
// ones to DejaVu Serif, every other to DejaVu Sans.
constexpr const char* FontConfig = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <alias binding="strong"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="strong"><family>Courier New</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="strong"><family>Courier</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="strong"><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias binding="strong"><family>Times New Roman</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias binding="strong"><family>Times</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <match target="pattern">
    <edit name="family" mode="append_last"><string>DejaVu Sans</string></edit>
  </match>
  <match target="pattern">
    <edit name="antialias" mode="append"><bool>true</bool></edit>
    <edit name="hinting" mode="append"><bool>true</bool></edit>
    <edit name="hintstyle" mode="append"><const>hintslight</const></edit>
  </match>
</fontconfig>
)";

void Set(const char* Name, const std::string& Value) {
  if (::setenv(Name, Value.c_str(), 1) != 0) throw std::runtime_error(std::string("cannot set ") + Name);
}

// Private, as the runtime folder must be or Qt refuses it.
fs::path MakeFolder(const fs::path& Path) {
  fs::create_directories(Path);
  fs::permissions(Path, fs::perms::owner_all, fs::perm_options::replace);
  return Path;
}

// What a desktop session sets that changes the texts or measures of windows.
constexpr const char* DesktopVariables[] = {
    "LANGUAGE",    "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",         "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
    "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI",  "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY"};

// The variable that names a pinned environment's folder: a test program that a test runs
// again in a child (a death test) keeps its parent's.
constexpr const char* PinnedRoot = "VT_TEST_ROOT";

class TTestEnvironment {
 public:
  TTestEnvironment() {
    if (std::getenv(PinnedRoot)) return;
    FRoot = MakeRoot();
    Set(PinnedRoot, FRoot.string());
    Set("LC_ALL", "C.UTF-8");
    Set("TZ", "UTC0");
    // Headless, at the screens' own scale and in Qt's own style, as a desktop's settings
    // would change every window's measures.
    Set("QT_QPA_PLATFORM", "offscreen");
    for (const char* name : DesktopVariables) ::unsetenv(name);
    // Paths below it are shown in windows whose room is measured.
    Set("TMPDIR", "/tmp");
    Set("HOME", MakeFolder(FRoot / "home").string());
    Set("XDG_CONFIG_HOME", MakeFolder(FRoot / "home/.config").string());
    Set("XDG_DATA_HOME", MakeFolder(FRoot / "home/.local/share").string());
    Set("XDG_STATE_HOME", MakeFolder(FRoot / "home/.local/state").string());
    Set("XDG_CACHE_HOME", MakeFolder(FRoot / "home/.cache").string());
    Set("XDG_RUNTIME_DIR", MakeFolder(FRoot / "runtime").string());
    const fs::path fonts = FRoot / "fonts.conf";
    if (!(std::ofstream(fonts) << FontConfig).flush()) throw std::runtime_error("cannot write " + fonts.string());
    Set("FONTCONFIG_FILE", fonts.string());
  }
  ~TTestEnvironment() {
    // Not in a child that a test forked and that ends through here too.
    if (FRoot.empty() || ::getpid() != FOwner) return;
    std::error_code ec;
    fs::remove_all(FRoot, ec);
  }
  TTestEnvironment(const TTestEnvironment&) = delete;
  TTestEnvironment& operator=(const TTestEnvironment&) = delete;

 private:
  static fs::path MakeRoot() {
    std::string path = "/tmp/vt-run-XXXXXX";
    if (!::mkdtemp(path.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + path);
    return path;
  }

  const pid_t FOwner = ::getpid();
  fs::path FRoot;
};

}  // namespace

int main(int argc, char** argv) {
  TTestEnvironment environment;
  std::setlocale(LC_ALL, "");
  ::tzset();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
