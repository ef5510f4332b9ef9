// The parameter comparison window; see CompareParametersForm.h.
#include "shell/forms/devices/CompareParametersForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "parameters/service/ParameterService.h"
#include "platform/Dialogs.h"
#include "runtime/files/TextLinesFile.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/forms/ExpListView.h"

namespace vt {

namespace {

// Columns of the difference list: the fixed widths, and what the four text columns share.
constexpr int NrWidth = 50, UPIDWidth = 50, RawDataWidth = 100;
// The four fixed columns take 50 + 50 + 100 + 100 = 300 pixels, so 25 more are held back before
// the text columns share the rest.
constexpr int FixedColumnsWidth = 325;
constexpr int TextColumns = 4;
constexpr int ButtonMargin = 5, CloseMargin = 10, CompareGap = 2;

// Shown sets the tick as well as the visibility: a box made hidden starts unticked, and its range
// stays out of the comparison until ShowBox turns it on.
QCheckBox* Box(QWidget* Parent, const char* Name, const char* Caption, bool Shown) {
  auto* box = new QCheckBox(Caption, Parent);
  box->setObjectName(Name);
  box->setChecked(Shown);
  box->setVisible(Shown);
  return box;
}

QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption) {
  auto* button = new QPushButton(Caption, Parent);
  button->setObjectName(Name);
  return button;
}

// Tick and visibility move together because CompareClick reads only the ticks: a hidden box left
// ticked would still ask for its range. A new choice of drives therefore also overrides ticks the
// user has set.
void ShowBox(QCheckBox* Box, bool Shown) {
  Box->setVisible(Shown);
  Box->setChecked(Shown);
}

}  // namespace

TCompPar1::TCompPar1(QWidget* Parent) : QDialog(Parent) {
  setObjectName("CompPar1");
  setWindowTitle("Compare Parameters");
  setProperty("HelpKeyword", QStringLiteral("Compare Parameters"));
  QWidget* top = TopPanel();
  ListViewPanel = new QWidget(this);
  ListViewPanel->setObjectName("ListViewPanel");
  DiffListView1 = new TExpListView(ListViewPanel);
  DiffListView1->setObjectName("DiffListView1");
  DiffListView1->setRootIsDecorated(false);
  DiffListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DiffListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  (new QVBoxLayout(ListViewPanel))->addWidget(DiffListView1);
  ListViewPanel->layout()->setContentsMargins(0, 0, 0, 0);
  // The panel and its buttons must exist before the window gets its size, since resizeEvent leads
  // to LayoutButtons, which uses them.
  FBottomPanel = BottomPanel();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(top);
  layout->addWidget(ListViewPanel, 1);
  layout->addWidget(FBottomPanel);
  resize(900, 500);
  // A change in either box rebuilds both lists, because the user they are filled for depends on
  // the pair of devices.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ExecuteChange(); });
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ExecuteChange(); });
  connect(Compare, &QPushButton::clicked, this, [this] { CompareClick(); });
  connect(Save, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(Close, &QPushButton::clicked, this, [this] { CloseClick(); });
}

QWidget* TCompPar1::TopPanel() {
  auto* top = new QWidget(this);
  ComboBox1 = new QComboBox(top);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox2 = new QComboBox(top);
  ComboBox2->setObjectName("ComboBox2");
  OSBox = Box(top, "OSBox", "OS Parameter", false);
  MCBox = Box(top, "MCBox", "MC Parameter", false);
  IntfBox = Box(top, "IntfBox", "Interface Parameter", false);
  AppBox = Box(top, "AppBox", "Application Parameter", false);
  SafetyBox = Box(top, "SafetyBox", "Safety Parameter", false);
  WritableBox = Box(top, "WritableBox", "Only writable Parameter", true);
  RawDataCheckBox = Box(top, "RawDataCheckBox", "Only Raw Data", true);
  auto* grid = new QGridLayout(top);
  grid->addWidget(new QLabel("Drive 1:", top), 0, 0);
  grid->addWidget(ComboBox1, 0, 1);
  grid->addWidget(new QLabel("Drive 2:", top), 1, 0);
  grid->addWidget(ComboBox2, 1, 1);
  QCheckBox* const ranges[] = {OSBox, MCBox, IntfBox, AppBox, SafetyBox};
  // The boxes fill two rows column by column from column 2: OSBox goes to row 0, MCBox to row 1,
  // IntfBox starts column 3, and SafetyBox (i = 4) lands in row 0, column 4.
  for (int i = 0; i < static_cast<int>(std::size(ranges)); ++i) grid->addWidget(ranges[i], i % 2, 2 + i / 2);
  grid->addWidget(WritableBox, 0, 6);
  grid->addWidget(RawDataCheckBox, 1, 6);
  grid->setColumnStretch(1, 1);
  return top;
}

