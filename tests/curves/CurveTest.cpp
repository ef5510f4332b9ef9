// The curve on a drive of the bundled profile logged in to drivesim: its info keys and
// flags, setpoints in raw and SI values, interpolation, its stored form, its set-up by a
// wizard, and its texts in the drive's units.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "CurveDriveFixture.h"
#include "RuntimeTestUtil.h"
#include "TestUtil.h"
#include "curves/CurveWizard.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

// Both are positions in the curve manager's list of types, not the codes a curve stores: a stored
// CamType curve is compared with GetCurveXYDimCodeAtIndex(CamType), not with 1.
constexpr int TimeType = 0;  // the bundled curve types: position over time,
constexpr int CamType = 1;   // position over master increments

TEST_F(CurveDrive, NewCurveHoldsTheEighteenKeysInOrder) {
  TCurve curve;
  const char16_t* const keys[] = {u"DataOffset", u"ObjType",    u"NoOfSetPoints", u"DataTypeSize", u"CurveName",
                                  u"ID",         u"XLength",    u"XDimUUID",      u"YDimUUID",     u"WizardType",
                                  u"WizardPar1", u"WizardPar2", u"WizardPar3",    u"WizardPar4",   u"WizardPar5",
                                  u"WizardPar6", u"WizardPar7", u"Downloaded"};
  ASSERT_EQ(curve.Info()->GetCount(), 18);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(curve.Info()->GetNameAtIndex(i), keys[i]);
  EXPECT_EQ(curve.Info()->GetStrWithName(u"CurveName"), u"");
  EXPECT_FALSE(curve.GetDownloaded());
  // Downloaded, the last key, is left out because it is a flag, read above through GetDownloaded;
  // the other keys start as integer zeros.
  for (int i = 0; i < 17; ++i) {
    if (i == 4) continue;  // the name
    EXPECT_EQ(curve.Info()->GetIntWithName(keys[i]), 0) << WideToUtf8(keys[i]);
  }
  EXPECT_EQ(curve.Version(), 3);
  EXPECT_FALSE(curve.Modified());
  EXPECT_FALSE(curve.Changed());
  // The curve type is the high byte of ObjType: 0x0203 gives 2. The object type 259 met further
  // down is 0x0103, so type 1 with the same low byte.
  curve.SetObjType(0x0203);
  EXPECT_EQ(curve.GetCurveType(), 2);
}

TEST_F(CurveDrive, EqualValuesSetNoFlagsAndOthersMarkCurveAndDevice) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  const auto curve = CurveOf(device, TimeType, {}, 0.5);
  // The three flags start cleared, so that one found set below can only come from the setters
  // called after this point.
  curve->SetModified(false);
  curve->SetChanged(false);
  device->ModifiedFlag = false;
  curve->SetXLength(0.5);
  curve->SetID(0);
  EXPECT_FALSE(curve->Changed());
  EXPECT_FALSE(device->ModifiedFlag);
  // The comparison is made on the stored whole milliseconds, not on the seconds passed in: 500.4
  // ms becomes 500, which is already there.
  curve->SetXLength(0.5004);  // the same millisecond
  EXPECT_FALSE(curve->Changed());
  curve->SetID(4);
  EXPECT_TRUE(curve->Modified());
  EXPECT_TRUE(curve->Changed());
  EXPECT_TRUE(device->ModifiedFlag);
  // The two flags are cleared separately: resetting Modified leaves Changed standing until it is
  // reset itself.
  curve->SetModified(false);
  EXPECT_TRUE(curve->Changed());
  curve->SetChanged(false);
  curve->SetXLength(0.6);
  EXPECT_TRUE(curve->Changed());
  EXPECT_DOUBLE_EQ(curve->GetXLength(), 0.6);
}

