// The process-monitor application; see ProcessImage.h.
#include "ProcessImage.h"

#include <algorithm>

#include "LittleEndian.h"

namespace drivesim {

namespace {

// The windows live in the working memory and may be written while the drive runs.
constexpr std::uint16_t WindowUsage = UsageRamRead | UsageRamWrite | 0x100;
constexpr std::uint16_t FirstWindowUPID = 0x3030;

// A window as the drive holds it: active, sides allowed (bits 0 to 3: left, right,
// bottom, top) and limits.
struct TWindow {
  int Active, Entry, Exit;
  std::int32_t MinX, MaxX, MinY, MaxY;
};
// Window 1 around the contact, window 2 around the end of the stroke, 3 inactive but set.
constexpr TWindow Windows[] = {
    {1, 0x1, 0x2, 20000, 32000, -300, 600},
    {1, 0x1, 0x8, 42000, 52000, 1200, 3000},
    {0, 0x1, 0x2, 5000, 9000, -100, 100},
};

void AddWindow(std::vector<TImageParameter>& Items, int N, const TWindow& W) {
  const auto upid = [&](int K) { return static_cast<std::uint16_t>(FirstWindowUPID + 16 * (N - 1) + K); };
  Items.push_back(Number(upid(0), 2, WindowUsage, W.Active));
  Items.push_back(Number(upid(1), 2, WindowUsage, 4));
  for (int side = 0; side < 4; ++side) {
    Items.push_back(Number(upid(2 + side), 2, WindowUsage, W.Entry >> side & 1));
    Items.push_back(Number(upid(6 + side), 2, WindowUsage, W.Exit >> side & 1));
  }
  const std::int32_t limits[] = {W.MinX, W.MaxX, W.MinY, W.MaxY};
  for (int k = 0; k < 4; ++k) Items.push_back(Number(upid(10 + k), 4, WindowUsage, limits[k]));
}

// The press stroke: position up to 50 000, the current flat until contact at 30 000,
// then rising to 2 600; afterwards the stroke back, at no current.
std::pair<std::int32_t, std::int32_t> CurvePoint(std::size_t I) {
  constexpr std::int32_t end = 50000, contact = 30000;
  if (I < static_cast<std::size_t>(ProcessCurveLength)) {
    const std::int32_t x = static_cast<std::int32_t>(static_cast<std::int64_t>(end) * I / (ProcessCurveLength - 1));
    if (x < contact) return {x, static_cast<std::int32_t>(I % 7) * 10 - 30};
    const double t = static_cast<double>(x - contact) / (end - contact);
    return {x, static_cast<std::int32_t>(2600 * t * t)};
  }
  return {end - static_cast<std::int32_t>((I - ProcessCurveLength) * 7 % end), 0};
}

}  // namespace

void MakeProcessMonitor(std::vector<TImageParameter>& Items) {
  std::erase_if(Items, [](const TImageParameter& p) { return p.UPID >= 0x3000 && p.UPID < 0x4000; });
  Replace(Items, Text(0x04D8, 16, UsageRomRead, "ApplSwProcMon1.0"));
  for (const TImageParameter& p : ModuleParameters(ApplicationModuleUPID, ProcessMonitorTree, ApplicationTreeID))
    Replace(Items, p);
  // The axes: the variables of position and current.
  Items.push_back(Number(0x3001, 2, 0x0F, 0x3600));
  Items.push_back(Number(0x3002, 2, 0x0F, 0x3601));
  for (int n = 1; n <= 16; ++n) AddWindow(Items, n, n <= 3 ? Windows[n - 1] : TWindow{0, 0, 0, 0, 0, 0, 0});
  std::stable_sort(Items.begin(), Items.end(),
                   [](const TImageParameter& a, const TImageParameter& b) { return a.UPID < b.UPID; });
}

std::vector<TImageParameter> ProcessVariables() {
  std::vector<TImageParameter> items = {
      // The axes follow the motor (MotionControl.h): at rest at 12.5 mm.
      Number(0x3600, 4, UsageRamRead, 125000),
      Number(0x3601, 2, UsageRamRead, 0),
      // Window 2 failed: entered left, left through the bottom, where it may leave
      // through the top only.
      Number(0x3623, 2, UsageRamRead, 0x0002),
  };
  for (int n = 1; n <= 16; ++n)
    items.push_back(Number(static_cast<std::uint16_t>(0x3700 + 16 * (n - 1)), 1, UsageRamRead,
                          n == 1 ? 0x21 : n == 2 ? 0x41 : 0));
  items.push_back(Number(0x3810, 4, UsageRamRead, ProcessCurveLength));
  return items;
}

std::string ProcessCurveBlock(std::size_t Size) {
  std::string block(Size, '\0');
  const std::size_t half = Size / 2;
  const auto word = [](std::int32_t Value) {
    std::string bytes;
    PutLittleEndian(bytes, static_cast<std::uint32_t>(Value), 4);
    return bytes;
  };
  for (std::size_t i = 0; 4 * i + 3 < half; ++i) {
    const auto [x, y] = CurvePoint(i);
    block.replace(4 * i, 4, word(x));
    block.replace(half + 4 * i, 4, word(y));
  }
  return block;
}

}  // namespace drivesim
