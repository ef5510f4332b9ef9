// The Ethernet scan list; see ETHLoginForm.h.
#include "comm/forms/ETHLoginForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/PathResolver.h"
#include "runtime/coding/Conversions.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/forms/Captions.h"
#include "runtime/settings/Translations.h"
#include "sl/values/Collections.h"
#include "ui/ScaleResult.h"
#include "ui/forms/NamedControl.h"
#include "ui/forms/TextColour.h"

namespace vt {

namespace {

// Left edges of the nine columns: state, address, MAC-ID, group, name, type, release,
// login ID, password.
constexpr int LeftArr[] = {3, 65, 252, 372, 437, 640, 770, 960, 1060};
// Every row's position and the list's height are multiples of this height after scaling, so rows
// stay flush at fractional scales. Px(28 * n) could round differently from n * Px(28) and leave
// gaps or overlaps.
constexpr int LineHeight = 28;
constexpr int FormWidth = 1210;
constexpr int FormHeight = 520;
constexpr int HeaderHeight = 24;
constexpr int ChkPnlSize = 22;
constexpr int ChkPnlBorder = 8;
constexpr int ChkBoxSize = 13;
constexpr int LabelWidth = 110;
constexpr int UserIDWidth = 90;
constexpr int EditMargin = 6;
constexpr int IPv6ShownLength = 20;
// Four full groups of an IPv6 address take 4 * 4 digits plus 3 colons, 19 characters, so a fully
// written address is divided exactly at its half.
constexpr int IPv6FirstPart = 19;
// Background of a whole row found only by a repeated scan. ReadyColour has the same value but
// fills the small state panel, so either can change without the other.
const QColor NewColour(0, 128, 0);
const QColor Silver(192, 192, 192);
const QColor ReadyColour(0, 128, 0);
const QColor SelfColour(128, 128, 128);
const QColor OtherInstanceColour(255, 0, 0);
const QColor Hover(0, 0, 255);

// The status images of the main window's numbering.
const char* const RunningImage = "119_firmware_running_180";
const char* const StoppedImage = "120_firmware_stopped_180";
const char* const ErrorImage = "121_firmware_error_180";

// The size is set before reading, so the SVG is rendered at the final pixel size instead of being
// stretched afterwards. A file that cannot be read gives a null pixmap, which leaves the label
// empty.
QPixmap StatusImage(const char* Name, int Size) {
  const std::filesystem::path file = ResolvePath(WorkDir + u"Images\\" + AnsiToWide(Name) + u".svg");
  QImageReader reader(QString::fromStdString(file.string()));
  reader.setScaledSize(QSize(Size, Size));
  return QPixmap::fromImage(reader.read());
}

// Starts from the widget's own palette so that its other colours survive. Without the auto-fill
// flag a child widget would let its parent show through and the colour would not appear.
void Fill(QWidget* Widget, const QColor& Colour) {
  QPalette palette = Widget->palette();
  palette.setColor(QPalette::Window, Colour);
  Widget->setPalette(palette);
  Widget->setAutoFillBackground(true);
}

// A keyword without text falls back to the built-in English caption, so no control ends up blank.
QString Translated(std::u16string_view KeyWord, const char* Default) {
  const WideString text = GetInfoSysText(KeyWord);
  return text.empty() ? QString(Default) : ToQString(text);
}

// An IPv6 text too long for its column breaks after 19 characters.
QString AddressText(const TETHDeviceInfo& Device) {
  // Any version other than 6 is treated as IPv4 and formatted from the integer address.
  if (Device.IPVersion != 6) return QString::fromStdString(IntToIPStr(Device.IPAddress));
  const AnsiString& text = Device.IPAddress_v6;
  // A text of 20 characters is still shown whole; one of 25 becomes 19 characters, a space and the
  // remaining 6.
  if (text.size() <= IPv6ShownLength) return QString::fromStdString(text);
  return QString::fromStdString(text.substr(0, IPv6FirstPart) + " " + text.substr(IPv6FirstPart));
}

// Builds the text a row is sorted by. Group, name, type and release are often shared by several
// drives, so the address is appended to give those rows a fixed order: two drives of group 3
// compare as "3_" plus their addresses.
AnsiString SortKey(const TETHDeviceInfo& Device, TETHSortColumn Column) {
  const AnsiString address = AdjustIntToIPStr(Device.IPAddress);
  switch (Column) {
    case escIPAddress: return Device.IPVersion == 6 ? Device.IPAddress_v6 : address;
    case escMACID: return std::to_string(Device.MACID);
    case escGroup: return std::to_string(Device.Group) + "_" + address;
    case escDeviceName: return Device.DeviceName + "_" + address;
    case escDeviceType: return Device.DeviceTypeStr + "_" + address;
    case escReleaseInfo: return Device.ReleaseInfo + "_" + address;
  }
  return address;
}

// A strict "less" as std::stable_sort requires: texts that differ only in case are equal, and a
// text that is the beginning of a longer one comes first. The casts matter because tolower is
// undefined for negative char values.
bool LessIgnoringCase(const AnsiString& A, const AnsiString& B) {
  return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) < std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

// ---- Header label ----

THeaderLabel::THeaderLabel(const QString& Text, QWidget* Parent, std::function<void()> OnClick)
    : QLabel(Text, Parent), FOnClick(std::move(OnClick)) {
  setCursor(Qt::PointingHandCursor);
}

// Only the left button triggers the callback, which is called unchecked, so a header label must be
// created with a callable OnClick.
void THeaderLabel::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) FOnClick();
}

