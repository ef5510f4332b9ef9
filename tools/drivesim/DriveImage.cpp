// The firmware's info nodes; see DriveImage.h.
#include "DriveImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "LittleEndian.h"
#include "ProcessImage.h"

namespace drivesim {

namespace {

// Tree nodes end with the complete name (76 + 62), filled to whole 4-byte words so that
// any data size reads them.
constexpr std::size_t TreeNodeSize = 140;
constexpr std::size_t InfoTextOffset = 80;

void PutInt(std::string& Bytes, std::size_t At, std::uint32_t Value, int Size) {
  for (int i = 0; i < Size; ++i) Bytes[At + i] = static_cast<char>(Value >> (8 * i) & 0xFF);
}

void PutText(std::string& Bytes, std::size_t At, const std::string& Text, std::size_t Size) {
  Bytes.replace(At, Size, Text.substr(0, Size).append(Size - std::min(Size, Text.size()), '\0'));
}

std::vector<std::string> Split(const std::string& Text, char Separator) {
  std::vector<std::string> parts;
  std::istringstream in(Text);
  for (std::string part; std::getline(in, part, Separator);) parts.push_back(part);
  return parts;
}

// A tree's complete name "<base>_<series>_V<major>S<minor>_<beta>" in its parts;
// missing parts stay empty or 0.
struct TTreeName {
  std::string Base, Series, Beta;
  unsigned Major = 0, Minor = 0;
};

TTreeName SplitTree(const std::string& Name) {
  std::vector<std::string> parts = Split(Name, '_');
  parts.resize(4);
  TTreeName tree{parts[0], parts[1], parts[3]};
  std::sscanf(parts[2].c_str(), "V%uS%u", &tree.Major, &tree.Minor);
  return tree;
}

void PutTree(std::string& Bytes, const std::string& Name) {
  const TTreeName tree = SplitTree(Name);
  PutInt(Bytes, 6, tree.Major << 8 | tree.Minor, 2);
  PutText(Bytes, 12, tree.Base, 16);
  PutText(Bytes, 28, tree.Series, 16);
  PutInt(Bytes, 44, tree.Major, 2);
  PutInt(Bytes, 46, tree.Minor, 2);
  PutText(Bytes, 48, tree.Beta, 16);
  PutText(Bytes, 76, Name, 62);
}

std::string LittleEndian(std::int64_t Value, std::uint8_t Size) {
  std::string bytes;
  PutLittleEndian(bytes, static_cast<std::uint64_t>(Value), Size);
  return bytes;
}

// The firmware modules, the application last; a module's tree ID is its place in the
// list from 1, as its tree node's sub type.
struct TModule {
  std::uint16_t FirstUPID;
  const char* Tree;
};
constexpr TModule Modules[] = {{0x0514, "VXOS_VX2_V4S1_0"},
                               {0x053C, "VXMC_VX2_V4S1_0"},
                               {0x0564, "VXIFETH_VX2_V2S0_0"},
                               {ApplicationModuleUPID, "VXAPSERVO_VX2_V3S2_0"}};
static_assert(std::size(Modules) == ApplicationTreeID);

}  // namespace

TImageParameter Number(std::uint16_t UPID, std::uint8_t Size, std::uint16_t AddrUsage, std::int64_t Stored,
                       std::int64_t Working) {
  return {UPID, Size, AddrUsage, false, LittleEndian(Stored, Size), LittleEndian(Working, Size), std::nullopt};
}

TImageParameter Number(std::uint16_t UPID, std::uint8_t Size, std::uint16_t AddrUsage, std::int64_t Value) {
  return Number(UPID, Size, AddrUsage, Value, Value);
}

TImageParameter Text(std::uint16_t UPID, std::uint8_t Size, std::uint16_t AddrUsage, const std::string& Value) {
  std::string text = Value;
  text.resize(Size, '\0');
  return {UPID, Size, AddrUsage, true, text, text, std::nullopt};
}

std::vector<TImageParameter> ModuleParameters(std::uint16_t FirstUPID, const std::string& Tree,
                                              std::uint16_t TreeID) {
  const TTreeName tree = SplitTree(Tree);
  const auto upid = [FirstUPID](int Offset) { return static_cast<std::uint16_t>(FirstUPID + Offset); };
  return {Text(FirstUPID, 32, UsageRomRead, Tree),
          Text(upid(0x14), 16, UsageRomRead, tree.Base),
          Text(upid(0x19), 16, UsageRomRead, tree.Series),
          Number(upid(0x1E), 2, UsageRomRead, tree.Major),
          Number(upid(0x1F), 2, UsageRomRead, tree.Minor),
          Text(upid(0x20), 16, UsageRomRead, tree.Beta),
          Number(upid(0x25), 2, UsageRomRead, TreeID)};
}

void Replace(std::vector<TImageParameter>& Items, const TImageParameter& Parameter) {
  for (TImageParameter& p : Items)
    if (p.UPID == Parameter.UPID) p = Parameter;
}

namespace {

std::vector<TImageParameter> CurrentParameters();

// The older servo application in place of the current one's parameters.
void MakeOlder(std::vector<TImageParameter>& Items) {
  std::erase_if(Items, [](const TImageParameter& p) { return p.UPID == 0x3017; });
  Replace(Items, Number(0x3000, 2, 0x0F, 300));
  Replace(Items, Text(0x04D8, 16, 0x04, "VX2 Servo 3.1"));
  // The module's identification follows its tree: version 3, sub-version 1.
  for (const TImageParameter& p : ModuleParameters(ApplicationModuleUPID, OlderServoTree, ApplicationTreeID))
    Replace(Items, p);
  const auto at = std::find_if(Items.begin(), Items.end(), [](const TImageParameter& p) { return p.UPID > 0x300B; });
  Items.insert(at, Number(0x300B, 2, 0x0F, 100));
}

// The description files' defaults where the drive's stored values differ from them, so
// that a drive set to its defaults holds what an offline device shows.
void SetDefaults(std::vector<TImageParameter>& Items) {
  const std::pair<std::uint16_t, std::int64_t> numbers[] = {
      {0x0200, 0}, {0x1010, 0}, {0x1020, 4096}, {0x1023, 0}, {0x102C, 0}, {0x1514, 0}, {0x2003, 0},
      {0x2008, 0}, {0x3002, 0}, {0x300F, 0},    {0x3016, 0}, {0x3104, 0}, {0x3017, 0x3FE0000000000000}};
  const std::uint16_t emptyTexts[] = {0x184C, 0x186F};
  for (TImageParameter& p : Items) {
    for (const auto& [upid, value] : numbers)
      if (p.UPID == upid) p.Default = LittleEndian(value, p.Size);
    if (std::find(std::begin(emptyTexts), std::end(emptyTexts), p.UPID) != std::end(emptyTexts))
      p.Default = std::string(p.Size, '\0');
  }
}

}  // namespace

std::vector<TImageParameter> SampleParameters(TRelease Release) {
  std::vector<TImageParameter> items = CurrentParameters();
  SetDefaults(items);
  if (Release == TRelease::Older) MakeOlder(items);
  if (Release == TRelease::ProcMon) MakeProcessMonitor(items);
  return items;
}

namespace {

// The UPIDs after a text, one for each four of its bytes, carry its characters in
// raw-data files: neither this list nor the variables put another entry there.
std::vector<TImageParameter> CurrentParameters() {
  std::vector<TImageParameter> items = {
      // The operating system: identification and release numbers, the serial number as the
      // safety report names it, a text folder, the fan's bit option, the project file, the
      // drive's name and identification texts, each firmware module's (below) and the
      // safety module's tree, the unit system, the rotary factors of position, time,
      // velocity and acceleration (doubles in two halves) and the gear, the developer's
      // switches.
      Number(0x0001, 2, 0x04, 1025),
      Number(0x0008, 4, 0x04, 3073),
      Number(0x0034, 2, 0x04, 4),
      Number(0x0035, 2, 0x04, 1),
      // How the correction tables are loaded at start: reluctance, friction.
      Number(0x007A, 2, 0x0F, 0),
      Number(0x007B, 2, 0x0F, 0),
      // The drive's ordering article number, which the dashboard shows.
      Text(0x007D, 16, 0x04, "0150-1001"),
      Text(0x0086, 16, 0x04, "00011234"),
      Text(0x0110, 16, 0x0F, "Axis 1"),
      Number(0x0115, 1, 0x0F, 1),
      Number(0x0200, 1, 0x0F, -3),
      Number(0x0202, 2, 0x0F, 0),
      Text(0x02D0, 32, 0x0F, ""),
      Number(0x0300, 8, 0x05, 3600000, 3600123),
      Number(0x0301, 2, 0x0F, 0),
      Text(0x03E8, 16, 0x0F, "Axis 1"),
      Text(0x03F2, 16, 0x04, "VX2-S-1200"),
      Text(0x03FC, 16, 0x04, "VX2 Servo"),
      Text(0x0410, 16, 0x04, "00011234"),
      Text(0x041A, 16, 0x04, "HW 2.0"),
      Text(0x0424, 16, 0x04, "VX2 4.1.0 Sim"),
      Text(0x042E, 16, 0x04, "VX2 OS 4.1"),
      Text(0x0460, 16, 0x04, "VX2 MC 4.1"),
      Text(0x049C, 16, 0x04, "VX2 ETH 2.0"),
      Text(0x04D8, 16, 0x04, "VX2 Servo 3.2"),
  };
  // Each firmware module's tree, names, versions and tree ID.
  for (std::uint16_t id = 1; id <= ApplicationTreeID; ++id) {
    const TModule& module = Modules[id - 1];
    const std::vector<TImageParameter> parameters = ModuleParameters(module.FirstUPID, module.Tree, id);
    items.insert(items.end(), parameters.begin(), parameters.end());
  }
  items.insert(items.end(), {
      Text(0x05B2, 32, 0x04, "VXSAFETY_VX2_V1S0_0"),
      Number(0x0800, 2, 0x0F, 2),
      Number(0x0801, 4, 0x0F, 0),
      Number(0x0802, 4, 0x0F, 0),
      Number(0x0803, 4, 0x0F, 0),
      Number(0x0804, 4, 0x0F, 0),
      Number(0x0805, 4, 0x0F, 1072693248),
      Number(0x0806, 4, 0x0F, 1072693248),
      Number(0x0807, 4, 0x0F, 1072693248),
      Number(0x0808, 4, 0x0F, 1072693248),
      Number(0x0809, 2, 0x0F, 1),
      Number(0x080A, 2, 0x0F, 1),
      Number(0x080B, 2, 0x0F, 0),
      Number(0x080C, 4, 0x0F, 0),
      Number(0x080D, 4, 0x0F, 0),
      Number(0x080E, 4, 0x0F, 1000000),
      Number(0x0CCA, 2, 0x0F, 1),
      // Motion control, with a status mask shown in hexadecimal, the axis's name and the
      // master source of cam curves; 0x1514 is the device UPID of 0x1014.
      Number(0x1000, 2, 0x0F, 1000),
      Number(0x1001, 4, 0x0F, 100000),
      Number(0x1004, 2, 0x0F, 5000),
      Number(0x1010, 4, 0x0F, -5000),
      Number(0x1011, 2, 0x10F, 10),
      Number(0x1012, 8, 0x05, 12, 42),
      Number(0x1013, 8, 0x01, -123456789012),
      Number(0x1020, 2, 0x0F, 4112),
      Number(0x1021, 4, 0x01, 0),
      Number(0x1022, 2, 0x03, 4096),
      Number(0x1023, 2, 0x0F, 1),
      Number(0x1024, 2, 0x0F, 0x00FF),
      Number(0x102C, 1, 0x0F, 1),
      Number(0x102D, 1, 0x0F, 1),
      Number(0x102E, 2, 0x0F, 0),
      Number(0x102F, 4, 0x0F, 0),
      // Homing: the home position, the slider's home position on the stator and the
      // initial position (0.1 µm: 0, 150 mm, 10 mm), the count direction (positive), the
      // slider's direction (regular).
      Number(0x1030, 4, 0x0F, 0),
      Number(0x1031, 4, 0x0F, 1500000),
      Number(0x1032, 4, 0x0F, 100000),
      Number(0x1033, 1, 0x0F, 1),
      Number(0x1034, 1, 0x0F, 0),
      // The dashboard's temperature thresholds (degrees C): power stage warning and error.
      Number(0x1040, 2, 0x0F, 80),
      Number(0x1041, 2, 0x0F, 95),
      // The X4 connector's IO: the inversions of X4.5, X4.6, X4.3, X4.4, then their
      // functions.
      Number(0x104B, 2, 0x0F, 0),
      Number(0x104C, 2, 0x0F, 0),
      Number(0x1052, 2, 0x0F, 0),
      Number(0x1053, 2, 0x0F, 0),
      Number(0x1060, 2, 0x0F, 0),
      Number(0x1061, 2, 0x0F, 0),
      Number(0x1070, 2, 0x0F, 0),
      Number(0x1072, 2, 0x0F, 0),
      Text(0x1100, 20, 0x0F, "Axis"),
      // The motion kind (1 linear, 2 rotative) and the rotative range.
      Number(0x1195, 2, 0x0F, 1),
      Number(0x1198, 2, 0x0F, 0),
      Number(0x1199, 4, 0x0F, 0x3F800000),
      Number(0x119A, 4, 0x0F, 0),
      Number(0x11DC, 4, 0x0F, 36),
      Number(0x1234, 2, 0x0F, 258),
      // The dashboard's motor coil temperatures (degrees C): warning, error, low error.
      Number(0x1251, 2, 0x0F, 100),
      Number(0x1252, 2, 0x0F, 120),
      Number(0x1253, 2, 0x0F, -10),
      // The correction tables: reluctance and friction on, friction compensation by the
      // demand velocity, its current decrement off.
      Number(0x1380, 2, 0x0F, 1),
      Number(0x1381, 2, 0x0F, 1),
      Number(0x1382, 2, 0x0F, 2),
      Number(0x1396, 2, 0x0F, 0),
      // The software position limits, 0.1 µm.
      Number(0x146E, 4, 0x0F, 0),
      Number(0x146F, 4, 0x0F, 1000000),
      // The firmware's feature words, by which definition files name the features they need.
      Number(0x123B, 4, 0x04, 0x5),
      Number(0x123C, 4, 0x04, 0),
      Number(0x123D, 4, 0x04, 0),
      // The position controller's gains P, D and I, which the configuration page tunes while
      // the motor runs.
      Number(0x13A2, 4, 0x10F, 150),
      Number(0x13A3, 4, 0x10F, 2),
      Number(0x13A4, 4, 0x10F, 10),
      // The control panel: the control word's force mask and interface copy mask, one
      // flag per bit, the run mode and the divisors of 16-bit scaled motion values.
      Number(0x13EC, 2, 0x0F, 0),
      Number(0x13ED, 2, 0x0F, 0),
      Number(0x13EE, 2, 0x0F, 0),
      Number(0x13EF, 2, 0x0F, 0),
      Number(0x13F0, 2, 0x0F, 0),
      Number(0x13F1, 2, 0x0F, 0),
      Number(0x13F2, 2, 0x0F, 0),
      Number(0x13F3, 2, 0x0F, 0),
      Number(0x13F4, 2, 0x0F, 0),
      Number(0x13F5, 2, 0x0F, 0),
      Number(0x13F6, 2, 0x0F, 0),
      Number(0x13F7, 2, 0x0F, 0),
      Number(0x13F8, 2, 0x0F, 0),
      Number(0x13F9, 2, 0x0F, 0),
      Number(0x13FA, 2, 0x0F, 0),
      Number(0x13FB, 2, 0x0F, 0),
      Number(0x1400, 2, 0x0F, 1),
      Number(0x1401, 2, 0x0F, 1),
      Number(0x1402, 2, 0x0F, 1),
      Number(0x1403, 2, 0x0F, 1),
      Number(0x1404, 2, 0x0F, 0),
      Number(0x1405, 2, 0x0F, 0),
      Number(0x1406, 2, 0x0F, 0),
      Number(0x1407, 2, 0x0F, 0),
      Number(0x1408, 2, 0x0F, 0),
      Number(0x1409, 2, 0x0F, 0),
      Number(0x140A, 2, 0x0F, 0),
      Number(0x140B, 2, 0x0F, 0),
      Number(0x140C, 2, 0x0F, 0),
      Number(0x140D, 2, 0x0F, 0),
      Number(0x140E, 2, 0x0F, 0),
      Number(0x140F, 2, 0x0F, 0),
      Number(0x1450, 2, 0x0F, 1),
      Number(0x1455, 2, 0x0F, 10),
      Number(0x1456, 2, 0x0F, 10),
      Number(0x1457, 2, 0x0F, 100),
      Number(0x1458, 2, 0x0F, 1000),
      // The configuration page's rise and fall move: positions in 0.1 µm, velocities in
      // µm/s, accelerations in 10 µm/s², jerks in 100 µm/s³, wait times in ms, profiles;
      // written while the motor runs, as the gains are.
      Number(0x145A, 4, 0x10F, 0),
      Number(0x145B, 4, 0x10F, 5000000),
      Number(0x145C, 4, 0x10F, 2000000),
      Number(0x145D, 4, 0x10F, 2000000),
      Number(0x145E, 4, 0x10F, 50000000),
      Number(0x145F, 4, 0x10F, 100000),
      Number(0x1460, 4, 0x10F, 5000000),
      Number(0x1461, 4, 0x10F, 2000000),
      Number(0x1462, 4, 0x10F, 2000000),
      Number(0x1463, 4, 0x10F, 50000000),
      Number(0x147D, 4, 0x10F, 0),
      Number(0x147E, 4, 0x10F, 0),
      Number(0x14F0, 2, 0x10F, 1),
      Number(0x14F1, 2, 0x10F, 1),
      Number(0x1514, 1, 0x0F, 1),
      Number(0x172A, 2, 0x0F, 1),
      // The motor model the motor wizard computes: force constant, strokes, zero
      // position, commutation period, coil resistance, temperatures and thermal model.
      Number(0x1800, 4, 0x0F, 0),
      Number(0x1801, 4, 0x0F, 0),
      Number(0x1802, 4, 0x0F, 0),
      Number(0x1803, 4, 0x0F, 0),
      Number(0x1804, 4, 0x0F, 0),
      Number(0x1805, 4, 0x0F, 0),
      Number(0x1806, 2, 0x0F, 0),
      Number(0x1807, 2, 0x0F, 0),
      Number(0x1808, 4, 0x0F, 0),
      Number(0x1809, 4, 0x0F, 0),
      Number(0x180A, 4, 0x0F, 0),
      Number(0x180B, 4, 0x0F, 0),
      Number(0x180C, 4, 0x0F, 0),
      Number(0x180D, 4, 0x0F, 0),
      // The generic motor's BEMF unit and temperature sensor, as codes of the actuator file's choices.
      Number(0x180E, 2, 0x0F, 0),
      Number(0x180F, 2, 0x0F, 0),
      // The actuator's flange, cables, guide unit and cooling, the generic motor's commutation
      // start, angle source and phase search, the position correction, the moved part and the
      // force sensor with its direction, as codes of the actuator file's choices; the load's
      // additional mass (mg); the slider as the file's own choice, not the slider's identity.
      Number(0x1810, 2, 0x0F, 0),
      Number(0x1811, 2, 0x0F, 0),
      Number(0x1812, 2, 0x0F, 0),
      Number(0x1813, 2, 0x0F, 0),
      Number(0x1814, 2, 0x0F, 0),
      Number(0x1815, 2, 0x0F, 0),
      Number(0x1816, 2, 0x0F, 0),
      Number(0x1817, 2, 0x0F, 0),
      Number(0x1818, 2, 0x0F, 0),
      Number(0x1819, 2, 0x0F, 0),
      Number(0x181A, 2, 0x0F, 0),
      Number(0x181B, 2, 0x0F, 0),
      Number(0x181C, 2, 0x0F, 0),
      Number(0x181D, 2, 0x0F, 0),
      Number(0x181E, 4, 0x0F, 0),
      Number(0x181F, 2, 0x0F, 0),
      // The correction tables' measurement: control parameter set, storage (0 RAM, 1
      // ROM), linearising mode, range (0.1 µm), measuring current (%), velocity (µm/s) and
      // acceleration (10 µm/s²), which tables to measure, compensation type.
      Number(0x1735, 2, 0x0F, 0),
      Number(0x1736, 2, 0x0F, 0),
      Number(0x173E, 2, 0x0F, 0),
      Number(0x173F, 4, 0x0F, 0),
      Number(0x1740, 4, 0x0F, 1000000),
      Number(0x1741, 2, 0x0F, 50),
      Number(0x1742, 4, 0x0F, 50000),
      Number(0x1743, 4, 0x0F, 50000),
      Number(0x174A, 2, 0x0F, 1),
      Number(0x174B, 2, 0x0F, 1),
      Number(0x174F, 2, 0x0F, 0),
      // The motor wizard's actuator file (whose definition data/Motors_7 holds), stator
      // identity, run flag, slider identity and module file (none); the module identity,
      // of a drive in no module.
      Text(0x184C, 32, 0x0F, "VX-LM2040"),
      // The dashboard's motor cable: type (2, Q71) and length (m).
      Number(0x1856, 2, 0x0F, 2),
      Number(0x1858, 2, 0x0F, 3),
      Number(0x186C, 4, 0x0F, 0),
      Number(0x186D, 2, 0x0F, 0),
      Number(0x186E, 4, 0x0F, 0),
      Text(0x186F, 16, 0x0F, ""),
      // The actuator's variant and article number, which data/Motors_7/Art_Description.csv
      // names: 0150-2501.
      Number(0x1884, 2, 0x0F, 2501),
      Number(0x188E, 2, 0x0F, 150),
      Number(0x18C2, 2, 0x04, 65535),
      Number(0x18C3, 2, 0x04, 0),
      Number(0x18C4, 2, 0x04, 0),
      Text(0x18C5, 4, 0x04, "A1"),
      // The Ethernet interface.
      Number(0x2000, 4, 0x0F, 2130706433),
      Number(0x2001, 2, 0x0F, 41000),
      Number(0x2002, 1, 0x0F, 20),
      Number(0x2003, 1, 0x0F, -2),
      Number(0x2004, 4, 0x0F, 1448620593),
      Number(0x2005, 2, 0x0F, 1),
      Number(0x2008, 4, 0x0F, 100),
      // The servo application; 0x3104 is the device UPID of 0x3004.
      Number(0x3000, 2, 0x0F, 500),
      Number(0x3001, 4, 0x10F, 2000),
      Number(0x3002, 1, 0x0F, 2),
      Number(0x3003, 2, 0x0F, 3000),
      Text(0x3005, 16, 0x0F, "Servo"),
      Number(0x300A, 2, 0x0F, 0),
      Number(0x300E, 8, 0x05, 1000000, 1000500),
      Number(0x300F, 8, 0x0F, -2),
      Number(0x3016, 4, 0x0F, 2),
      Number(0x3017, 8, 0x0F, 0x3FF4000000000000),
      Number(0x3104, 2, 0x0F, -2),
      // The safety module's type, which names its report files with the serial number
      // 0x0086; the module's own parameters are not drive parameters (SafetyParameters).
      Text(0x4780, 16, 0x04, "VX2-SAFE-1"),
  });
  return items;
}

}  // namespace

std::vector<TImageParameter> SampleVariables() {
  std::vector<TImageParameter> items = {
      // The operating system's drive state: status word, error code, operating time.
      Number(0x0640, 2, UsageRamRead, 0x0027),
      Number(0x0641, 2, UsageRamRead, 0),
      Number(0x0642, 4, UsageRamRead, 3600),
      // The DC link voltage and the drive's temperature the motor wizard shows.
      Number(0x06A4, 2, UsageRamRead, 48),
      Number(0x06A6, 2, UsageRamRead, 35),
      // The drive clock's high and low halves (live: milliseconds since the drive
      // started) and a counter of the reads that reach it (live); the configuration's
      // identity and revision, which a configuration save reads first.
      Number(0x0263, 4, UsageRamRead, 0),
      Number(0x0262, 4, UsageRamRead, 0),
      Number(0x0643, 2, UsageRamRead, 0),
      Number(0x0083, 4, UsageRamRead | UsageRamWrite, 0x00C0FFEE),
      Number(0x0082, 4, UsageRamRead | UsageRamWrite, 7),
      // Motion control: actual and demand position (12.5 mm), velocity, following error
      // (MotionControl.h computes them) and the developer's loop diagnostics.
      Number(0x1600, 4, UsageRamRead, 125000),
      Number(0x1601, 4, UsageRamRead | UsageRamWrite, 125000),
      Number(0x1602, 4, UsageRamRead, 0),
      // A position signal, a sawtooth through 0 (live).
      Number(0x1605, 4, UsageRamRead, 0),
      Number(0x1603, 4, UsageRamRead, 0),
      Number(0x1604, 2, UsageRamRead, 0x00A5),
      // The service data, one of every type, written and read back; 0x1680 is the device
      // UPID of 0x1615.
      Number(0x1610, 1, UsageRamRead | UsageRamWrite, 5),
      Number(0x1611, 1, UsageRamRead | UsageRamWrite, -3),
      Number(0x1612, 2, UsageRamRead | UsageRamWrite, 480),
      Number(0x1613, 2, UsageRamRead | UsageRamWrite, -12),
      Number(0x1614, 4, UsageRamRead | UsageRamWrite, 123456),
      Number(0x1680, 4, UsageRamRead | UsageRamWrite, -2500),
      Number(0x1616, 6, UsageRamRead | UsageRamWrite, 0x123456789A),
      Number(0x1617, 6, UsageRamRead | UsageRamWrite, 0xFFFFFFFFFFFB),
      Number(0x1618, 8, UsageRamRead | UsageRamWrite, 3600000),
      Number(0x1619, 8, UsageRamRead | UsageRamWrite, -42),
      Number(0x161A, 2, UsageRamRead | UsageRamWrite, 1),
      Number(0x161B, 4, UsageRamRead | UsageRamWrite, 0x3FC00000),
      Number(0x161C, 8, UsageRamRead | UsageRamWrite, 0x3FF0000000000000),
      Number(0x161D, 1, UsageRamRead | UsageRamWrite, 1),
      Number(0x161E, 2, UsageRamRead | UsageRamWrite, 2),
      Number(0x161F, 4, UsageRamRead | UsageRamWrite, 70000),
      Text(0x1620, 16, UsageRamRead | UsageRamWrite, "Axis X"),
      Number(0x1625, 4, UsageRamRead, 125000),
      // The developer's cycle load.
      Number(0x1626, 4, UsageRamRead, 42),
      // The control panel's words, positions, dashboard values and IO (MotionControl.h
      // computes most of them), its motion command interface and the captions of the
      // words' bits.
      Number(0x1771, 2, UsageRamRead | UsageRamWrite, 0),
      Number(0x1774, 2, UsageRamRead | UsageRamWrite, 0),
      Number(0x1770, 2, UsageRamRead, 0),
      Number(0x1775, 2, UsageRamRead, 0),
      Number(0x1776, 2, UsageRamRead, 0),
      Number(0x1777, 4, UsageRamRead, 125000),
      Number(0x1778, 4, UsageRamRead, 125000),
      Number(0x17AA, 2, UsageRamRead, 100),
      Number(0x177A, 2, UsageRamRead, 0),
      Number(0x177B, 2, UsageRamRead, 0),
      Number(0x177C, 2, UsageRamRead, 0),
      Number(0x177D, 2, UsageRamRead, 0),
      Number(0x177E, 2, UsageRamRead, 24),
      Number(0x177F, 2, UsageRamRead, 48),
      Number(0x1784, 2, UsageRamRead | UsageRamWrite, 1),
      Number(0x17C2, 2, UsageRamRead, 30),
      Number(0x17C3, 2, UsageRamRead, 35),
      Number(0x17C4, 2, UsageRamRead, 42),
      Number(0x17C5, 4, UsageRamRead, 0),
      Number(0x17C6, 2, UsageRamRead, 0),
      Number(0x17C7, 4, UsageRamRead, 0),
      Text(0x17C8, 16, UsageRamRead, "LR-00042"),
      Number(0x17CE, 2, UsageRamRead, 0),
      Number(0x1C6A, 4, UsageRamRead, 0),
      Number(0x17AE, 2, UsageRamRead | UsageRamWrite, 0),
      Number(0x17AF, 2, UsageRamRead | UsageRamWrite, 0),
      Number(0x17B1, 2, UsageRamRead | UsageRamWrite, 0),
      Number(0x17B2, 2, UsageRamRead | UsageRamWrite, 0),
      Number(0x17AD, 2, UsageRamRead, 0),
      Number(0x17B0, 2, UsageRamRead, 0),
      Number(0x17A0, 2, UsageRamRead | UsageRamWrite, 0),
      Text(0x17D4, 32, UsageRamRead | UsageRamWrite, ""),
      // The safety module's words (control value and mask, system state 4 "running", error
      // state and code, cyclic communication lost), its IO (both STO inputs high) and its
      // function states (safely limited speed on).
      Number(0x179C, 2, UsageRamRead, 0),
      Number(0x179D, 2, UsageRamRead, 0),
      Number(0x17CB, 2, UsageRamRead, 4),
      Number(0x17CC, 2, UsageRamRead, 0),
      Number(0x17CD, 2, UsageRamRead, 0),
      Number(0x1ADF, 2, UsageRamRead, 0),
      Number(0x17B8, 2, UsageRamRead, 1),
      Number(0x17B9, 2, UsageRamRead, 1),
      Number(0x17BA, 2, UsageRamRead, 0),
      Number(0x17BB, 2, UsageRamRead, 0),
      Number(0x17C9, 2, UsageRamRead, 0),
      Number(0x17CA, 2, UsageRamRead, 0),
      Number(0x1AD0, 2, UsageRamRead, 0),
      Number(0x1AD1, 2, UsageRamRead, 0),
      Number(0x1AD2, 2, UsageRamRead, 1),
      Number(0x1AD4, 2, UsageRamRead, 0),
      Number(0x1AD3, 2, UsageRamRead, 0),
      Number(0x17F9, 2, UsageRamRead, 0),
      Number(0x17FA, 2, UsageRamRead, 0),
      Number(0x17FB, 2, UsageRamRead, 0),
      Number(0x17FC, 2, UsageRamRead, 0),
      Number(0x17FD, 2, UsageRamRead, 0),
      Number(0x17FE, 2, UsageRamRead, 0),
      Number(0x17FF, 2, UsageRamRead, 0),
      Number(0x17F8, 2, UsageRamRead, 0),
      // The drive's error text.
      Text(0x1D9B, 32, UsageRamRead, ""),
      // What the configuration page records: demand and actual position, their
      // difference (0.1 µm) and the current.
      Number(0x1B8A, 4, UsageRamRead, 125000),
      Number(0x1B8D, 4, UsageRamRead, 125000),
      Number(0x1B90, 4, UsageRamRead, 0),
      Number(0x1B97, 2, UsageRamRead, 0),
      Number(0x17A1, 2, UsageRamRead, 0),
      Number(0x17A2, 4, UsageRamRead, 0),
      Number(0x17A3, 4, UsageRamRead, 0),
      Number(0x17A4, 4, UsageRamRead, 0),
      Number(0x17A5, 4, UsageRamRead, 0),
      Number(0x17A6, 4, UsageRamRead, 0),
      Number(0x17A7, 4, UsageRamRead, 0),
      Number(0x17A8, 4, UsageRamRead, 0),
      Number(0x17A9, 4, UsageRamRead, 0),
      Number(0x1772, 2, UsageRamRead, 0),
      Number(0x1D56, 2, UsageRamRead, 0),
      Number(0x1D57, 2, UsageRamRead, 0),
      Number(0x1D58, 2, UsageRamRead, 0),
      Number(0x1D59, 2, UsageRamRead, 0),
      Number(0x1D5A, 2, UsageRamRead, 0),
      Number(0x1D5B, 2, UsageRamRead, 0),
      Number(0x1D5C, 2, UsageRamRead, 0),
      Number(0x1D5D, 2, UsageRamRead, 0),
      Number(0x1D5E, 2, UsageRamRead, 0),
      Number(0x1D5F, 2, UsageRamRead, 0),
      Number(0x1D60, 2, UsageRamRead, 0),
      Number(0x1D61, 2, UsageRamRead, 0),
      Number(0x1D62, 2, UsageRamRead, 0),
      Number(0x1D63, 2, UsageRamRead, 0),
      Number(0x1D65, 2, UsageRamRead, 0),
      Number(0x1D6A, 2, UsageRamRead, 0),
      Number(0x1D6B, 2, UsageRamRead, 0),
      Number(0x1D6C, 2, UsageRamRead, 0),
      Number(0x1D6D, 2, UsageRamRead, 0),
      Number(0x1D6E, 2, UsageRamRead, 0),
      Number(0x1D6F, 2, UsageRamRead, 0),
      Number(0x1D70, 2, UsageRamRead, 0),
      Number(0x1D71, 2, UsageRamRead, 0),
      Number(0x1D72, 2, UsageRamRead, 0),
      Number(0x1D73, 2, UsageRamRead, 0),
      Number(0x1D74, 2, UsageRamRead, 0),
      Number(0x1D75, 2, UsageRamRead, 0),
      Number(0x1D76, 2, UsageRamRead, 0),
      Number(0x1D77, 2, UsageRamRead, 0),
      Number(0x1D7E, 2, UsageRamRead, 0),
      Number(0x1D7F, 2, UsageRamRead, 0),
      Number(0x1D80, 2, UsageRamRead, 0),
      Number(0x1D81, 2, UsageRamRead, 0),
      Number(0x1D82, 2, UsageRamRead, 0),
      Number(0x1D84, 2, UsageRamRead, 0),
      Number(0x1D85, 2, UsageRamRead, 0),
      // The operating time in whole hours and milliseconds into the hour, and the
      // oscilloscope's sample clock (live).
      Number(0x001B, 4, UsageRamRead, 0),
      Number(0x001C, 4, UsageRamRead, 0),
      Number(0x18A0, 4, UsageRamRead, 0),
      // The correction-table measurement's control word as the drive took it and its
      // status word (Measurement.h); its control mask and word are the control panel's.
      Number(0x1D4C, 2, UsageRamRead, 0x0006),
      Number(0x1D51, 2, UsageRamRead, 0x0000),
  };
  const std::vector<TImageParameter> process = ProcessVariables();
  items.insert(items.end(), process.begin(), process.end());
  return items;
}

std::vector<TSafetyParameter> SafetyParameters() {
  const auto number = [](std::int32_t Id, std::uint64_t Value, int Size) {
    std::string bytes;
    for (int i = Size - 1; i >= 0; --i) bytes += static_cast<char>(Value >> (8 * i) & 0xFF);
    return TSafetyParameter{Id, bytes};
  };
  const auto text = [](std::int32_t Id, std::string Value, std::size_t Size) {
    Value.resize(Size, '\0');
    return TSafetyParameter{Id, Value};
  };
  return {
      number(0, 250000, 4),  // 16406 safe velocity limit (group "Monitoring")
      number(2, 500, 2),     // 16400 safe speed limit
      number(4, 480, 2),     // 16409 brake test interval (group "Brake")
      number(5, 0xFF38, 2),  // 16410 brake test torque, -200
      text(9, "Zone A", 12),  // 16407 zone name (group "Monitoring")
      number(10, 100000, 4),  // 16401 safe position window
      number(256, 0xFF9C, 2),  // 16402 safe torque offset, -100
      number(16, 20, 1),       // 16403 safe stop delay
      text(17, "SAFE", 8),     // 16404 safety label
      number(18, 1, 1),        // 16405 safe stop mode
      number(239, 1, 1),       // 16408 monitoring mode (group "Monitoring")
  };
}

std::vector<TInfoNode> SampleFirmware(TRelease Release) {
  const bool older = Release == TRelease::Older, procMon = Release == TRelease::ProcMon;
  const char* program = procMon ? "VX2 ProcMon App" : "VX2 Servo App";
  const char* info = procMon ? "Process monitor application 1.0"
                     : older ? "Servo application 3.1"
                             : "Servo application 3.2";
  std::vector<TInfoNode> nodes = {{FileTypeProgram, 0x10, program, 0x00104000, info, 0}};
  for (std::uint16_t id = 1; id < ApplicationTreeID; ++id)
    nodes.push_back({FileTypeTree, id, Modules[id - 1].Tree, 0, "", 0});
  const char* application = procMon ? ProcessMonitorTree : older ? OlderServoTree : Modules[ApplicationTreeID - 1].Tree;
  nodes.push_back({FileTypeTree, ApplicationTreeID, application, 0, "", 0});
  nodes.push_back({FileTypeOperatingSystem, 0, "VX2 OS", 0x00100000, "Operating system 4.1.0", 0});
  return nodes;
}

std::string NodeBytes(const TInfoNode& Node) {
  const bool tree = Node.FileType == FileTypeTree;
  std::string bytes(tree ? TreeNodeSize : (InfoTextOffset + Node.Info.size() + 1 + 3) / 4 * 4, '\0');
  PutInt(bytes, 4, Node.FileType, 2);
  PutInt(bytes, 10, Node.SubType, 2);
  if (tree) {
    PutTree(bytes, Node.Name);
  } else {
    PutText(bytes, 12, Node.Name, 16);
    PutInt(bytes, 28, Node.StartAddress, 4);
    PutText(bytes, InfoTextOffset, Node.Info, Node.Info.size());
  }
  if (Node.Size > 0) bytes.resize(Node.Size, '\0');
  if (bytes.size() >= 2) PutInt(bytes, 0, static_cast<std::uint32_t>(bytes.size()), 2);
  return bytes;
}

bool ParseNode(const std::string& Text, TInfoNode& Node) {
  const std::vector<std::string> parts = Split(Text, ',');
  if (parts.size() < 3 || parts.size() > 4) return false;
  std::uint32_t numbers[3];
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(parts[i].c_str(), &end, 0);
    if (parts[i].empty() || *end || v > 0xFFFF) return false;
    numbers[i] = static_cast<std::uint32_t>(v);
  }
  Node = {static_cast<std::uint16_t>(numbers[0]), static_cast<std::uint16_t>(numbers[1]),
          parts.size() == 4 ? parts[3] : "", 0, "", static_cast<std::uint16_t>(numbers[2])};
  return Node.Size > 0;
}

