// What the motor wizard engine asks of the window that shows it: redraws and page
// set-ups the rules and calculators call for, and the small dialogs the engine shows
// while it finds a definition file. The wizard window implements it; tools and tests
// answer from their own options.
//
// Threads: the GUI thread only.
#pragma once

#include <vector>

#include "platform/TextConversion.h"

namespace vt {

// Results of the no-motor-file dialog.
enum TNoMotorFileChoice { nmfOpenOther, nmfUpdate, nmfCancel };
// Results of the definition folder dialog: the user folder of module files, the motor
// data folder, or cancelled.
enum TDefinitionFolderChoice { dfcUserFolder, dfcMotorFolder, dfcCancel };

class TMotorWizardView {
 public:
  virtual ~TMotorWizardView() = default;

  // ---- Redraws the rules and calculators ask for ----
  virtual void UpdateAll() {}
  // The feedback's full-turn length changed (metres).
  virtual void SetFUPIDs(double FullTurnLength) {}
  virtual void InitPageThermalParameters() {}
  virtual void InitPageHoming3() {}
  virtual void UpdateVisibilityRotMotTypeAPosFB() {}
  virtual void UpdateVisibilityRotMotTypeBPosFB() {}
  virtual void UpdateVisibilityRotMotTypeCPosFB() {}

  // ---- The dialogs while a definition file is found ----
  // The drive names a file that is not there.
  virtual TNoMotorFileChoice NoMotorFile(const WideString& FileName) = 0;
  // Module files or actuator files.
  virtual TDefinitionFolderChoice ChooseDefinitionFolder() = 0;
  // The part of a composite actuator, by its caption; -1 when cancelled.
  virtual int ChoosePart(const std::vector<WideString>& Captions) = 0;
  // The open dialog of a definition file (filter pairs as the main form's); the chosen
  // path, empty when cancelled.
  virtual WideString OpenDefinitionFile(const WideString& InitialDir, const WideString& Filter,
                                        const WideString& DefaultExt) = 0;
  // The program's check for motor data updates.
  virtual void CheckForMotorDataUpdates() {}
  // A message the engine learns of where no window may open (while a drive's service is
  // being freed): the window shows it once its event loop runs again.
  virtual void ShowLater(const AnsiString& Text) {}
};

}  // namespace vt