void THeaderLabel::enterEvent(QEnterEvent*) { SetTextColour(this, Hover); }
void THeaderLabel::leaveEvent(QEvent*) { SetTextColour(this, Qt::black); }

// ---- Line ----

namespace {

// A label of a line; a double click copies its text.
class TLineLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override { QGuiApplication::clipboard()->setText(text()); }
};

}  // namespace

// Builds the widgets of one row at a fixed position. Index is a place in the list, not a drive:
// after sorting, the same row shows another device, and the handlers below therefore hand the
// index to the form, which looks the device up.
TETHLoginLine::TETHLoginLine(TETHLoginForm& Form, QWidget* Parent, int Index) : FForm(Form) {
  const QString suffix = QString::number(Index);
  Panel = Named(new QFrame(Parent), "LinePnl" + suffix);
  Panel->setGeometry(0, Index * Form.Px(LineHeight), Form.Px(FormWidth - 20), Form.Px(LineHeight));
  ChkPnl = Named(new QFrame(Panel), "ChkPnl" + suffix);
  ChkPnl->setGeometry(Form.Px(LeftArr[0]), Form.Px(3), Form.Px(ChkPnlSize), Form.Px(ChkPnlSize));
  auto* xpanel = new QWidget(ChkPnl);
  const int box = Form.Px(ChkBoxSize);
  // Centres the white square behind the check box: at 100 % the margin is (22 - 13) / 2 = 4
  // pixels, leaving the state colour visible around it as a frame.
  xpanel->setGeometry((ChkPnl->width() - box) / 2, (ChkPnl->height() - box) / 2, box, box);
  Fill(xpanel, Qt::white);
  LoginChk = Named(new QCheckBox(xpanel), "LoginChk" + suffix);
  LoginChk->setGeometry(0, 0, box, box);
  VirtImage = Named(new QLabel(Panel), "VirtImage" + suffix);
  // The status image sits just right of the state panel: round(1.1 * 22) = 24 pixels further, so
  // at 100 % it covers 27 to 49 and ends before the address column at 65.
  VirtImage->setGeometry(ChkPnl->x() + static_cast<int>(std::lround(1.1 * ChkPnl->width())), ChkPnl->y(),
                         ChkPnl->width(), ChkPnl->height());
  // Both tables must keep the column order of LeftArr from its second entry on, because label c is
  // placed at LeftArr[c + 1].
  QLabel** labels[] = {&IPLbl, &MACIDLbl, &GroupLbl, &DeviceNameLbl, &DeviceTypeLbl, &ReleaseInfoLbl};
  const char* names[] = {"IPLbl", "MACIDLbl", "GroupLbl", "DeviceNameLbl", "DeviceTypeLbl", "ReleaseInfoLbl"};
  for (int c = 0; c < 6; ++c) {
    // A label reaches to 4 pixels before the next column: the address gets 252 - 65 - 4 = 183. The
    // narrowest, the group, gets 61, so the lower limit of 55 takes effect only if columns are
    // moved closer together.
    const int width = (c == 5 ? LeftArr[7] : LeftArr[c + 2]) - LeftArr[c + 1] - 4;
    *labels[c] = Named(new TLineLabel(Panel), names[c] + suffix);
    (*labels[c])->setGeometry(Form.Px(LeftArr[c + 1]), 0, Form.Px(std::max(width, LabelWidth / 2)), Panel->height());
  }
  IPLbl->setAutoFillBackground(true);
  UserIDEdt = Named(new QLineEdit("User", Panel), "UserIDEdt" + suffix);
  PasswordEdt = Named(new QLineEdit(Panel), "PasswordEdt" + suffix);
  PasswordEdt->setEchoMode(QLineEdit::Password);
  UserIDEdt->setGeometry(Form.Px(LeftArr[7]), Form.Px(3), Form.Px(UserIDWidth), Form.Px(ChkPnlSize));
  PasswordEdt->setGeometry(Form.Px(LeftArr[8]), Form.Px(3), Form.Px(UserIDWidth), Form.Px(ChkPnlSize));
  for (QLineEdit* e : {UserIDEdt, PasswordEdt}) {
    e->setFrame(false);
    e->setTextMargins(Form.Px(EditMargin), 0, 0, 0);
    Fill(e, Qt::white);
  }
  // clicked comes from the user and not from setChecked, so filling a row in Show does not write
  // back into the device. The same holds for editingFinished, which comes on Return or loss of
  // focus and not on setText.
  QObject::connect(LoginChk, &QCheckBox::clicked, Panel, [this, Index](bool On) { FForm.LineChecked(Index, On); });
  QObject::connect(UserIDEdt, &QLineEdit::editingFinished, Panel,
                   [this, Index] { FForm.LineUserID(Index, UserIDEdt->text()); });
  QObject::connect(PasswordEdt, &QLineEdit::editingFinished, Panel,
                   [this, Index] { FForm.LinePassword(Index, PasswordEdt->text()); });
}

