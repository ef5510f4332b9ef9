// The finish check dialog; see FinishCheckForm.h.
#include "motorwizard/forms/FinishCheckForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

#include "motorwizard/MotorWizardLimits.h"
#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/forms/SheetRows.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "platform/NumberText.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/ColumnsFitTexts.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {


// Only the exact setting "HEX" gives the hexadecimal form; with other settings the number stays
// decimal. UPID 1377 becomes "0561h" in hex: at least four digits, padded with zeros.
AnsiString UPIDText(std::int32_t UPID) {
  if (ApplicationState().UPIDDispMode != "HEX") return std::to_string(UPID);
  // Sixteen characters are enough: a 32-bit number has at most eight hex digits, and the "h" and
  // the closing zero make ten. The cast keeps a negative UPID defined for %x, so -1 shows as
  // "ffffffffh".
  char text[16];
  std::snprintf(text, sizeof text, "%4.4xh", static_cast<unsigned>(UPID));
  return text;
}

// The caption of the item of that value; Fallback when none has it.
AnsiString ItemCaption(const TWizParEnum& Par, std::int64_t Value, const AnsiString& Fallback) {
  // A negative index means that no item has the value, so the index must be tested before it is
  // used to fetch a caption.
  const int index = Par.GetItemIndex(Value);
  return index < 0 ? Fallback : Par.GetCaptionAt(index);
}

// A double's value as the unit service shows it, unrounded, with the unit's caption.
AnsiString UnitText(const TMotWizManager& Manager, const TWizParDouble& Par, double Value) {
  // Without a unit service the neutral unit and the SI system stand in, so the row still gets a
  // text.
  const TUnitService* units = Manager.UnitService();
  const TDeviceUnit& unit = units ? units->GetUnitWithUUID(Par.FUUID) : TDeviceUnit::Neutral();
  const TUnitSystem system = units ? units->GetUnitSystem() : usSI;
  // The value goes in as SI and is first turned into the unit's integer form; the text is then
  // made from that integer in the display system. The caption must use the same system, or number
  // and unit would not match.
  return unit.IntToValStr(unit.ValToInt(Value, usSI), system, Par.GetUPIDFactor(), true, DisplayRounding()) +
         WideToAnsi(unit.GetUnitCaption(system));
}

// The texts of one row's last three columns. Path is filled for float parameters and stays empty
// for the other kinds.
struct TCells {
  AnsiString Actual, Wizard, Path;
};

// Picks the cell texts by the parameter's run-time type; a kind without a branch of its own falls
// through to its general tree and rule texts. Node is needed just for the path of a float
// parameter.
TCells CellsOf(const TMotWizManager& Manager, TWizardParameter& Par, TParameter& Node) {
  if (auto* d = dynamic_cast<TWizParDouble*>(&Par))
    return {UnitText(Manager, *d, d->FTreeValue), UnitText(Manager, *d, d->FRuleValue), {}};
  // A drive value that matches no item still has to be recognisable, so it is shown raw, for
  // example "Raw Data Value: 7". A wizard value without an item leaves its cell empty.
  if (auto* e = dynamic_cast<TWizParEnum*>(&Par))
    return {ItemCaption(*e, e->FTreeValue, "Raw Data Value: " + std::to_string(e->FTreeValue)),
            ItemCaption(*e, e->FRuleValue, {}), {}};
  if (auto* f = dynamic_cast<TWizParFloat*>(&Par))
    return {FloatToStr(f->FTreeValue), FloatToStr(f->FRuleValue), Node.GetPath()};
  return {Par.TreeText(), Par.RuleText(), {}};
}

}  // namespace