bool ParseParameter(const std::string& Text, bool IsText, TImageParameter& Parameter) {
  const auto first = Text.find(',');
  const auto second = first == std::string::npos ? first : Text.find(',', first + 1);
  const auto third = second == std::string::npos ? second : Text.find(',', second + 1);
  if (third == std::string::npos) return false;
  const std::string fields[3] = {Text.substr(0, first), Text.substr(first + 1, second - first - 1),
                                 Text.substr(second + 1, third - second - 1)};
  const std::string value = Text.substr(third + 1);  // a text may hold commas
  const unsigned long limits[3] = {0xFFFF, IsText ? 0xFFul : 8ul, 0xFFFF};
  unsigned long numbers[3];
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    numbers[i] = std::strtoul(fields[i].c_str(), &end, 0);
    if (fields[i].empty() || *end || numbers[i] > limits[i]) return false;
  }
  const auto upid = static_cast<std::uint16_t>(numbers[0]);
  const auto size = static_cast<std::uint8_t>(numbers[1]);
  const auto usage = static_cast<std::uint16_t>(numbers[2]);
  if (size == 0) return false;
  if (IsText) {
    Parameter = drivesim::Text(upid, size, usage, value.substr(0, size));
    return true;
  }
  char* end = nullptr;
  const long long number = std::strtoll(value.c_str(), &end, 0);
  if (value.empty() || *end) return false;
  Parameter = Number(upid, size, usage, number);
  return true;
}

bool ParseVariables(const std::string& Text, std::vector<TImageParameter>& Variables) {
  const std::vector<std::string> fields = Split(Text, ',');
  if (fields.size() != 3) return false;
  unsigned long numbers[3];
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    numbers[i] = std::strtoul(fields[i].c_str(), &end, 0);
    if (fields[i].empty() || *end) return false;
  }
  const unsigned long first = numbers[0], count = numbers[1], size = numbers[2];
  if (size == 0 || size > 8 || count == 0 || first + count > 0xFFFF) return false;
  for (unsigned long upid = first; upid < first + count; ++upid)
    Variables.push_back(Number(static_cast<std::uint16_t>(upid), static_cast<std::uint8_t>(size), UsageRamRead,
                               static_cast<std::int64_t>(upid * 3)));
  return true;
}

}  // namespace drivesim
