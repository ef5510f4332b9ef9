// Steps of the whole-program tests of "Save All" as the close question's Save: each
// answers its window once it is shown, false until then.
#pragma once

#include <QCheckBox>
#include <QPushButton>

#include "ChildProgram.h"
#include "shell/forms/commander/CloseDialog.h"
#include "variables/forms/SaveAllVariables.h"

namespace vt::test {

// The close question's Save.
inline bool AnswerCloseWithSave() {
  auto* question = ShownModal<TCloseDlgForm>();
  if (!question) return false;
  question->SaveBtn->click();
  return true;
}

// Save All with every variable read again.
inline bool SaveAllReadingEverything() {
  TSaveAllV1* dialog = ShownModal<TSaveAllV1>();
  if (!dialog) return false;
  dialog->readall->setChecked(true);
  dialog->OK->click();
  return true;
}

}  // namespace vt::test