// Builds the controls with English texts that Init later replaces by translated ones, apart from
// the Ok button and the other column headers. The rows come from Init too, so call Init before
// showing the dialog.
TFinishChkForm::TFinishChkForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FinishChkForm");
  setWindowTitle("All selected parameters are updated with the wizard value!");
  InfoTextLabel = Named(new QLabel(this), "InfoTextLabel");
  InfoTextLabel->setWordWrap(true);
  auto* legend = Named(new QWidget(this), "LegendPanel");
  SelectedChkBox = Named(new QCheckBox(legend), "SelectedChkBox");
  NotSelectedChkBox = Named(new QCheckBox(legend), "NotSelectedChkBox");
  SelectedChkBox->setChecked(true);
  // Disabling the panel disables the two boxes in it as well, so the legend cannot be operated
  // like the check boxes of the rows.
  legend->setEnabled(false);
  auto* legendRow = new QHBoxLayout(legend);
  legendRow->addWidget(SelectedChkBox);
  legendRow->addWidget(NotSelectedChkBox);
  legendRow->addStretch();
  // The legend boxes only show what a mark means: a click puts them back.
  connect(SelectedChkBox, &QCheckBox::clicked, this, [this] { SelectedChkBox->setChecked(true); });
  // The signal clicked comes from the user's action and not from setChecked, so putting the mark
  // back does not call the handler again.
  connect(NotSelectedChkBox, &QCheckBox::clicked, this, [this] { NotSelectedChkBox->setChecked(false); });

  ListView1 = Named(new QTreeWidget(this), "ListView1");
  ListView1->setColumnCount(5);
  ListView1->setHeaderLabels({"Parameter", "UPID", "Actual Value", "Wizard Value", "Parameter Path"});
  ListView1->setRootIsDecorated(false);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Four widths for five columns: the last one, the path, takes the remaining width through the
  // stretch set below.
  const int widths[] = {200, 80, 100, 100};
  for (int i = 0; i < 4; ++i) ListView1->setColumnWidth(i, widths[i]);
  KeepColumnsFittingTexts(ListView1);
  ListView1->header()->setStretchLastSection(true);

  SelectAllBtn = Named(new QPushButton("Select All", this), "SelectAllBtn");
  DeselectAllBtn = Named(new QPushButton("Deselect All", this), "DeselectAllBtn");
  Button3 = Named(new QPushButton("Ok", this), "Button3");
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  connect(SelectAllBtn, &QPushButton::clicked, this, [this] { SelectAllBtnClick(); });
  connect(DeselectAllBtn, &QPushButton::clicked, this, [this] { DeselectAllBtnClick(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SelectAllBtn);
  buttons->addWidget(DeselectAllBtn);
  buttons->addStretch();
  buttons->addWidget(Button3);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(InfoTextLabel);
  layout->addWidget(legend);
  layout->addWidget(ListView1, 1);
  layout->addLayout(buttons);
  resize(760, 420);
}

// Safe to repeat, since rows and pointers are rebuilt from the start. The result counts the rows
// added, so 0 means there is nothing to ask, although parameters may have been taken silently on
// the way.
int TFinishChkForm::Init(TMotWizManager& Manager) {
  setWindowTitle(KeyText(u"ChangeCheckCaption"));
  NotSelectedChkBox->setText("=  " + KeyText(u"Keep_Actual_Value"));
  SelectedChkBox->setText("=  " + KeyText(u"Take_Recommended_Value"));
  CancelBtn->setText(KeyText(u"Cancel"));
  SelectAllBtn->setText(KeyText(u"Select_All"));
  DeselectAllBtn->setText(KeyText(u"Deselect_All"));
  ListView1->headerItem()->setText(2, KeyText(u"Actual_Value"));
  ListView1->headerItem()->setText(3, KeyText(u"Recommended_Value"));
  InfoTextLabel->setText(KeyText(u"WizardChangeInfo"));

  TParameterService* service = Manager.ParameterService();
  TParameter* run = service ? service->FindParameter(WizardRunUPID) : nullptr;
  // If the drive has no wizard run parameter, the wizard counts as already run, and no parameter
  // is taken silently.
  const std::int64_t wizardExecuted = run ? run->GetIntValue() : 1;
  // The list and FRows are emptied together because row i of the list belongs to FRows[i].
  ListView1->clear();
  FRows.clear();
  for (int i = 0; i < Manager.GetChangedWizParCount(); ++i) {
    TWizardParameter& par = *Manager.GetChangedWizParAtIndex(i);
    if (!par.FFoundInTree || par.FTreeUPID == WizardRunUPID) continue;
    // On a drive whose run flag is 0 such a parameter takes the wizard's value without a question.
    // This happens right here, so a later Cancel does not undo it.
    if (par.FStartWithTreeValueIfWizExe && wizardExecuted == 0) {
      par.CopyRuleToTree();
      continue;
    }
    AddRow(Manager, par);
  }
  return static_cast<int>(FRows.size());
}

// Adds one checked row. A parameter that the service cannot find is left out of both the list and
// FRows, which keeps their indexes equal.
void TFinishChkForm::AddRow(TMotWizManager& Manager, TWizardParameter& Par) {
  TParameterService* service = Manager.ParameterService();
  TParameter* node = service ? service->FindParameter(Par.FTreeUPID) : nullptr;
  if (!node) return;
  const TCells cells = CellsOf(Manager, Par, *node);
  // Giving the tree as parent appends the item and makes the tree its owner, so clear() in Init
  // deletes it.
  auto* item = new QTreeWidgetItem(ListView1, {AnsiToQString(node->Caption()), AnsiToQString(UPIDText(Par.FTreeUPID)),
                                               AnsiToQString(cells.Actual), AnsiToQString(cells.Wizard),
                                               AnsiToQString(cells.Path)});
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Checked);
  // The pointer is borrowed from the manager, which must keep the parameter alive for as long as
  // the rows are used.
  FRows.push_back(&Par);
}

// Pairs list rows with FRows by index, so the list must keep the order in which AddRow filled it;
// sorting it would copy the wrong parameters. Unchecked rows are left untouched.
void TFinishChkForm::Button3Click() {
  for (int row = 0; row < ListView1->topLevelItemCount(); ++row)
    if (ListView1->topLevelItem(row)->checkState(0) == Qt::Checked) FRows[row]->CopyRuleToTree();
  accept();
}

void TFinishChkForm::CheckAll(bool Checked) {
  for (int row = 0; row < ListView1->topLevelItemCount(); ++row)
    ListView1->topLevelItem(row)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace vt