// The address label fills its own background, so it has to be recoloured together with the panel
// or it would keep the colour of the row's previous device.
void TETHLoginLine::SetColour(const QColor& Colour) {
  Fill(Panel, Colour);
  Fill(IPLbl, Colour);
}

void TETHLoginLine::SetVisible(bool Visible, const QColor& Colour) {
  SetColour(Colour);
  Panel->setVisible(Visible);
}

// Fills the row from the device and makes it visible. It overwrites every field, which is what
// allows rows to be reused for other devices after a sort or a new scan.
void TETHLoginLine::Show(const TETHDeviceInfo& Device, const QColor& Colour) {
  SetVisible(true, Colour);
  LoginChk->setChecked(Device.Checked);
  // Only a drive that is ready can be ticked or unticked, yet a tick already stored in the device
  // stays visible when its box is disabled.
  LoginChk->setEnabled(Device.LoginState == lsReady);
  // Every state besides "ready" and "logged in here" ends up in the colour for another instance.
  Fill(ChkPnl, Device.LoginState == lsReady          ? ReadyColour
               : Device.LoginState == lsLoggedInHere ? SelfColour
                                                     : OtherInstanceColour);
  IPLbl->setText(AddressText(Device));
  MACIDLbl->setText(QString::fromStdString(IntToMACIDStr(Device.MACID)));
  GroupLbl->setText(QString::number(Device.Group));
  DeviceNameLbl->setText(QString::fromStdString(Device.DeviceName));
  DeviceTypeLbl->setText(QString::fromStdString(Device.DeviceTypeStr));
  ReleaseInfoLbl->setText(QString::fromStdString(Device.ReleaseInfo));
  UserIDEdt->setText(QString::fromStdString(Device.UserID));
  PasswordEdt->setText(QString::fromStdString(Device.Password));
  // The order of the tests decides: state 0 shows no image, a missing running bit gives the
  // stopped image even if the error bit is set, and the error image needs both bits.
  const char* image = Device.DeviceState == 0                              ? nullptr
                      : !(Device.DeviceState & DeviceStateRunning)         ? StoppedImage
                      : (Device.DeviceState & DeviceStateOperationError) ? ErrorImage
                                                                           : RunningImage;
  VirtImage->setProperty("Image", image ? QString(image) : QString());
  VirtImage->setPixmap(image ? StatusImage(image, VirtImage->width()) : QPixmap());
}

// ---- Form ----

TETHLoginForm::TETHLoginForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("ETHLoginForm");
  setWindowTitle("Login");
  setProperty("HelpKeyword", QStringLiteral("Scanning Ethernet"));
  // Must be set before CreateControls, since every size there goes through Px, which uses this
  // factor. 125 % gives 1.25.
  ScaleMultiplier = GetMonitorScalingPercentage(this) / 100.0;
  CreateControls();
}

TETHLoginForm::~TETHLoginForm() = default;

int TETHLoginForm::Px(int Pixels) const { return ScaleUp(Pixels, ScaleMultiplier); }

