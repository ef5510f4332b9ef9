// The math channels of the page "General": a channel row computed after a recording
// from two other channels (addition, subtraction, product) or copied from a channel of
// another recording ("Ghost"). The dialog only stores the choice; the service computes.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <string>

#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/OsciSetView.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Compared with FMathFunction, which is an index into the service's MathFunctions, so the ghost
// entry has to stay the fourth of that list.
constexpr std::int32_t GhostFunction = 3;

std::string Numbered(const char* Prefix, int K) { return Prefix + std::to_string(K); }

QComboBox* MathList(QWidget* Parent, const std::string& Name) {
  auto* list = Named(new QComboBox(Parent), Name.c_str());
  // Hidden until MathChannelChBClick finds the row's box checked.
  list->setVisible(false);
  return list;
}

// A stored index the list does not have shows as no selection: with 3 entries, 3 and -1 both give
// -1.
void Select(QComboBox* List, int Index) { List->setCurrentIndex(Index >= 0 && Index < List->count() ? Index : -1); }

}  // namespace

// Adds the math controls to a channel row that already has its group box, labels and lists. Row
// counts from 0 but the control names from 1, so row 0 gets "MathChannel1ChB".
void TOsciSetView::CreateMathControls(int Row, QGridLayout* Box) {
  TChanSetView& row = ChanViewLst[static_cast<std::size_t>(Row)];
  const int k = Row + 1;
  QWidget* parent = row.GenGbo;
  row.MathChk = Named(new QCheckBox("Is math channel", parent), Numbered("MathChannel", k).append("ChB").c_str());
  row.MathFunctionCbo = MathList(parent, Numbered("MathFunctionCbo", k));
  row.MathChannel1Cbo = MathList(parent, Numbered("MathChannel1Cbo", k));
  row.MathChannel2Cbo = MathList(parent, Numbered("MathChannel2Cbo", k));
  // The labels take the math captions too, without moving the lists.
  for (QLabel* label : {row.GroupLbl, row.VarLbl})
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance("Channel setting"));
  Box->addWidget(row.MathChk, 0, 2);
  Box->addWidget(row.MathFunctionCbo, 1, 1, 1, 2);
  auto* operands = new QHBoxLayout;
  operands->addWidget(row.MathChannel1Cbo);
  operands->addWidget(row.MathChannel2Cbo);
  Box->addLayout(operands, 2, 1, 1, 2);
  // clicked and activated come from the user's actions alone, not from setChecked or
  // setCurrentIndex. FillMathChannelCbo can therefore load a row without the handlers below
  // resetting the stored operands.
  connect(row.MathChk, &QCheckBox::clicked, this,
          [this, Row] { OsciGuarded("MathChannelChBClick", [this, Row] { MathChannelChBClick(Row); }); });
  connect(row.MathFunctionCbo, &QComboBox::activated, this,
          [this, Row] { OsciGuarded("MathFunctionCboChange", [this, Row] { MathFunctionCboChange(Row); }); });
  connect(row.MathChannel1Cbo, &QComboBox::activated, this,
          [this, Row] { OsciGuarded("MathChannelCboChange", [this, Row] { MathChannelCboChange(Row, 1); }); });
  connect(row.MathChannel2Cbo, &QComboBox::activated, this,
          [this, Row] { OsciGuarded("MathChannelCboChange", [this, Row] { MathChannelCboChange(Row, 2); }); });
}

// Own is the row's channel number counted from 1, and a channel is not offered as its own operand.
// The stored operand is a list index, not a channel number: for channel 2 of 4 the entries are
// channels 1, 3 and 4, so index 1 means channel 3. Without a service both lists end up empty.
void TOsciSetView::FillOperandLists(std::int32_t Function, int Own, QComboBox* First, QComboBox* Second) const {
  First->clear();
  Second->clear();
  const int channels = FOsciService ? FOsciService->GetNumOfChan() : 0;
  // For a ghost the first list holds the recordings and the second all channels, the own number
  // included, since it is read from a recording and not from this row.
  if (Function == GhostFunction) {
    for (int i = 0; FOsciService && i < FOsciService->GetClientsCount(); ++i)
      First->addItem(QString::fromStdString(FOsciService->GetClient(i)->FName));
    for (int j = 0; j < channels; ++j) Second->addItem(QString("Channel %1").arg(j + 1));
    return;
  }
  for (int j = 0; j < channels; ++j) {
    if (j + 1 == Own) continue;
    First->addItem(QString("Channel %1").arg(j + 1));
    Second->addItem(QString("Channel %1").arg(j + 1));
  }
}