// The buttons sit where LayoutButtons puts them.
QWidget* TCompPar1::BottomPanel() {
  // Without a layout the panel cannot ask its buttons for a height, so it brings its own.
  auto* bottom = new QWidget(this);
  bottom->setMinimumHeight(40);
  Label3 = new QLabel(bottom);
  Label3->setObjectName("Label3");
  Label3->hide();
  Save = Button(bottom, "Save", "Save the List");
  Save->hide();
  Compare = Button(bottom, "Compare", "Compare");
  Close = Button(bottom, "Close", "Close");
  return bottom;
}

void TCompPar1::ShowM() {
  if (ListDevices()) exec();
}

// Starts both choices over from the manager's present devices. CompareClick calls it too, when a
// chosen device has gone.
bool TCompPar1::ListDevices() {
  // The lists are built once both choices stand.
  QSignalBlocker block1(ComboBox1), block2(ComboBox2);
  ComboBox1->clear();
  ComboBox2->clear();
  Label3->hide();
  // A window closed otherwise than by Close still holds its list: nothing the list
  // does not show is offered for saving.
  Save->hide();
  TDeviceManager* manager = DeviceManager();
  const int count = manager ? manager->GetDeviceCount() : 0;
  if (count == 0) return false;
  for (int i = 0; i < count; ++i) {
    TDevice* device = manager->GetDeviceAtIndex(i);
    const QString caption = AnsiToQString(device->GetModelCaption());
    // The bare pointer tells devices with the same caption apart. Device() later compares it with
    // the manager's devices and never follows it.
    const QVariant object = QVariant::fromValue(static_cast<void*>(device));
    ComboBox1->addItem(caption, object);
    ComboBox2->addItem(caption, object);
  }
  ComboBox1->setCurrentIndex(0);
  // With a single device both boxes choose it, and it is compared with itself.
  ComboBox2->setCurrentIndex(count > 1 ? 1 : 0);
  block1.unblock();
  block2.unblock();
  // The signals were blocked while the boxes were filled, so the lists are built by this one
  // direct call, for the finished pair.
  ExecuteChange();
  return true;
}

// The pointer returned comes from the manager, not from the box, whose own may belong to a
// destroyed device. Callers must expect nil.
TDevice* TCompPar1::Device(const QComboBox* Box) const {
  // Only a device the manager still holds: one may go while the window is open.
  const void* chosen = Box->currentData().value<void*>();
  TDeviceManager* manager = DeviceManager();
  for (int i = 0; manager && i < manager->GetDeviceCount(); ++i)
    if (manager->GetDeviceAtIndex(i) == chosen) return manager->GetDeviceAtIndex(i);
  return nullptr;
}

// Reads both devices' parameters at the moment of the choice; CompareClick works on these lists
// and does not read again.
void TCompPar1::ExecuteChange() {
  TDevice* device1 = Device(ComboBox1);
  TDevice* device2 = Device(ComboBox2);
  if (!device1 || !device2) return;
  // Set before the lists are filled: both use the same user, and CompareClick hands it on with the
  // options.
  FUser = ComparisonUser(*device1, *device2);
  auto* service1 = device1->Sibling<TParameterService>("ParameterService");
  auto* service2 = device2->Sibling<TParameterService>("ParameterService");
  // Cleared first, so that a device without a parameter service counts as one with no parameters.
  FDeviceList_1.Clear();
  FDeviceList_2.Clear();
  if (service1) FillDeviceList(*service1, FUser, FDeviceList_1);
  if (service2) FillDeviceList(*service2, FUser, FDeviceList_2);
  ActiveTrees(service1 ? Trees(*service1) : TTreeNames{}, service2 ? Trees(*service2) : TTreeNames{});
}

// A range can be compared only if both devices have it: with Safety names on drive 1 alone,
// SafetyBox is hidden and unticked. OSBox is offered for each pair.
void TCompPar1::ActiveTrees(const TTreeNames& Names1, const TTreeNames& Names2) {
  ShowBox(OSBox, true);
  ShowBox(MCBox, !Names1.MC.empty() && !Names2.MC.empty());
  ShowBox(IntfBox, !Names1.Interface.empty() && !Names2.Interface.empty());
  ShowBox(AppBox, !Names1.Application.empty() && !Names2.Application.empty());
  ShowBox(SafetyBox, !Names1.Safety.empty() && !Names2.Safety.empty());
}

