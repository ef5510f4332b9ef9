// The graph window's start button: starting, aborting and stopping a recording, the
// checks before a start against the drive's running software and variable list, and the
// recording and display settings dialogs; see OsciGraphView.h.
#include "oscilloscope/forms/OsciGraphView.h"

#include <QToolButton>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "devices/DeviceManager.h"
#include "devices/services/StatusService.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/OsciActions.h"
#include "oscilloscope/forms/OsciGraphViewParts.h"
#include "oscilloscope/forms/OsciSetView.h"
#include "parameters/service/ParameterService.h"
#include "platform/Dialogs.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/forms/Captions.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/Translations.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The trigger event that waits for the synchronised trigger of every drive.
constexpr std::int32_t SyncTriggerEvent = 0x4000;

}  // namespace

// ---- Starting and stopping ----

void TOsciGraphView::SetStartImage(int Index) { SetImage(StartStopAct, LocalToolBarImageList, Index); }

// Derives the button's caption, image and OsciStatus from the recording's state.
// StartStopActExecute acts on OsciStatus alone: 0 starts, 1 aborts, 2 stops. The three have to be
// changed together, or a click does something other than the button says.
void TOsciGraphView::StartStopActUpdate() {
  if (!IsConnected() || !DriveOnline()) {
    StartStopAct->setEnabled(false);
    SetStartImage(StartImage);
    return;
  }
  StartStopAct->setEnabled(true);
  switch (FOsciClient->ClientState) {
    case csReady:
      CaptionStartStop(u"ActCap_OsciStart");
      OsciStatus = 0;
      // The status panel shows the recording's own status below ("Ready" by then): a
      // "Ready" of its own first would flip the panel at every update.
      SetStartImage(StartImage);
      break;
    case csWaitForSrv:
    case csStop:
      CaptionStartStop(u"ActCap_OsciAbort");
      SetStartImage(AbortImage);
      OsciStatus = 1;
      break;
    case csStart: {
      // A continuous recording has no end of its own, so it is stopped; the other modes are
      // aborted. The active settings decide, not those edited for the next recording.
      const bool continuous = FOsciClient->FActGeneralSettings->FAcqMode == amContinuous;
      CaptionStartStop(continuous ? u"ActCap_OsciStop" : u"ActCap_OsciAbort");
      SetStartImage(continuous ? StopImage : AbortImage);
      OsciStatus = continuous ? 2 : 1;
      break;
    }
    // During an abort, caption, image and OsciStatus stay as the previous state left them.
    case csAbort: break;
  }
  SetStatusText();
}

// Remembers the last key, so the frequent updates look up and set the caption only when it
// changes.
void TOsciGraphView::CaptionStartStop(std::u16string_view Key) {
  if (Key != FStartStopCaption) SetActionCaption(StartStopAct, FStartStopCaption = Key);
}