TEST_F(CurveDrive, InterpolationBetweenNeighboursAndAtTheEnds) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  const auto curve = CurveOf(device, TimeType, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 1.0);
  // Eleven setpoints over 1.0 s make ten intervals of 0.1 s. The time 0.25 lies halfway between
  // setpoint 2 (20) and setpoint 3 (30), hence 25.
  EXPECT_EQ(curve->GetInterpolatedIntValue(0.25), 25);
  EXPECT_EQ(curve->GetInterpolatedIntValue(0.0), 0);
  EXPECT_EQ(curve->GetInterpolatedIntValue(1.0), 100);
  EXPECT_EQ(curve->GetInterpolatedIntValue(2.0), 100);  // no extrapolation
  EXPECT_NEAR(curve->GetInterpolatedValue(0.25), 25e-7, 1e-12);  // raw 0.1 µm
  EXPECT_NEAR(curve->GetInterpolatedValue(1.0), 100e-7, 1e-12);
  // The resolution is the length divided by the intervals, not by the setpoints: 1.0 / (11 - 1) =
  // 0.1.
  EXPECT_DOUBLE_EQ(curve->GetCurveResolution(), 0.1);
  // Halves go to the even neighbour.
  const auto two = CurveOf(device, TimeType, {1, 2}, 1.0);
  EXPECT_EQ(two->GetInterpolatedIntValue(0.5), 2);
  // This pair tells the rounding rule apart from rounding up: the middle of 1 and 2 is 1.5 and
  // gives 2 under both, but the middle of 2 and 3 is 2.5 and would give 3 if halves went up.
  const auto three = CurveOf(device, TimeType, {2, 3}, 1.0);
  EXPECT_EQ(three->GetInterpolatedIntValue(0.5), 2);
  double max = 0, min = 0;
  const auto wave = CurveOf(device, TimeType, {5, -7, 12, 0}, 1.0);
  // The maximum is the first output argument and the minimum the second, both in SI units: raw 12
  // at 0.1 µm is 12e-7 m. The extremes sit inside the curve, so looking at its two ends would not
  // find them.
  wave->GetMaxMin(max, min);
  EXPECT_NEAR(max, 12e-7, 1e-15);
  EXPECT_NEAR(min, -7e-7, 1e-15);
}

TEST_F(CurveDrive, SetpointAccessOutsideTheCurveRaisesAndChangesNothing) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  // With a single setpoint, 0 is the one valid index, so 1 and -1 are the nearest wrong ones on
  // either side. It also leaves no interval, which is why the resolution is refused below.
  const auto curve = CurveOf(device, TimeType, {7}, 1.0);
  EXPECT_THROW_MSG(curve->GetDataInt(1), "TCurve.GetData: index out of bounds.");
  EXPECT_THROW_MSG(curve->GetDataSI(-1), "TCurve.GetData: index out of bounds.");
  EXPECT_THROW_MSG(curve->SetDataInt(1, 0), "TCurve.SetData: index out of bounds.");
  EXPECT_THROW_MSG(curve->SetDataSI(-1, 0), "TCurve.SetData: index out of bounds.");
  EXPECT_THROW_MSG(curve->GetDataString(1, usSI), "TCurve.GetDataString: index out of bounds.");
  EXPECT_THROW_MSG(curve->GetCurveResolution(), "Invalid curve");
  // A setpoint the drive's 32 bits cannot hold is refused, not cut.
  EXPECT_ANY_THROW(curve->AddNewSIData(3000.0));
  EXPECT_EQ(curve->GetNoOfSetPoints(), 1);
  EXPECT_EQ(curve->GetDataInt(0), 7);
  curve->ClearDataArray();
  double max = 0, min = 0;
  // An empty curve has no extremes to report; the call fails with the message of a setpoint read
  // instead of returning zeros.
  EXPECT_THROW_MSG(curve->GetMaxMin(max, min), "TCurve.GetData: index out of bounds.");
  // A unit the drive lacks is named.
  curve->SetYDimUUID(999);
  EXPECT_THROW_MSG(curve->AddNewSIData(0), "TCurve: the drive has no unit with UUID 999");
  // The message gives the type in decimal: 0x7777 is 30583.
  curve->SetWizardType(0x7777);
  EXPECT_THROW_MSG(curve->GetWizardParSIValue(0), "TCurve: no setpoint wizard of type 30583");
  // The length is stored as an integer and needs the drive's units to become an SI value. A curve
  // made on its own has no service to take them from, so even reading its length raises.
  TCurve orphan;
  EXPECT_THROW_MSG(orphan.GetXLength(), "TCurve: the curve belongs to no curve service, so it has no units");
}

// Count must not exceed the setpoints the curve holds, since GetDataInt raises past the end.
std::vector<std::int32_t> RawSetpoints(const TCurve& Curve, std::int64_t Count) {
  std::vector<std::int32_t> raw;
  for (std::int64_t i = 0; i < Count; ++i) raw.push_back(Curve.GetDataInt(i));
  return raw;
}