void TCompPar1::CompareClick() {
  // The lists were read from the drives when they were chosen: a drive that went since
  // has nothing to compare.
  if (!Device(ComboBox1) || !Device(ComboBox2)) {
    // Only the choice is renewed here; the user has to press Compare again for the new pair.
    ListDevices();
    return;
  }
  TCompareOptions options;
  options.OS = OSBox->isChecked();
  options.MC = MCBox->isChecked();
  options.Interface = IntfBox->isChecked();
  options.Application = AppBox->isChecked();
  options.Safety = SafetyBox->isChecked();
  options.WritableOnly = WritableBox->isChecked();
  options.RawDataOnly = RawDataCheckBox->isChecked();
  options.User = FUser;
  CompareParameters(FDeviceList_1, FDeviceList_2, options, FDifferenceList);
  // The text is set before showData, which ends with LayoutButtons sizing the label to it.
  Label3->setText(FDifferenceList.Items().empty() ? "No differences were found." : "");
  Label3->setVisible(FDifferenceList.Items().empty());
  showData();
  // Save appears after a comparison without differences too.
  Save->show();
}

void TCompPar1::showData() {
  DiffListView1->clear();
  // A panel 900 wide gives each text column (900 - 325) / 4 = 143 pixels; one narrower than 325
  // would give a negative width, hence the 0.
  const int text = std::max((ListViewPanel->width() - FixedColumnsWidth) / TextColumns, 0);
  const std::pair<const char*, int> columns[] = {{"Nr.", NrWidth},  {"UPID", UPIDWidth},    {"Path", text},
                                                 {"Name", text},    {"Value1", text},       {"Value2", text},
                                                 {"RawData1", RawDataWidth}, {"RawData2", RawDataWidth}};
  QStringList captions;
  for (const auto& [caption, width] : columns) captions << caption;
  DiffListView1->setColumnCount(static_cast<int>(std::size(columns)));
  DiffListView1->setHeaderLabels(captions);
  for (int i = 0; i < static_cast<int>(std::size(columns)); ++i) DiffListView1->setColumnWidth(i, columns[i].second);
  // Read once, so all rows show their UPIDs in one notation. SaveClick asks again, and the file
  // follows the setting at that moment.
  const bool hex = UPIDsInHex();
  QList<QTreeWidgetItem*> rows;
  int nr = 0;
  for (const auto& [upid, d] : FDifferenceList.Items()) {
    const auto [value1, value2] = ValueCells(d);
    rows << new QTreeWidgetItem(
        QStringList{QString::number(++nr), AnsiToQString(ComparedUPIDText(upid, hex)),
                    AnsiToQString(d.ParaObject1.Path), AnsiToQString(d.ParaObject1.Name), AnsiToQString(value1),
                    AnsiToQString(value2), AnsiToQString(d.ParaObject1.RawData), AnsiToQString(d.ParaObject2.RawData)});
  }
  // The tree owns the items from here on, and its clear() deletes them.
  DiffListView1->addTopLevelItems(rows);
  LayoutButtons();
}

void TCompPar1::SaveClick() {
  const std::u16string file = ExecuteSaveDialog(u"Raw Data File (*.pvl)|*.pvl", u"pvl");
  // An empty name ends the command with nothing written.
  if (file.empty()) return;
  WriteTextLines(file, DifferenceFileLines(FDifferenceList, UPIDsInHex()));
}

// Close empties the comparison as well as the view, whereas reject and closeEvent clear just the
// rows shown.
void TCompPar1::CloseClick() {
  FDeviceList_1.Clear();
  FDeviceList_2.Clear();
  FDifferenceList.Clear();
  DiffListView1->clear();
  Save->hide();
  done(QDialog::Accepted);
}

// QDialog::closeEvent goes on to reject() for a visible dialog; clearing the rows a second time
// changes nothing.
void TCompPar1::closeEvent(QCloseEvent* Event) {
  DiffListView1->clear();
  QDialog::closeEvent(Event);
}

void TCompPar1::reject() {
  DiffListView1->clear();
  QDialog::reject();
}

void TCompPar1::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  LayoutButtons();
}

// Sizes come first, because the positions build on them. From the right edge, with a panel 900
// wide and buttons of 80, Close starts at 900 - 80 - 10 = 810 and Compare at 810 - 80 - 2 = 728.
// Label3 follows Save on the left.
void TCompPar1::LayoutButtons() {
  const int width = FBottomPanel->width();
  // A button 24 high in a panel of 40 gets its top at (40 - 24) / 2 = 8.
  const auto centre = [this](QWidget* W) { return (FBottomPanel->height() - W->sizeHint().height()) / 2; };
  for (QPushButton* button : {Save, Compare, Close}) button->resize(button->sizeHint());
  Save->move(ButtonMargin, centre(Save));
  Close->move(width - Close->width() - CloseMargin, centre(Close));
  Compare->move(Close->x() - Compare->width() - CompareGap, centre(Compare));
  Label3->adjustSize();
  Label3->move(Save->x() + Save->width() + ButtonMargin * 2, centre(Label3));
}

TCompPar1& CompPar1() {
  return MadeSoleInstance<TCompPar1>();
}

// A reference taken from CompPar1 earlier must not be used after this.
void FreeCompPar1() { SoleInstance<TCompPar1>().reset(); }

}  // namespace vt