void TOsciSetView::FillMathChannelCbo() {
  const int channels = FOsciService ? std::min(FOsciService->GetNumOfChan(), kDefaultChannelCount) : 0;
  for (int i = 0; i < channels; ++i) {
    TChanSetView& row = ChanViewLst[static_cast<std::size_t>(i)];
    const TChannelSettings& channel = FSettings->GetChannelSettings(i);
    row.MathChk->setChecked(channel.FMathChannelOn);
    // Called by hand because setChecked does not emit clicked. It writes the value just read back
    // to the settings and shows the matching set of lists.
    MathChannelChBClick(i);
    // The entries depend on the stored function, so the lists must be filled before the stored
    // indexes can be selected below.
    FillOperandLists(channel.FMathFunction, i + 1, row.MathChannel1Cbo, row.MathChannel2Cbo);
    row.MathFunctionCbo->clear();
    for (const std::string& function : FOsciService->MathFunctions())
      row.MathFunctionCbo->addItem(QString::fromStdString(function));
    Select(row.MathFunctionCbo, channel.FMathFunction);
    Select(row.MathChannel1Cbo, channel.FMathChannel1);
    Select(row.MathChannel2Cbo, channel.FMathChannel2);
  }
}

// Swaps the row between its math lists and the group and variable lists; the two labels serve both
// sets and change their text with them.
void TOsciSetView::MathChannelChBClick(int Row) {
  const TChanSetView& row = ChanViewLst[static_cast<std::size_t>(Row)];
  const bool math = row.MathChk->isChecked();
  for (QWidget* control :
       std::initializer_list<QWidget*>{row.MathFunctionCbo, row.MathChannel1Cbo, row.MathChannel2Cbo})
    control->setVisible(math);
  row.DirCbo->setVisible(!math);
  row.VarCbo->setVisible(!math);
  row.GroupLbl->setText(math ? "Function" : "Group");
  row.VarLbl->setText(math ? "Channel setting" : "Variable");
  FSettings->GetChannelSettings(Row).FMathChannelOn = math;
  RefreshSampleAlert();
}

void TOsciSetView::MathFunctionCboChange(int Row) {
  TChanSetView& row = ChanViewLst[static_cast<std::size_t>(Row)];
  TChannelSettings& channel = FSettings->GetChannelSettings(Row);
  channel.FMathFunction = row.MathFunctionCbo->currentIndex();
  // MathAfterFunctionChange passes this number on as the channel to leave out of the operand
  // lists, so it has to be set first.
  channel.FChannelNr = Row + 1;
  MathAfterFunctionChange(channel, row.MathChannel1Cbo, row.MathChannel2Cbo);
}

void TOsciSetView::MathChannelCboChange(int Row, int Operand) {
  const TChanSetView& row = ChanViewLst[static_cast<std::size_t>(Row)];
  TChannelSettings& channel = FSettings->GetChannelSettings(Row);
  if (Operand == 1)
    channel.FMathChannel1 = row.MathChannel1Cbo->currentIndex();
  else
    channel.FMathChannel2 = row.MathChannel2Cbo->currentIndex();
}

// A new function can turn the first list from channels into recordings, where an old index would
// mean something else. Both operands therefore start again at the first entry.
void TOsciSetView::MathAfterFunctionChange(TChannelSettings& Channel, QComboBox* First, QComboBox* Second) {
  FillOperandLists(Channel.FMathFunction, Channel.FChannelNr, First, Second);
  First->setCurrentIndex(First->count() > 0 ? 0 : -1);
  Second->setCurrentIndex(Second->count() > 0 ? 0 : -1);
  Channel.FMathChannel1 = 0;
  Channel.FMathChannel2 = 0;
}

}  // namespace vt