// A wizard's setpoints are converted in blocks and written into the SL integers the
// curve alone holds: the raw values adding each would give, up to one the drive cannot
// take.
TEST_F(CurveDrive, FilledSetpointsAreThoseAddedOneByOne) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  constexpr std::int32_t count = 1300;  // beyond two blocks
  // The steps are 0.5 µm, or 5 raw, and run through zero: index 0 gives -3250, index 650 gives 0
  // and index 1299 gives 3245, so both signs are converted.
  const auto halves = [](std::int64_t i) { return (static_cast<double>(i) - 650) * 0.5e-6; };
  const auto added = CurveOf(device, TimeType, {}, 1.0);
  for (std::int64_t i = 0; i < count; ++i) added->AddNewSIData(halves(i));
  const auto filled = CurveOf(device, TimeType, {}, 1.0);
  filled->SetModified(false);
  filled->FillSI(count, halves);
  EXPECT_EQ(RawSetpoints(*filled, count), RawSetpoints(*added, count));
  EXPECT_EQ(filled->GetNoOfSetPoints(), count);
  EXPECT_TRUE(filled->Modified());

  // Filled anew with fewer: a setpoint held elsewhere too keeps its value.
  const TRef<TSLObject> held(filled->Data()->GetObjAtIndex(3));
  filled->FillSI(700, [](std::int64_t i) { return static_cast<double>(i) * 1e-6; });
  EXPECT_EQ(filled->GetNoOfSetPoints(), 700);
  EXPECT_EQ(filled->Data()->GetCount(), 700);
  EXPECT_EQ(filled->GetDataInt(3), 30);  // 1 µm is 10 raw
  EXPECT_EQ(filled->GetEndPointInt(), 6990);
  EXPECT_EQ(CheckedCast<TSLLongint>(held.get())->GetLongintValue(), added->GetDataInt(3));

  // One value is too large for the drive and the other is not a number. Adding it singly supplies
  // the expected message, and as that add fails, the added curve stays usable as the reference.
  for (const double refused : {3000.0, std::numeric_limits<double>::quiet_NaN()}) {
    std::string message;
    try {
      added->AddNewSIData(refused);
    } catch (const Exception& e) {
      message = e.Message();
    }
    ASSERT_FALSE(message.empty());
    // The refusal at index 600 ends the filling but does not undo it: setpoints 0 to 599 remain,
    // and the count in the info agrees with the array. The second round starts from those 600 and
    // must end the same way.
    EXPECT_THROW_MSG(filled->FillSI(count, [&](std::int64_t i) { return i == 600 ? refused : halves(i); }), message);
    EXPECT_EQ(filled->GetNoOfSetPoints(), 600);
    EXPECT_EQ(filled->Data()->GetCount(), 600);
    EXPECT_EQ(RawSetpoints(*filled, 600), RawSetpoints(*added, 600));
  }
}

