// The preview of a long recording: while it waits for its trigger, the present values of
// its channels' variables are read through the variable service, every second status
// poll, and handed to the recording. See OscilloscopeService.h.
#include <exception>

#include "devices/ModelTree.h"
#include "devices/services/MultiValueReader.h"
#include "oscilloscope/OscilloscopeLimits.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/RecordingSettings.h"
#include "oscilloscope/ScopeTelegrams.h"
#include "platform/Dialogs.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/Translations.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Read before the channels' variables: the drive's configuration revision and identity.
constexpr std::int32_t PreviewHeadUPIDs[] = {130, 131};
const char16_t* const UnknownPreviewVariable = u"OsciPreviewUPID";

// A variable that was not found is passed over, so a lookup's result can be handed in untested and
// the section gets no empty item.
void CopyInto(TDirItem& Section, const TVarItem* Var) {
  if (Var) Section.CreateVarCopy(Var);
}

}  // namespace

void TOsciService::InitOsciPreview() {
  try {
    TOsciClient& client = *FCurrentClient;
    // Cleared before the checks, so a recording that gets no preview this time does not keep the
    // state of an earlier one.
    client.FPreviewActive = false;
    if (FPermitPreviewFlag && client.FGeneralSettings->FRecordingTime >= PreviewRecordingTimeMin &&
        client.FPreviewActiveCheckBox && client.PreviewDict)
      FillPreviewSection(client);
    // Set whether or not the section was filled; only an exception above leaves it as it was.
    FPreviewFlag = true;
  } catch (const std::exception& e) {
    LogError(std::string("TOsciService.InitOsciPreview: ") + e.what());
    ShowMessage(OsciErrorText);
  }
}

void TOsciService::FillPreviewSection(TOsciClient& Client) {
  TUpdateBracket<TServiceProvider> bracket(&FVariableService->Provider());
  TDirItem& section = *Client.PreviewDict;
  section.Clear();
  Client.FWarningBar = true;
  // These two go in first because SetPreviewData passes over items 0 and 1 by their position.
  for (const std::int32_t upid : PreviewHeadUPIDs) CopyInto(section, FVariableService->FindVarWithDeviceUPID(upid));
  const TGeneralSettings& edited = *Client.FGeneralSettings;
  for (int c = 0; c < edited.GetChanSetCount(); ++c) {
    const TChannelSettings& channel = edited.GetChannelSettings(c);
    if (!channel.FChannelOn) continue;
    // Set before the lookup: a channel that is switched on makes the preview active even if its
    // variable is then not found and only a message appears.
    Client.FPreviewActive = true;
    const TVarItem* var = FVariableService->FindVarWithDeviceUPID(channel.FVarMasterUPID);
    if (var) {
      CopyInto(section, var);
      continue;
    }
    const WideString text = GetInfoSysText(UnknownPreviewVariable);
    ShowMessage(text.empty() ? std::u16string(UnknownPreviewVariable) : text);
  }
}

// Prepare and execute enclose the reads. The section goes to the multiple-value reader as one
// list; where that reader is absent or does not take the section, each variable is requested
// singly. Without a section nothing is added, yet both calls are still made.
void TOsciService::RequestPreviewRead() {
  FVariableService->PrepareValueRequest();
  TReadMultValue* reader = FVariableService->ReadMultValue();
  TDirItem* section = FCurrentClient ? FCurrentClient->PreviewDict.get() : nullptr;
  if (section && reader && reader->GetMultValuesEnabled(section)) {
    reader->AddOneWayList(section);
  } else if (section) {
    for (int i = 0; i < section->GetCount(); ++i) section->GetVarItem(i)->RequestRead();
  }
  FVariableService->ExecuteValueRequest();
}

void TOsciService::TakePreviewValues(TOsciClient& Client) {
  {
    // The bracket ends with its block, so the values are handed over before the next status
    // request goes out.
    TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
    Client.SetPreviewData(FirstFlag);
    // TOsciClient::Start raises this flag; lowering it after use lets a single round per start
    // count as the first.
    FirstFlag = false;
  }
  WorkState = wsWaitEndOfSamp;
  GetRequest(ScopeGetPayload(sgStatus));
}

}  // namespace vt
