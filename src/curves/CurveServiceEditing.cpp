// The curve service's editing operations that the curve list view asks for; see
// CurveService.h.
#include <string>

#include "curves/Curve.h"
#include "curves/CurveService.h"
#include "platform/Dialogs.h"
#include "platform/TextConversion.h"
#include "runtime/Translations.h"

namespace vt {

void TCurveService::AutoNumerateCurves() {
  if (GetNumberOfDownloadCurves() > FMaxCurveID) {
    const std::u16string max = AnsiToWide(std::to_string(FMaxCurveID));
    MessageDlg(GetInfoSysText(u"Msg_CurvesNewIDFaild1") + max + GetInfoSysText(u"Msg_CurvesNewIDFaild2") + max +
                   GetInfoSysText(u"Msg_CurvesNewIDFaild3"),
               mtError, MsgDlgButton(mbOK));
    return;
  }
  if (MessageDlg(GetInfoSysText(u"Msg_CurvesNewID"), mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbNo)) != mrYes)
    return;
  // Curves marked for deletion keep their IDs until the download drops them.
  std::int32_t id = 0;
  for (const auto& curve : DownloadCurvesList)
    if (!curve->DeleteRequest()) curve->SetID(++id);
}

}  // namespace vt