// Stacks the header strip, the scrolling list, the legend and the button row. The header lies
// outside the scroll area so it stays in place while the rows move, and takes its positions from
// the same LeftArr as the rows.
void TETHLoginForm::CreateControls() {
  resize(Px(FormWidth), Px(FormHeight));
  auto* layout = new QVBoxLayout(this);
  auto* header = new QWidget(this);
  header->setFixedHeight(Px(HeaderHeight));
  const char* captions[] = {"State", "IP Address", "MACID", "Group", "Drive Name", "Device Type", "Release Info",
                            "User ID", "Password"};
  const char* names[] = {"StateHdr", "IPAddressHdr", "MACIDHdr", "GroupHdr", "DeviceNameHdr", "DeviceTypeHdr",
                         "ReleaseInfoHdr", "UserIDHdr", "PasswordHdr"};
  for (int c = 0; c < 9; ++c) {
    // Columns 1 to 6 are clickable and sort by the enumeration value c - 1, so TETHSortColumn must
    // keep the order address, MAC-ID, group, name, type, release. State, login ID and password get
    // plain labels.
    QLabel* label =
        (c >= 1 && c <= 6)
            ? new THeaderLabel(captions[c], header, [this, c] { SortBy(static_cast<TETHSortColumn>(c - 1)); })
            : new QLabel(captions[c], header);
    label->setObjectName(names[c]);
    label->move(Px(LeftArr[c]), Px(4));
  }
  layout->addWidget(header);
  ScrollBox = Named(new QScrollArea(this), "ScrollBox");
  ListBox = new QWidget;
  // The scroll area is not told to resize its widget, so the list keeps the size set by hand. It
  // starts with height 0 and UpdateView sets the height whenever the number of devices changes.
  ListBox->resize(Px(FormWidth - 20), 0);
  ScrollBox->setWidget(ListBox);
  ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(ScrollBox, 1);

  LegendPnl = Named(new QFrame(this), "LegendPnl");
  auto* legend = new QGridLayout(LegendPnl);
  const std::pair<QColor, const char*> swatches[] = {
      {ReadyColour, "Drive is ready for Login."},
      {SelfColour, "You are already logged into this drive! "},
      {OtherInstanceColour, "Another instance is logged into this drive (other user or other interface)! "}};
  // TranslateCaptions finds these labels by name and uses the result unchecked, so a name changed
  // here must be changed there too.
  const char* swatchNames[] = {"ReadyLbl", "SelfLoginLbl", "OtherLoginLbl"};
  for (int i = 0; i < 3; ++i) {
    auto* swatch = new QFrame(LegendPnl);
    swatch->setFixedSize(Px(ChkPnlSize), Px(ChkPnlSize));
    Fill(swatch, swatches[i].first);
    legend->addWidget(swatch, i, 0);
    legend->addWidget(Named(new QLabel(swatches[i].second, LegendPnl), swatchNames[i]), i, 1);
  }
  const std::pair<const char*, const char*> images[] = {
      {RunningImage, "Firmware Status: running."},
      {ErrorImage, "Firmware Status: running; Operation State: Error."},
      {StoppedImage, "Firmware Status: not running!"}};
  for (int i = 0; i < 3; ++i) {
    auto* image = new QLabel(LegendPnl);
    image->setPixmap(StatusImage(images[i].first, Px(ChkPnlSize)));
    legend->addWidget(image, i, 2);
    legend->addWidget(new QLabel(images[i].second, LegendPnl), i, 3);
  }
  // Column 4 holds nothing and takes up the spare width, which keeps the colour squares, images
  // and texts together at the left.
  legend->setColumnStretch(4, 1);
  LegendPnl->hide();
  layout->addWidget(LegendPnl);

  auto* buttons = new QHBoxLayout;
  // A Result of 0 or more makes the button close the dialog with that code, and the caller then
  // does the work. With -1 the button gets no closing handler and the caller of this lambda
  // connects it itself.
  const auto button = [&](const char* Name, const char* Caption, int Result) {
    auto* b = Named(new QPushButton(Caption, this), Name);
    buttons->addWidget(b);
    if (Result >= 0) connect(b, &QPushButton::clicked, this, [this, Result] { done(Result); });
    return b;
  };
  ScanAgainBtn = button("ScanAgainBtn", "Scan Again", -1);
  connect(ScanAgainBtn, &QPushButton::clicked, this, [this] {
    // Remembers the repeated scan before the dialog closes, so that the next Initialize marks the
    // drives that were not listed until then.
    FScanAgain = true;
    done(elrScanAgain);
  });
  BlinkBtn = button("BlinkBtn", "Blink Selected", elrBlink);
  HelpBtn = button("HelpBtn", "Show Help", -1);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { ToggleHelp(); });
  buttons->addStretch(1);
  LoginAllBtn = button("LoginAllBtn", "Login All", elrLoginAll);
  LoginBtn = button("LoginBtn", "Login Selected", elrLoginSelected);
  InstallBtn = button("InstallBtn", "Install FW on Selected", elrInstall);
  AbortBtn = button("AbortBtn", "Abort", elrAbort);
  layout->addLayout(buttons);
}

