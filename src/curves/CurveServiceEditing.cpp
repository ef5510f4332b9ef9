// The curve service's editing operations that the curve list view asks for; see
// CurveService.h.
#include <algorithm>
#include <filesystem>
#include <string>

#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "curves/CurveValuesFile.h"
#include "curves/CurveWizardWindow.h"
#include "devices/services/ModuleService.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/TextConversion.h"
#include "runtime/coding/Rounding.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/Translations.h"

namespace vt {

namespace {

// Asks the installed source on each call, so a window layer that starts later is picked up without
// restart. No source and a source that returns null both end in the same exception, which the
// editing operations catch and show through ShowError.
TCurveWizardWindow& Window() {
  const TCurveWizardWindowSource source = CurveWizardWindowSource();
  TCurveWizardWindow* window = source ? source() : nullptr;
  if (!window) throw Exception("The curve wizard window is not available.");
  return *window;
}

void ShowError(const std::exception& Error) { ShowMessage(Utf8ToWide(Error.what())); }

// "st", "nd", "rd" for 1, 2, 3; "th" for every other number.
const char* OrdinalSuffix(int N) {
  switch (N) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

// The question before segment I (0-based, I > 0) is joined to the one before it.
WideString OffsetQuestion(int I) {
  const std::string text = "End point of " + std::to_string(I) + OrdinalSuffix(I) + " segment and start point of " +
                           std::to_string(I + 1) + OrdinalSuffix(I + 1) + " segment are not the same.\r" +
                           "Do you want to automatically add an offset to segment " + std::to_string(I + 1) +
                           " so that they fit together?";
  return AnsiToWide(text);
}

}  // namespace

TCurveWizardWindowSource& CurveWizardWindowSource() {
  // One variable for the whole program, null until assigned. It is handed out by reference, so
  // assigning to the call's result installs the source.
  static TCurveWizardWindowSource source = nullptr;
  return source;
}

// Appends to Curve's setpoints and returns how many were added, which CreateNew then uses in place
// of the window's count. A file that doesn't exist is no error here: it gives MissingFileSetPoints
// zeros.
std::int32_t TCurveService::ReadValueFile(TCurve& Curve, const AnsiString& FileName, std::int32_t YUUID) const {
  if (!std::filesystem::exists(std::filesystem::path(FileName))) {
    for (std::int32_t i = 0; i < MissingFileSetPoints; ++i) Curve.AddNewIntData(0);
    return MissingFileSetPoints;
  }
  const TDeviceUnit& unit = FUnitService->GetUnitWithUUID(YUUID);
  const TUnitSystem system = FUnitService->GetUnitSystem();
  // The whole file is converted before the first setpoint is appended, so a refused line throws
  // while Curve is still untouched.
  const std::vector<std::int32_t> raw = CurveValuesToRaw(ReadCurveValueLines(FileName), unit, system);
  for (const std::int32_t setpoint : raw) Curve.AddNewIntData(setpoint);
  return static_cast<std::int32_t>(raw.size());
}

// Shared last step of creating, editing and joining: copies the window's choices into Curve. Count
// is passed separately from the window because a value file brings its own number of points.
void TCurveService::TakeWizardChoices(TCurve& Curve, const TCurveWizardWindow& Window, bool CalcNew,
                                      std::int32_t Count) const {
  // Checked before the first setter, so a missing wizard leaves Curve as it was.
  TCurveWizard* wizard = Window.GetActualWizard();
  if (!wizard) throw Exception("No setpoint wizard was chosen.");
  Curve.SetName(Window.GetCurveName());
  Curve.SetCurveName(Window.GetCurveName());
  // False only when the caller doesn't force a calculation and the chosen wizard is of the curve's
  // manual type; choosing another wizard type while editing therefore still calculates.
  const bool calc = CalcNew || wizard->FWizardType != Curve.GetManualWizardType();
  Curve.InitCurve(*wizard, Window.GetCurveID(), Count, Window.GetXYDimCode(),
                  Window.GetXDimUUID(), Window.GetYDimUUID(), calc);
}

// Returns the inserted curve, which the caller doesn't own, or null after a cancel, a locked value
// file or an error already shown.
TCurve* TCurveService::CreateNew() {
  try {
    TCurveWizardWindow& window = Window();
    // The same window serves creating, editing and joining, so both flags are set each time,
    // before InitWithCurve; otherwise they would keep the last operation's values.
    window.FIsNewCurve = true;
    window.FIsJoinCurve = false;
    OfferDriveCurveIDs(window);
    window.InitWithCurve(nullptr, FUnitService, FModuleService, FParameterService);
    // Run yields an empty result when the service went away while the window was open. Empty
    // compares unequal to mrOk, so that case leaves here too, before a member is used again.
    if (TLookAgain(this).Run([&] { return window.ShowModal(); }) != mrOk) return nullptr;
    auto curve = std::make_unique<TCurve>();
    curve->SetCurveSrv(this);
    const TCurveWizard* wizard = window.GetActualWizard();
    std::int32_t count = window.GetNoOfSetPoints();
    if (wizard && wizard->FWizardCaption == FromFileCaption) {
      try {
        count = ReadValueFile(*curve, window.AFileName, window.GetYDimUUID());
      } catch (const Exception& error) {
        // Only the lock refusal gets the friendlier message with the file's name; other errors go
        // on to the outer handler, which shows their own text.
        if (!IsFileInUseError(error.Message())) throw;
        ShowMessage(FileInUseMessage(window.AFileName));
        return nullptr;
      }
    }
    curve->SetDataTypeSize(TheCurveManager().GetDataTypeSizeOfCurve(window.GetXYDimCode()));
    TakeWizardChoices(*curve, window, true, count);
    // Taken before the move, after which the local pointer no longer holds the curve.
    TCurve* made = curve.get();
    InsertEdit(std::move(curve), GetNumberOfHelpCurves());
    return made;
  } catch (const std::exception& error) {
    ShowError(error);
    return nullptr;
  }
}

void TCurveService::EditCurveProperties(TCurve* Curve) {
  if (!Curve) return;
  try {
    TCurveWizardWindow& window = Window();
    window.FIsNewCurve = false;
    window.FIsJoinCurve = false;
    OfferDriveCurveIDs(window);
    window.InitWithCurve(Curve, FUnitService, FModuleService, FParameterService);
    // Curve is named as well as the service, since either may be gone by the time the window
    // closes and both are used in the next step.
    if (TLookAgain(this, Curve).Run([&] { return window.ShowModal(); }) != mrOk) return;
    TakeWizardChoices(*Curve, window, false, window.GetNoOfSetPoints());
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

// The joined curve's info with the proposed number of setpoints; Offsets gets one raw
// offset per curve, or stays short when the user cancelled or one of what Join names went
// during a question (then nil).
std::unique_ptr<TCurve> TCurveService::JoinedCurve(const std::vector<TCurve*>& Curves,
                                                   std::vector<std::int32_t>& Offsets,
                                                   const TJoinLookAgain& Join) const {
  double resolution = 0, total = 0;
  std::int32_t previousEnd = 0;
  for (std::size_t i = 0; i < Curves.size(); ++i) {
    const TCurve& curve = *Curves[i];
    resolution = i == 0 ? curve.GetCurveResolution() : std::min(resolution, curve.GetCurveResolution());
    total += curve.GetXLength();
    std::int32_t offset = 0;
    // previousEnd already contains the previous curve's offset, so shifts carry on along the
    // chain. If A ends at 100 and B runs from 0 to 50, Yes gives B offset 100 and end 150; a C
    // starting at 50 is then asked about and also needs 100. After No for B, its end stays 50 and
    // C fits without a question.
    if (i > 0 && curve.GetStartPointInt() != previousEnd) {
      const auto answer = Join.Run([i] {
        return MessageDlg(OffsetQuestion(static_cast<int>(i)), mtWarning,
                          MsgDlgButton(mbYes) | MsgDlgButton(mbNo) | MsgDlgButton(mbCancel));
      });
      if (!answer) return nullptr;
      switch (*answer) {
        case mrYes:
          offset = previousEnd - curve.GetStartPointInt();
          break;
        case mrNo:
          break;
        default:
          return nullptr;
      }
    }
    Offsets.push_back(offset);
    previousEnd = curve.GetEndPointInt() + offset;
  }
  const auto count = static_cast<std::int64_t>(Curves.size());
  // Keeps at least one interval per curve. Three curves with total 6 and finest resolution 3 give
  // only 2 intervals, so the resolution becomes 2 and the proposal 3 + 1 = 4 points. MaxSetPoints
  // still caps the result.
  if (RoundToInteger(total / resolution) < count) resolution = total / static_cast<double>(count);
  const std::int64_t proposal = std::min<std::int64_t>(RoundToInteger(total / resolution) + 1, MaxSetPoints);
  auto joined = std::make_unique<TCurve>();
  joined->SetCurveSrv(const_cast<TCurveService*>(this));
  joined->InitJoinCurve(*Curves.front(), static_cast<std::int32_t>(proposal), total);
  return joined;
}

// Samples the curves, in the order given, at even distances over their summed length and inserts
// the result as a new curve; the sources are only read. Fewer than two curves are ignored.
void TCurveService::JoinEdit(const std::vector<TCurve*>& Curves) {
  if (Curves.size() < 2) return;
  try {
    const std::int32_t type = Curves.front()->GetCurveType();
    if (std::any_of(Curves.begin(), Curves.end(), [type](const TCurve* C) { return C->GetCurveType() != type; })) {
      MessageDlg(u"Impossible to join curves of different types!", mtError, MsgDlgButton(mbOK));
      return;
    }
    // The service and the curves it joins are looked for again after each step.
    TJoinLookAgain join(this);
    join.Add(Curves);
    std::vector<std::int32_t> offsets;
    std::unique_ptr<TCurve> joined = JoinedCurve(Curves, offsets, join);
    if (!joined) return;
    // Read before TakeWizardChoices initialises the joined curve again, so the sampling below
    // spans the length of the sources.
    const double total = joined->GetXLength();
    TCurveWizardWindow& window = Window();
    window.FIsNewCurve = false;
    window.FIsJoinCurve = true;
    OfferDriveCurveIDs(window);
    window.InitWithCurve(joined.get(), FUnitService, FModuleService, FParameterService);
    if (join.Run([&] { return window.ShowModal(); }) != mrOk) return;
    TakeWizardChoices(*joined, window, true, window.GetNoOfSetPoints());
    const std::int32_t points = window.GetNoOfSetPoints();
    std::size_t j = 0;
    double start = 0, end = Curves[0]->GetXLength();
    // Stops before the last point, which is set separately; with a single point the loop never
    // divides by points - 1 = 0.
    for (std::int32_t p = 0; p + 1 < points; ++p) {
      const double x = static_cast<double>(p) / (points - 1) * total;
      // A loop, because one step may pass several short curves. A point exactly on a joint stays
      // with the earlier curve: for lengths 2 and 3 and 11 points, p = 4 gives x = 2 in the first
      // curve, p = 5 gives x = 2.5, read at 0.5 in the second. The bound on j keeps rounding from
      // running past the last curve.
      while (x > end && j + 1 < Curves.size()) {
        ++j;
        start = end;
        end += Curves[j]->GetXLength();
      }
      joined->SetDataInt(p, Curves[j]->GetInterpolatedIntValue(x - start) + offsets[j]);
    }
    const TCurve& last = *Curves.back();
    // Copied from the last curve's final setpoint, not interpolated, so the joined curve ends on
    // exactly that value plus its offset.
    joined->SetDataInt(points - 1, last.GetDataInt(last.GetNoOfSetPoints() - 1) + offsets.back());
    InsertEdit(std::move(joined), GetNumberOfHelpCurves());
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void TCurveService::AutoNumerateCurves() {
  // Curves marked for deletion keep their IDs until the download drops them, so only the
  // others need a number of their own.
  const auto kept = std::count_if(DownloadCurvesList.begin(), DownloadCurvesList.end(),
                                  [](const auto& Curve) { return !Curve->DeleteRequest(); });
  // New IDs run from 1 to kept, so kept is the highest one needed; the check comes before the
  // question and changes nothing.
  if (kept > FMaxCurveID) {
    const std::u16string max = AnsiToWide(std::to_string(FMaxCurveID));
    MessageDlg(GetInfoSysText(u"Msg_CurvesNewIDFaild1") + max + GetInfoSysText(u"Msg_CurvesNewIDFaild2") + max +
                   GetInfoSysText(u"Msg_CurvesNewIDFaild3"),
               mtError, MsgDlgButton(mbOK));
    return;
  }
  const TModalResult answer =
      TLookAgain(this).Run([] {
        return MessageDlg(GetInfoSysText(u"Msg_CurvesNewID"), mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbNo));
      }).value_or(mrCancel);
  if (answer != mrYes) return;
  // IDs follow list order without gaps: for A, B marked for deletion, and C, A gets 1 and C gets
  // 2.
  std::int32_t id = 0;
  for (const auto& curve : DownloadCurvesList)
    if (!curve->DeleteRequest()) curve->SetID(++id);
}

}  // namespace vt