TEST_F(CurveDrive, StoredPairOpensAsTheSameCurveOfTheCurrentVersionOnly) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  const auto curve = CurveOf(device, CamType, {1, -2, 3}, 2000);
  curve->SetCurveName("Cam 1");
  TRef<TSLDictionary> info = MakeRef<TSLDictionary>();
  TRef<TSLDictionary> data = MakeRef<TSLDictionary>();
  curve->SaveInfoToDict(*info);
  curve->SaveDataToDict(*data);
  // The info dictionary is a short header of type, version and name; the curve's own keys and its
  // setpoints go into the data dictionary, under Info and Data.
  EXPECT_EQ(Text(info.get()), "[D /Type 0 /Version 3 /Name 'Cam 1' ] ");
  EXPECT_THROW(curve->SaveInfoToDict(*info), Exception);  // the names are added, never replaced

  // A stored curve without this key must still open, and then counts as not downloaded.
  CheckedCast<TSLDictionary>(data->GetObjWithName(u"Info"))->DelObjWithName(u"Downloaded");
  TCurve opened(*info, *data);
  EXPECT_EQ(opened.Name(), "Cam 1");
  EXPECT_EQ(opened.Model()->Caption(), "Cam 1");
  EXPECT_TRUE(opened.Modified());
  EXPECT_FALSE(opened.GetDownloaded());
  EXPECT_EQ(opened.Info(), data->GetObjWithName(u"Info"));  // kept, not copied
  // The service comes before the length is read, because the conversion to SI values needs its
  // units.
  opened.SetCurveSrv(Units(device));
  EXPECT_EQ(opened.GetCurveType(), TheCurveManager().GetCurveXYDimCodeAtIndex(CamType));
  EXPECT_EQ(opened.GetEndPointInt(), 3);
  EXPECT_DOUBLE_EQ(opened.GetXLength(), 2000);
  // A copy, not the curve's own info.
  curve->SetDataInt(0, 99);
  EXPECT_EQ(opened.GetStartPointInt(), 1);

  info->SetIntWithName(u"Version", 2);
  EXPECT_THROW_MSG(TCurve(*info, *data), "TCurve.CreateOpen: unknown type or version!");
  // A stored setpoint the drive's 32 bits cannot hold refuses the curve, either way.
  info->SetIntWithName(u"Version", 3);
  // This is the stored integer itself, so changing it alters the data dictionary that the next
  // curves are opened from. The version is put back to 3 first, or the version check would refuse
  // them before their setpoints were looked at.
  auto* setpoint = CheckedCast<TSLLongint>(CheckedCast<TSLArray>(data->GetObjWithName(u"Data"))->GetObjAtIndex(1));
  // These are the first values outside the range on either side, 2147483648 and -2147483649. The
  // lowest one inside it, -2147483648, must still open below.
  for (const std::int64_t outside : {std::int64_t{1} << 31, -(std::int64_t{1} << 31) - 1}) {
    setpoint->SetLongintValue(outside);
    EXPECT_THROW_MSG(TCurve(*info, *data), "Data: value out of range.");
  }
  setpoint->SetLongintValue(std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(TCurve(*info, *data).GetDataInt(1), std::numeric_limits<std::int32_t>::min());
}

TEST_F(CurveDrive, WizardSetsTheCurveUpAndFileWizardsComputeNothing) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  TCurveManager& manager = TheCurveManager();
  TCurveWizard* sine = manager.GetWizardWithName("SinPosTime");
  // The check also leaves the entered values in the wizard, where InitCurve finds them: 0.25 s
  // becomes 250, 0.001 m becomes 10000 and 0.003 m becomes 30000. It therefore has to run before
  // InitCurve.
  ASSERT_TRUE(sine->DataCheck({"0.25", "0.001", "0.003"}, *Units(device), 501));
  const auto curve = NewCurve(device);
  curve->SetName("Sine");
  // The index counts from zero, so this sets WizardPar6. The set-up must wipe such leftovers: the
  // text below shows it as 0.
  curve->SetWizardParIntValue(5, 77);
  curve->InitCurve(*sine, 3, 5, 1, 2, 5, true);
  EXPECT_EQ(Text(curve->Info()),
            "[D /DataOffset 70 /ObjType 259 /NoOfSetPoints 5 /DataTypeSize 0 /CurveName 'Sine' /ID 3 /XLength 250 "
            "/XDimUUID 2 /YDimUUID 5 /WizardType 769 /WizardPar1 250 /WizardPar2 10000 /WizardPar3 30000 /WizardPar4 0 "
            "/WizardPar5 0 /WizardPar6 0 /WizardPar7 0 /Downloaded #0 ] ");
  EXPECT_EQ(curve->GetStartPointInt(), 10000);
  EXPECT_EQ(curve->GetEndPointInt(), 30000);
  EXPECT_EQ(curve->GetWizardCaption(), "Sine");
  EXPECT_FALSE(curve->GetIsManualType());
  EXPECT_DOUBLE_EQ(curve->GetWizardParSIValue(1), 0.001);

  // Going manual keeps the setpoints and the first parameter, the length of 250 ms, and clears the
  // sine's start value in the second.
  curve->ChangeToManual();
  EXPECT_TRUE(curve->GetIsManualType());
  EXPECT_EQ(curve->GetWizardCaption(), "Manual");
  EXPECT_EQ(curve->GetWizardParIntValue(0), 250);
  EXPECT_EQ(curve->GetWizardParIntValue(1), 0);
  EXPECT_EQ(curve->GetNoOfSetPoints(), 5);

  TCurveWizard* file = manager.GetWizardWithName("FromFileTime");
  ASSERT_TRUE(file->DataCheck({"0.1"}, *Units(device), 501));
  const auto fromFile = NewCurve(device);
  fromFile->InitCurve(*file, 1, 10, 1, 2, 5, true);
  EXPECT_EQ(fromFile->Data()->GetCount(), 0);
  EXPECT_EQ(fromFile->GetNoOfSetPoints(), 10);  // the file's setpoints are to come

  const auto joined = NewCurve(device);
  joined->SetCurveSrv(Units(device));
  // The joined curve takes its object type from the source, but not its ID: that is 1, where the
  // source has 3. Its 1.5 s goes into the first wizard parameter as 1500 ms.
  joined->InitJoinCurve(*curve, 7, 1.5);
  EXPECT_EQ(joined->Name(), "Joined Curve");
  EXPECT_EQ(joined->GetCurveName(), "Joined Curve");
  EXPECT_EQ(joined->GetObjType(), 259);
  EXPECT_EQ(joined->GetNoOfSetPoints(), 7);
  EXPECT_EQ(joined->GetWizardType(), manager.GetWizardWithName("ManualTime")->FWizardType);
  EXPECT_EQ(joined->GetWizardParIntValue(0), 1500);
  EXPECT_EQ(joined->GetID(), 1);
}

