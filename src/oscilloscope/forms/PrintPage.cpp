// The settings dialog's page "Print": the drive parameters printed with a recording,
// names and UPIDs side by side; the default entries stay, the user's own can go.
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>
#include <tuple>

#include "devices/Device.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/PrintSettings.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/OsciSetView.h"
#include "parameters/service/ParameterService.h"
#include "runtime/objects/LookAgain.h"
#include "ui/forms/NamedControl.h"
#include "variables/forms/UPIDBrowserForm.h"

namespace vt {

// Builds the page and handles its two modes and two buttons. FPrintSettings holds the entries to
// print, and the two list boxes show them: row i of both lists stands for entry i, so adding and
// deleting change the settings and both lists together. Default mode rebuilds the entries through
// SetList, while advanced mode lets the user extend or shorten them. The buttons stay hidden until
// advanced mode is chosen, and a click handler runs on a user's click, not on setChecked.
void TOsciSetView::CreatePrintPage() {
  Print = Named(new QWidget(this), "Print");
  PageControl->addTab(Print, "Print");
  auto* layout = new QVBoxLayout(Print);
  auto* mode = new QHBoxLayout;
  Default = Named(new QRadioButton("Default", Print), "Default");
  AdvancedUser = Named(new QRadioButton("Advanced User", Print), "AdvancedUser");
  Default->setChecked(true);
  AddButton = Named(new QPushButton("Add", Print), "AddButton");
  DeleteButton = Named(new QPushButton("Delete", Print), "DeleteButton");
  for (QWidget* w : std::initializer_list<QWidget*>{Default, AdvancedUser, AddButton, DeleteButton}) mode->addWidget(w);
  AddButton->setVisible(false);
  DeleteButton->setVisible(false);
  mode->addStretch(1);
  layout->addLayout(mode);
  auto* lists = new QHBoxLayout;
  ListBox1 = Named(new QListWidget(Print), "ListBox1");
  ListBox2 = Named(new QListWidget(Print), "ListBox2");
  for (auto [label, list, stretch] : {std::tuple{"Name: ", ListBox1, 3}, std::tuple{"UPID: ", ListBox2, 1}}) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(label, Print));
    column->addWidget(list);
    lists->addLayout(column, stretch);
  }
  layout->addLayout(lists, 1);
  connect(Default, &QRadioButton::clicked, this, [this] { OsciGuarded("DefaultClick", [this] { DefaultClick(); }); });
  connect(AdvancedUser, &QRadioButton::clicked, this,
          [this] { OsciGuarded("AdvancedUserClick", [this] { AdvancedUserClick(); }); });
  connect(AddButton, &QPushButton::clicked, this,
          [this] { OsciGuarded("AddButtonClick", [this] { AddButtonClick(); }); });
  connect(DeleteButton, &QPushButton::clicked, this,
          [this] { OsciGuarded("DeleteButtonClick", [this] { DeleteButtonClick(); }); });
  // The two lists select in step.
  connect(ListBox1, &QListWidget::currentRowChanged, ListBox2, [this](int Row) { ListBox2->setCurrentRow(Row); });
  // The mutual coupling comes to rest by itself: setCurrentRow on the row that is already current
  // emits no signal.
  connect(ListBox2, &QListWidget::currentRowChanged, ListBox1, [this](int Row) { ListBox1->setCurrentRow(Row); });
}

// Looked up on first use and kept in FParameterService; null while the oscilloscope service or its
// device is absent, in which case the next call looks again.
TParameterService* TOsciSetView::PrintParameterService() {
  if (!FParameterService && FOsciService && FOsciService->Device())
    FParameterService = FOsciService->Device()->Sibling<TParameterService>("ParameterService");
  return FParameterService;
}

void TOsciSetView::SetList(std::uint8_t Flag) {
  ListBox1->clear();
  ListBox2->clear();
  // Flag 1 forces the defaults; with another value the stored entries stay, unless there are none.
  if (FPrintSettings->Count() == 0 || Flag == 1) {
    FPrintSettings->CommentAddresList.clear();
    FPrintSettings->CommentNameList.clear();
    FPrintSettings->CommentDataList.clear();
    FPrintSettings->InitDefaultList(PrintParameterService(), FVariableService);
  }
  for (int i = 0; i < FPrintSettings->Count(); ++i) AddListBoxRow(i);
}

void TOsciSetView::AddListBoxRow(int Index) {
  ListBox1->addItem(QString::fromStdString(FPrintSettings->CommentNameList[static_cast<std::size_t>(Index)]));
  ListBox2->addItem(QString::fromStdString(FPrintSettings->ParameterInfoText(FParameterService, Index, 2)));
}

// Drops the user's own entries, since Flag 1 makes SetList rebuild from the defaults.
void TOsciSetView::DefaultClick() {
  SetList(1);
  AddButton->setVisible(false);
  DeleteButton->setVisible(false);
}

// Leaves the entries as they are, so editing starts from what the lists show.
void TOsciSetView::AdvancedUserClick() {
  AddButton->setVisible(true);
  DeleteButton->setVisible(true);
}

void TOsciSetView::AddButtonClick() {
  TDevice* device = FOsciService ? FOsciService->Device() : nullptr;
  if (!device || !PrintParameterService()) return;
  TUPIDList further;
  const std::optional<std::int32_t> upid = TLookAgain(device).Run(
      [&] { return UPIDBrowserForm().GetUPID(device, LastBrowserUPID, ubParametersOnly, &further); });
  // No UPID at all ends the action; a negative one skips just the main entry, and the further ones
  // are still added.
  if (!upid) return;
  if (*upid >= 0) {
    LastBrowserUPID = *upid;
    // The chosen UPID may also stand in the further list, whose keys are decimal text; it is
    // removed there so that one choice does not give two rows.
    std::erase_if(further, [&](const TUPIDListEntry& Entry) { return Entry.Key == std::to_string(*upid); });
    AddItemToListBoxes(*upid);
  }
  for (const TUPIDListEntry& entry : further) AddItemToListBoxes(std::stoi(entry.Key));
}

// Needs a parameter service, which AddButtonClick checks first. The row is made from the entry at
// Count() - 1, so the settings must take the item before the lists do.
void TOsciSetView::AddItemToListBoxes(std::int32_t UPID) {
  FPrintSettings->AddItem(UPID, *PrintParameterService());
  AddListBoxRow(FPrintSettings->Count() - 1);
}

void TOsciSetView::DeleteButtonClick() {
  const int p = ListBox1->currentRow();
  // A default entry cannot be deleted.
  if (p <= FPrintSettings->DefaultLength || p >= FPrintSettings->Count()) return;
  FPrintSettings->DeletItem(p);
  // takeItem hands the item over, hence the delete. Removing a row can move the current row in
  // both lists through their coupling, so p, read beforehand, serves both.
  delete ListBox1->takeItem(p);
  delete ListBox2->takeItem(p);
}

}  // namespace vt