// Carries out what OsciStatus says. Exceptions from the checks or the recording end here as a
// message, so a failed check keeps Start from being reached.
void TOsciGraphView::StartStopActExecute() {
  try {
    if (!IsConnected()) return;
    switch (OsciStatus) {
      case 0: {
        CheckSettings();
        // Its questions are modal: the recording may have gone meanwhile.
        if (!IsConnected()) return;
        FOsciClient->Start();
        if (DeviceManager()) DeviceManager()->SetGlobalSyncTrig(0, 0);
        // The active settings are read after Start, and the channel buttons are brought in line
        // with them.
        const TGeneralSettings& active = *FOsciClient->FActGeneralSettings;
        for (int i = 0; i < GraphChannels; ++i) {
          QToolButton* button = EnableButtonsList[static_cast<std::size_t>(i)];
          // The index is checked first, so channels beyond the recording's sets count as off and
          // their settings are not fetched.
          const bool on = i < active.GetChanSetCount() && active.GetChannelSettings(i).FChannelOn;
          // A channel switched on since the last update shows up by itself.
          if (!button->isEnabled() && on) {
            button->setChecked(true);
            // A disabled button means the channel was off before. The flag is set in the display
            // settings as well, because UpdateDisplayInfo takes the button's state from there.
            FOsciClient->FDisplaySettings->GetAxisDisInfoAt(i).FVisible = true;
          }
          button->setVisible(i < active.GetChanSetCount() && on);
          button->setEnabled(on);
        }
        break;
      }
      case 1: FOsciClient->Abort(); break;
      case 2: FOsciClient->Stop(); break;
      default: break;
    }
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

// Runs before a start: warns about variables whose software is not running, refuses a start
// without channels, and offers the settings dialog when variables have changed. It throws only for
// the missing channel; after other outcomes the caller checks the connection and goes on.
void TOsciGraphView::CheckSettings() {
  MessageFlag = 0;
  // Cleared for each start; SettingsDifferFromVariables raises it when it runs and finds an active
  // trigger with the synchronised event.
  FOsciService->FSendSyncTrigFlag = false;
  const bool status = FDevice->Sibling<TStatusService>("StatusService") != nullptr;
  const TGeneralSettings& settings = *FOsciClient->FGeneralSettings;
  const int channels = std::min(FOsciService->GetNumOfChan(), settings.GetChanSetCount());
  bool anyOn = false;
  for (int i = 0; i < channels; ++i) {
    const TChannelSettings& channel = settings.GetChannelSettings(i);
    anyOn = anyOn || channel.FChannelOn;
    if (status && channel.FChannelOn) ControlVar(channel.FVarMasterUPID);
  }
  // ControlVar weighs new findings against the flag's present value, so the channels' result is
  // put aside and the flag cleared before the triggers are examined.
  const std::int32_t channelsFlag = std::exchange(MessageFlag, 0);
  const int triggers = std::min(FOsciService->GetNumOfTrigChan(), settings.GetTrigSetCount());
  for (int j = 0; j < triggers; ++j) {
    const TTriggerSettings& trigger = settings.GetTriggerSettings(j);
    if (status && trigger.FTriggerOn) ControlVar(trigger.FVarMasterUPID);
  }
  // The warnings are modal, and the recording may go while one is open: they come last.
  const TLookAgain recording(FOsciClient, FDevice);
  // Swaps the two results: the channels' flag goes back for the first warning, the triggers' waits
  // in a local. If a channel found 2 and a trigger 1, SendMessage(1) reports 2 and SendMessage(2)
  // later reports 1.
  const std::int32_t triggersFlag = std::exchange(MessageFlag, channelsFlag);
  SendMessage(1);
  if (!recording.Held()) return;
  // Thrown outside the try block below, so it reaches StartStopActExecute and prevents the start
  // instead of being logged and passed over.
  if (!anyOn) throw std::runtime_error("No channel selected!");
  MessageFlag = triggersFlag;
  SendMessage(2);
  if (!recording.Held()) return;
  try {
    // The order matters: the comparison runs only if variables changed and the user has not chosen
    // to ignore it, and it clears FVarChanged, so the question is not repeated until that flag is
    // set again.
    if (!FVarChanged || FIgnoreChanged || !SettingsDifferFromVariables()) return;
    const std::optional<TModalResult> answer = recording.Run([] {
      return MessageDlg(GetInfoSysText(u"Msg_OsciChangeInfo") + u"\r\n" + GetInfoSysText(u"Msg_OsciChangeQuestion"),
                        mtInformation, MsgDlgButton(mbYes) | MsgDlgButton(mbIgnore));
    });
    // No answer means that the recording went while the question was open; nothing of it may be
    // touched then.
    if (!answer) return;
    if (answer == mrIgnore) FIgnoreChanged = true;
    if (answer != mrYes) return;
    FIgnoreChanged = false;
    // Cancelling the dialog does not cancel the start; the recording then begins with the settings
    // unchanged.
    if (EditSettings(nullptr)) UpdateDisplayInfo();
  } catch (const std::exception& e) {
    // The start goes on with the settings as they are.
    LogError(std::string("TOsciGraphView.CheckSettings: ") + e.what());
    ShowMessage(OsciErrorText);
  }
}

namespace {

// Whether a recorded variable's description differs from the drive's variable: numbers
// compare exactly.
template <class Settings>
bool VariableDiffers(const Settings& S, std::uint32_t Address, const TVarItem& Var, const TDirItem& Dir) {
  // The address is a parameter because channels and triggers keep it in differently named fields;
  // the remaining fields share their names, which lets one template serve both.
  return Address != Var.FAddress || S.FVarScale != Var.GetScalewithFUPID() || S.FVarOffset != Var.GetOffset() ||
         S.FVarUnit != Var.GetUnitStr() || S.FVarType != Var.GetVarType() || S.FVarUPID != Var.FDeviceUPID ||
         S.FVarCaption != Var.FCaption || S.FDirCaption != Dir.FCaption;
}

}  // namespace

// Compares the recorded descriptions of channels and triggers with the drive's variable list.
// Without a list nothing counts as different, and FVarChanged stays set. Besides its result it may
// raise FSendSyncTrigFlag and it clears FVarChanged.
bool TOsciGraphView::SettingsDifferFromVariables() {
  const TVariableService* variables = FOsciService->VariableService();
  if (!variables) return false;
  const TGeneralSettings& settings = *FOsciClient->FGeneralSettings;
  bool differs = false;
  const int channels = std::min(FOsciService->GetNumOfChan(), settings.GetChanSetCount());
  for (int i = 0; i < channels; ++i) {
    const TChannelSettings& channel = settings.GetChannelSettings(i);
    const TDirItem* dir = variables->FindDir(channel.FDirName);
    const TVarItem* var = dir ? dir->FindVar(channel.FVarName) : nullptr;
    // A missing section or variable counts as a difference. The test order also guards the
    // dereferences: a variable found implies its section was found.
    differs = differs || !var || VariableDiffers(channel, channel.FVarRamAddr, *var, *dir);
  }
  // This loop runs even when a channel already differs, because it also looks for the synchronised
  // trigger.
  const int triggers = std::min(FOsciService->GetNumOfTrigChan(), settings.GetTrigSetCount());
  for (int j = 0; j < triggers; ++j) {
    const TTriggerSettings& trigger = settings.GetTriggerSettings(j);
    if (trigger.FTrigEvent == SyncTriggerEvent && trigger.FTriggerOn) FOsciService->FSendSyncTrigFlag = true;
    // A trigger's section may go; its variable may not.
    const TDirItem* dir = variables->FindDir(trigger.FDirName);
    if (!dir) continue;
    const TVarItem* var = dir->FindVar(trigger.FVarName);
    differs = differs || !var || VariableDiffers(trigger, trigger.FVarAddress, *var, *dir);
  }
  FVarChanged = false;
  return differs;
}

// Fills the dialog with the recording's services and settings. The user edits the dialog's own
// settings objects, so cancelling leaves the recording alone; the callers take them back after
// acceptance.
TOsciSetView& TOsciGraphView::SettingsDialog(TOsciClient* Preview) {
  TOsciSetView& dialog = OsciSetView(FUnits);
  dialog.FOsciService = FOsciService;
  dialog.FVariableService = FOsciService->VariableService();
  dialog.FParameterService = FOsciService->ParameterService();
  dialog.FRecording = FOsciClient;
  dialog.FClient = Preview;
  dialog.FSettings->SetProperties(*FOsciClient->FGeneralSettings);
  dialog.FDisplaySettings->SetProperties(*FOsciClient->FDisplaySettings);
  return dialog;
}

// Gives no value if the recording or its service went while the dialog was open. An empty optional
// does not equal QDialog::Accepted, so the callers treat that like a cancel and do not touch the
// recording.
std::optional<int> TOsciGraphView::SettingsShown(TOsciSetView& Dialog) {
  return TLookAgain(FOsciClient, FOsciService.get()).Run([&] { return Dialog.exec(); });
}

bool TOsciGraphView::EditSettings(TOsciClient* Recording) {
  if (!FOsciClient) return false;
  TOsciSetView& dialog = SettingsDialog(Recording);
  const std::u16string caption = GetInfoSysText(u"FormTi_OsciSettings");
  if (!caption.empty()) dialog.setWindowTitle(QString::fromStdU16String(caption));
  dialog.ShowPages(true, false);
  if (SettingsShown(dialog) != QDialog::Accepted) return false;
  // Only the general settings are taken over here, although SettingsDialog also filled in the
  // display settings; those are handled by DisSetActExecute.
  FOsciClient->FGeneralSettings->SetProperties(*dialog.FSettings);
  return true;
}

void TOsciGraphView::DisSetActExecute() {
  if (!FOsciClient) return;
  TOsciSetView& dialog = SettingsDialog(FOsciClient);
  const std::u16string caption = GetInfoSysText(u"FormTi_DisplaySettings");
  dialog.setWindowTitle(caption.empty() ? QString("Display Settings") : QString::fromStdU16String(caption));
  dialog.FPrintSettings->SetProperties(*FOsciClient->FPrintSettings);
  // DefaultLength is handed over separately beside SetProperties, here into the dialog and after
  // acceptance back again.
  dialog.FPrintSettings->DefaultLength = FOsciClient->FPrintSettings->DefaultLength;
  dialog.ShowPages(false, true);
  if (SettingsShown(dialog) != QDialog::Accepted) return;
  FOsciClient->FDisplaySettings->SetProperties(*dialog.FDisplaySettings);
  FOsciClient->FPrintSettings->SetProperties(*dialog.FPrintSettings);
  FOsciClient->FPrintSettings->DefaultLength = dialog.FPrintSettings->DefaultLength;
  UpdateDisplayInfo();
}

// Without math channels the new settings take effect with the next recording.
void TOsciGraphView::SettingActExecute() {
  if (!FOsciClient || !EditSettings(FOsciClient)) return;
  const TGeneralSettings& settings = *FOsciClient->FGeneralSettings;
  bool math = false;
  for (int i = 0; i < settings.GetChanSetCount(); ++i) math = math || settings.GetChannelSettings(i).FMathChannelOn;
  if (!math) return;
  // The math channels are recalculated first, so that the buttons, curves and axes refreshed after
  // it show the new results.
  FOsciService->RecalcMathChannels(*FOsciClient);
  RefreshChannelButtons();
  Redraw();
  UpdateDisplayInfo();
}

// Notes in MessageFlag which software a variable needs but finds not running. The lowest number
// wins whatever the order of calls: 1 replaces 2 or 3, 2 replaces 3, and 3 is set only on a clear
// flag. An ID of 0x2100 checks instance 1 and may set 2.
void TOsciGraphView::ControlVar(std::int32_t MasterUPID) {
  const auto* status = FDevice->Sibling<TStatusService>("StatusService");
  if (!status) return;
  // The areas' bounds belong to no area.
  if (MasterUPID > 0x1000 && MasterUPID < 0x1EFF) {
    if (!status->GetInstanceRunning(0)) MessageFlag = 1;
  } else if (MasterUPID > 0x2000 && MasterUPID < 0x2EFF) {
    if (MessageFlag != 1 && !status->GetInstanceRunning(1)) MessageFlag = 2;
  } else if (MasterUPID > 0x3000 && MasterUPID < 0x3EFF) {
    if (MessageFlag == 0 && !status->GetInstanceRunning(2)) MessageFlag = 3;
  }
}

// Shows at most one warning, chosen by MessageFlag (row) and Kind (column: 1 for channels, 2 for
// triggers). A flag of 0 means nothing was found, and the range check also protects the table
// access.
void TOsciGraphView::SendMessage(int Kind) {
  static const char16_t* const Warnings[3][2] = {
      {u"MC software is not running but there are MC variables in the oscilloscope",
       u"MC software is not running but there is a MC variable in the trigger"},
      {u"Interface software is not running but there are interface variables in the oscilloscope",
       u"Interface software is not running but there is a interface variable in the trigger"},
      {u"Application software is not running but there are application variables in the oscilloscope",
       u"Application software is not running but there is a application variable in the trigger"},
  };
  if (MessageFlag < 1 || MessageFlag > 3 || Kind < 1 || Kind > 2) return;
  if (!FDevice || !FDevice->Sibling<TDeviceService>("TalkService")) return;
  MessageDlg(Warnings[MessageFlag - 1][Kind - 1], mtWarning, MsgDlgButton(mbOK));
}

}  // namespace vt