// Takes over the result of a scan, also a repeated one on the same form. The list holds plain
// pointers, so ticks, login IDs and passwords go straight into the caller's devices, which must
// live as long as the form shows them.
void TETHLoginForm::Initialize(const TETHDeviceList& Devices, const TSLNamedCollection* LoginConfig) {
  FUserName = "User";
  if (LoginConfig && LoginConfig->NameExists(u"UserName"))
    FUserName = WideToAnsi(LoginConfig->GetStrWithName(u"UserName"));
  const auto listedBefore = [this](const AnsiString& Key) {
    return std::any_of(InputETHDEvices.begin(), InputETHDEvices.end(),
                       [&](const auto& Old) { return Old.first == Key; });
  };
  // Example: a first scan finds A and B; both get the default login ID and neither is marked.
  // After "Scan Again" finds A, B and C, only C is marked as new and given the default, while the
  // login IDs in A and B are left alone.
  for (const auto& [key, device] : Devices) {
    if (FScanAgain) device->NewAfterScanAgain = !listedBefore(key);
    if (!listedBefore(key)) device->UserID = FUserName;
  }
  // Has to follow the loop: listedBefore searches the previous list, and with the new one already
  // stored every device would count as known.
  InputETHDEvices = Devices;
  UpdateView();
}

// A second click on the same header reverses the direction; a click on another header keeps it.
// After address descending, choosing the name sorts by name descending.
void TETHLoginForm::SortBy(TETHSortColumn Column) {
  if (Column == FSortedProperty) FSortAscending = !FSortAscending;
  FSortedProperty = Column;
  UpdateView();
}

void TETHLoginForm::UpdateView() {
  // Each key is built once per device here instead of at every comparison during the sort.
  std::vector<std::pair<AnsiString, TETHDeviceInfo*>> keyed;
  for (const auto& entry : InputETHDEvices) keyed.emplace_back(SortKey(*entry.second, FSortedProperty), entry.second);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& A, const auto& B) { return LessIgnoringCase(A.first, B.first); });
  // Reversing the finished list also reverses devices with equal keys, so descending order is the
  // exact mirror of ascending.
  if (!FSortAscending) std::reverse(keyed.begin(), keyed.end());
  SortedETHDevices.clear();
  for (const auto& k : keyed) SortedETHDevices.push_back(k.second);

  const int count = static_cast<int>(SortedETHDevices.size());
  // Rows are only added, never removed. The count is read before the new row is appended, so each
  // row's index equals its place in LineList, which the handlers rely on.
  while (GetNumOfLines() < count) {
    LineList.push_back(std::make_unique<TETHLoginLine>(*this, ListBox, GetNumOfLines()));
    LineList.back()->UserIDEdt->setText(QString::fromStdString(FUserName));
  }
  // Rows left over from a longer list are hidden and kept for later: after 5 devices and then 3,
  // rows 3 and 4 disappear.
  for (int i = count; i < GetNumOfLines(); ++i) SetLineVisibility(i, false, QColor(0, 0, 0));
  ListBox->resize(ListBox->width(), count * Px(LineHeight));
  const QColor buttonFace = palette().color(QPalette::Button);
  for (int i = 0; i < count; ++i) {
    const TETHDeviceInfo& device = *SortedETHDevices[static_cast<std::size_t>(i)];
    // The mark for a new drive takes precedence over the alternating stripes, where even rows are
    // silver and odd ones have the button colour.
    const QColor colour = device.NewAfterScanAgain ? NewColour : (i % 2 ? buttonFace : Silver);
    LineList[static_cast<std::size_t>(i)]->Show(device, colour);
  }
  UpdateButtons();
}

void TETHLoginForm::SetLineVisibility(int Index, bool Visible, const QColor& Colour) {
  GetLine(Index).SetVisible(Visible, Colour);
}