// The grid shows a setpoint as the parameter view shows a parameter of its unit: gear
// and rotary factor alike, and the raw value untouched.
TEST_F(CurveDrive, SetpointTextsFollowTheFactorsOfTheParameterView) {
  drivesim::TDriveSim sim({"--udp4", "--parameter=0x080B,2,15,1", "--parameter=0x080A,2,15,3",
                          "--parameter=0x1010,4,15,3000", "--parameter=0x1198,2,15,1",
                          "--parameter=0x1199,4,15,0x40000000"});
  TDevice* device = Login(sim, usMetric);
  const auto curve = CurveOf(device, TimeType, {3000}, 1.0);
  // 4112 is 0x1010, the parameter started at 3000 above. It has the same raw value as the
  // setpoint, so equal texts mean equal scaling.
  TParameter* offset = device->Sibling<TParameterService>("ParameterService")->FindParameter(4112);
  ASSERT_NE(offset, nullptr);
  TValueRec shown;
  offset->GetScaledValue(shown, usMetric, "SCALED");
  EXPECT_EQ(curve->GetDataString(0, usMetric), shown.ValueStr.str());
  EXPECT_EQ(curve->GetDataString(0, usMetric), "0.2");  // 0.3 mm by the gear 1:3 and the rotary factor 2
  // The SI text leaves the gear and the rotary factor out: 3000 times 0.1 µm is 0.0003 m, whereas
  // the metric text is 0.3 / 3 * 2 = 0.2 mm.
  EXPECT_EQ(curve->GetDataString(0, usSI), "0.0003");
  EXPECT_EQ(curve->GetDataInt(0), 3000);
  EXPECT_EQ(curve->GetYDimUnitCaption(usMetric), u"mm");
}

// A bare view that reports the curve it was made for. It does not own the curve, which must
// outlive it.
struct TGrid : TCurveDataView {
  explicit TGrid(const TCurve* ACurve) : Curve(ACurve) {}
  const TCurve* ShownCurve() const override { return Curve; }
  const TCurve* Curve;
};

TEST_F(CurveDrive, EachCurveHasAtMostOneValueGrid) {
  TCurveManager manager;
  const TCurve curveA, curveB;
  const TCurve* a = &curveA;
  const TCurve* b = &curveB;
  // The grids are owned here, not by the manager. A removed view thus stays alive, its address
  // cannot be given to a later one, and comparing pointers with the first stays meaningful.
  std::vector<std::unique_ptr<TGrid>> grids;
  const auto make = [&](const TCurve* Curve) {
    // The curve pointer is captured by value because the returned factory outlives this call's
    // parameter; the grids are captured by reference so that each new view lands in the shared
    // list.
    return [&, Curve] { return grids.emplace_back(std::make_unique<TGrid>(Curve)).get(); };
  };
  TCurveDataView* first = manager.GetCurveDataView(*a, make(a));
  EXPECT_EQ(manager.GetCurveDataView(*a, make(a)), first);
  EXPECT_NE(manager.GetCurveDataView(*b, make(b)), first);
  manager.RemoveCurveDataView(first);
  manager.RemoveCurveDataView(first);  // not listed: ignored
  EXPECT_NE(manager.GetCurveDataView(*a, make(a)), first);
  // Three views for four requests: the repeated request for the first curve did not run its
  // factory, and the one after the removal did.
  EXPECT_EQ(grids.size(), 3u);
}

}  // namespace