// Counts over the devices and not the rows, so it must run after every change of a tick or of the
// list. Ticked and ready are counted apart: a ticked drive that is not ready still allows
// blinking, but not a login.
void TETHLoginForm::UpdateButtons() {
  int checked = 0, checkedReady = 0, ready = 0;
  for (const auto& entry : InputETHDEvices) {
    const TETHDeviceInfo& d = *entry.second;
    checked += d.Checked;
    checkedReady += d.Checked && d.LoginState == lsReady;
    ready += d.LoginState == lsReady;
  }
  BlinkBtn->setEnabled(checked > 0);
  LoginBtn->setEnabled(checkedReady > 0);
  LoginAllBtn->setEnabled(ready > 0);
  // Installing needs exactly one ticked drive, and that one ready. Two ticked drives disable the
  // button even if only one of them is ready.
  InstallBtn->setEnabled(FInstallAvailable && checked == 1 && checkedReady == 1);
}

// The tick is stored in the device shown at this row, so it follows the drive when the list is
// sorted again.
void TETHLoginForm::LineChecked(int Index, bool Checked) {
  DisplayedDevice(Index)->Checked = Checked;
  UpdateButtons();
}

// The login ID is kept in upper case and written back to the field, so the user sees what will be
// used. The password below is stored exactly as typed.
void TETHLoginForm::LineUserID(int Index, const QString& Text) {
  DisplayedDevice(Index)->UserID = Text.toUpper().toStdString();
  GetLine(Index).UserIDEdt->setText(Text.toUpper());
}

void TETHLoginForm::LinePassword(int Index, const QString& Text) {
  DisplayedDevice(Index)->Password = Text.toStdString();
}

// Pairs each control with its keyword and English default. It runs at every showing and whenever
// the legend is switched, because the help button's caption depends on whether the legend is
// visible.
void TETHLoginForm::TranslateCaptions() {
  const std::pair<QAbstractButton*, std::pair<const char16_t*, const char*>> buttons[] = {
      {ScanAgainBtn, {u"BtnCap_ScanAgain", "Scan Again"}},
      {BlinkBtn, {u"BtnCap_ScanBlink", "Blink Selected"}},
      {LoginAllBtn, {u"BtnCap_ScanLoginAll", "Login All"}},
      {LoginBtn, {u"BtnCap_ScanLogin", "Login Selected"}},
      {AbortBtn, {u"BtnCap_ScanAbort", "Abort"}},
      {InstallBtn, {u"BtnCap_Install", "Install FW on Selected"}}};
  for (const auto& [b, key] : buttons) b->setText(Translated(key.first, key.second));
  const std::pair<const char*, std::pair<const char16_t*, const char*>> labels[] = {
      {"ReadyLbl", {u"LblCap_ScanReady", "Drive is ready for Login."}},
      {"SelfLoginLbl", {u"LblCap_ScanSelfLogin", "You are already logged into this drive! "}},
      {"OtherLoginLbl",
       {u"LblCap_ScanOtherLogin", "Another instance is logged into this drive (other user or other interface)! "}}};
  for (const auto& [name, key] : labels) findChild<QLabel*>(name)->setText(Translated(key.first, key.second));
  HelpBtn->setText(LegendPnl->isVisible() ? Translated(u"ActCap_ScanHelpHide", "Hide Help")
                                          : Translated(u"ActCap_ScanHelpShow", "Show Help"));
}

void TETHLoginForm::ToggleHelp() {
  // The visibility has to change first, since TranslateCaptions reads it to choose between "Hide
  // Help" and "Show Help".
  LegendPnl->setVisible(!LegendPnl->isVisible());
  TranslateCaptions();
}

// Each showing restores the design width, which the fixed columns need, but keeps the height. The
// focus goes to "Login All" if a drive is ready, otherwise to "Scan Again"; this reads the button
// state, so Initialize should have run before.
void TETHLoginForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  resize(Px(FormWidth), height());
  TranslateCaptions();
  (LoginAllBtn->isEnabled() ? LoginAllBtn : ScanAgainBtn)->setFocus();
}

void TETHLoginForm::wheelEvent(QWheelEvent* Event) {
  QScrollBar* bar = ScrollBox->verticalScrollBar();
  // A usual wheel step is 120 units, so 240 gives 2 notches and moves the list up by two single
  // steps. The division drops the remainder: an event of less than 120 units does not scroll. The
  // scroll bar itself limits the value to its range.
  const int notches = Event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
  bar->setValue(bar->value() - notches * bar->singleStep());
}

}  // namespace vt
