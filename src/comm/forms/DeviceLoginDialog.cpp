// The device login dialog; see DeviceLoginDialog.h.
#include "comm/forms/DeviceLoginDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>

#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "comm/login/BaudRateTool.h"
#include "comm/login/LoginObjects.h"
#include "comm/login/LoginShell.h"
#include "comm/ports/SerialPortList.h"
#include "comm/server/TalkServer.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/SerialPort.h"
#include "runtime/coding/Conversions.h"
#include "runtime/coding/MD5Digests.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/forms/Captions.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/CommandLine.h"
#include "runtime/settings/SettingsTree.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/QtSchedulerBridge.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Collections.h"
#include "sl/values/Dictionary.h"
#include "ui/ScaleResult.h"
#include "ui/forms/IpAddressEdit.h"
#include "ui/forms/TextColour.h"
#include "ui/forms/ToggleSwitch.h"

namespace vt {

namespace {

// Positions and sizes at a scale of 1: the left margin, the rows from the top, the
// dialog's client size, the IPv4 edit's least width, the IPv6 field's width and least
// left, the default-port box's width and the port edit's left.
constexpr int Margin = 9;
constexpr int InterfaceLblTop = 8;
constexpr int InterfaceGroupTop = 26;
constexpr int InterfaceGroupHeight = 46;
// Three rows share this top: the serial port, the offline file and the IP version switch. They
// belong to different interface types, and UpdateVisibility shows one of them at a time.
constexpr int PortRowTop = 84;
constexpr int UserRowTop = 150;
constexpr int PasswordRowTop = 180;
constexpr int InspectorRowTop = 212;
constexpr int MacIdRowTop = 243;
// Shared by the baud rate row (serial) and the default-port box (Ethernet), which are not visible
// together.
constexpr int BaudRowTop = 275;
constexpr int UdpPortRowTop = 297;
constexpr int ButtonRowTop = 326;
constexpr int ClientWidth = 371;
constexpr int ClientHeight = 356;  // the original's 386 px less its caption bar and borders
constexpr int IP4EditWidth = 118;
constexpr int IPv6FieldLeft = 68;
constexpr int IPv6FieldWidth = 283;
constexpr int PrefixGap = 2;
constexpr int DefPortChkBoxWidth = 200;
constexpr int IPPortEditLeft = 43;
constexpr int CaptionGap = 8;
constexpr int InfoPnlSize = 22;
constexpr int ButtonWidth = 80;
constexpr int ButtonGap = 6;

// The IDs run from 0 to 255, and an ID is also its index in the list.
constexpr int MacIdCount = 256;
// AddIPv6History drops the oldest addresses beyond this number.
constexpr int IPv6HistorySize = 7;
const QColor GreyLabel(128, 128, 128);

const char16_t* const ConfigFileFilter = u"Configuration file (*.vxc2)|*.vxc2";

// The keyword's text followed by ":"; the caption stays without a text for the keyword.
void SetFieldCaption(QLabel* Label, std::u16string_view KeyWord) {
  const WideString text = GetInfoSysText(KeyWord);
  if (!text.empty()) Label->setText(ToQString(text + u":"));
}

void SetVisible(std::initializer_list<QWidget*> Widgets, bool Visible) {
  for (QWidget* w : Widgets) w->setVisible(Visible);
}

}  // namespace

TDeviceLoginDialog::TDeviceLoginDialog(TTalkServer& Server, TLoginShell& Shell, QWidget* Parent)
    : QDialog(Parent),
      FServer(Server),
      FShell(Shell),
      FBaudTool(std::make_unique<TBaudRateTool>(Shell, [this](const auto& Rates) { ShowRates(Rates); })) {
  setObjectName("DeviceLoginDialog");
  setWindowTitle("Login");
  setProperty("HelpKeyword", QStringLiteral("Login"));
  // The percentage becomes a factor, 150 giving 1.5. It has to be set before the controls are
  // created and placed, as both steps call Px.
  FScale = GetMonitorScalingPercentage(this) / 100.0;
  CreateControls();
  PlaceControls();
  ConnectControls();
}

TDeviceLoginDialog::~TDeviceLoginDialog() = default;

int TDeviceLoginDialog::Px(int Pixels) const { return ScaleUp(Pixels, FScale); }

// ---- Creation ----

namespace {

// The parent goes last, after the forwarded arguments, as the constructors of these Qt classes
// expect it. It owns the new object, so the dialog's raw pointers need no delete.
template <class T, class... A>
T* Make(QWidget* Parent, const char* Name, A&&... Args) {
  T* w = new T(std::forward<A>(Args)..., Parent);
  w->setObjectName(Name);
  return w;
}

}  // namespace

void TDeviceLoginDialog::CreateControls() {
  InterfaceLbl = Make<QLabel>(this, "InterfaceLbl", "Interface Type:");
  InterfaceGroup = Make<QGroupBox>(this, "InterfaceGroup");
  // The three radios are children of one group box, which makes them exclude each other. None is
  // checked yet; until one is, GetInterfaceType answers RS232.
  RS232Radio = Make<QRadioButton>(InterfaceGroup, "RS232Radio", "RS232");
  ETHRadio = Make<QRadioButton>(InterfaceGroup, "ETHRadio", "ETHERNET");
  OfflineRadio = Make<QRadioButton>(InterfaceGroup, "OfflineRadio", "OFFLINE");

  RSPortLabel = Make<QLabel>(this, "RSPortLabel", "Port:");
  CbRSPort = Make<QComboBox>(this, "CbRSPort");
  BaudrateLbl = Make<QLabel>(this, "BaudrateLbl", "Baudrate:");
  CmBoxBaudrate = Make<QComboBox>(this, "CmBoxBaudrate");
  DevMACIDLabel = Make<QLabel>(this, "DevMACIDLabel", "Device MAC-ID:");
  CBDevMACID = Make<QComboBox>(this, "CBDevMACID");

  IPAddrCap = Make<QLabel>(this, "IPAddrCap", "IP Address:");
  IP4Edit = Make<TIP4Edit>(this, "IP4Edit");
  IPv4Lbl = Make<QLabel>(this, "IPv4Lbl", "IPv4");
  EthVersionSwitch = Make<TToggleSwitch>(this, "EthVersionSwitch");
  IPv6Lbl = Make<QLabel>(this, "IPv6Lbl", "IPv6");
  PreLinkLocalLbl = Make<QLabel>(this, "PreLinkLocalLbl", ToQString(LinkLocalPrefix));
  IPv6CmbBox = Make<QComboBox>(this, "IPv6CmbBox");
  IPv6CmbBox->setEditable(true);
  IPv6CmbBox->setInsertPolicy(QComboBox::NoInsert);  // the history is kept on leaving the field
  LinkLocalCheckBox = Make<QCheckBox>(this, "LinkLocalCheckBox", "use Link Local");
  // Set before ConnectControls runs, so it doesn't call UpdateVisibility on a dialog that is half
  // built.
  LinkLocalCheckBox->setChecked(true);
  InfoPnl = Make<QFrame>(this, "InfoPnl");
  InfoPnl->setToolTip("Click here for more information");
  InfoPnl->setCursor(Qt::PointingHandCursor);
  InfoImg = Make<QLabel>(InfoPnl, "InfoImg");
  InfoImg->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(Px(InfoPnlSize) - 4));
  DefPortChkBox = Make<QCheckBox>(this, "DefPortChkBox", "Default Port Settings");
  IPPortLbl = Make<QLabel>(this, "IPPortLbl", "Port:");
  IPPortEdit = Make<QLineEdit>(this, "IPPortEdit", "20000");

  OfflineLabel = Make<QLabel>(this, "OfflineLabel", "File Name:");
  OfflineEdit = Make<QLineEdit>(this, "OfflineEdit");
  OfflineBtn = Make<QPushButton>(this, "OfflineBtn", "Browse...");

  Label1 = Make<QLabel>(this, "Label1", "Login ID:");
  UserEdt = Make<QLineEdit>(this, "UserEdt", "USER");
  PWDLabel = Make<QLabel>(this, "PWDLabel", "Password:");
  PasswordEdt = Make<QLineEdit>(this, "PasswordEdt");
  PasswordEdt->setStyleSheet("lineedit-password-character: 42");  // '*'
  ShowObjInspChk = Make<QCheckBox>(this, "ShowObjInspChk", "Show Object Inspector");
  // One switch with the property inspector's own box: the application state holds it.
  ShowObjInspChk->setChecked(ApplicationState().ShowObjectInspector);
  connect(ShowObjInspChk, &QCheckBox::toggled, this, [](bool On) { ApplicationState().ShowObjectInspector = On; });

  // The two actions hold the enabled state of Scan and Blink; ConnectControls makes the buttons
  // follow it.
  Scanning = Make<QAction>(this, "Scanning", "Scan");
  Blink = Make<QAction>(this, "Blink", "Blink");
  OKBtn = Make<QPushButton>(this, "OKBtn", "OK");
  OKBtn->setDefault(true);
  ScanBtn = Make<QPushButton>(this, "ScanBtn", Scanning->text());
  Button2 = Make<QPushButton>(this, "Button2", Blink->text());
  Button1 = Make<QPushButton>(this, "Button1", "Cancel");
  HelpBitBtn = Make<QPushButton>(this, "HelpBitBtn", "Help");
  BtnGetBaudrate = Make<QPushButton>(this, "BtnGetBaudrate", "Get Baudrate");
  BtnSetBaudrate = Make<QPushButton>(this, "BtnSetBaudrate", "Set Baudrate");
  // Hidden controls still take part: GetDeviceMACID reads the MAC-ID list, and InfoImgClick clicks
  // the help button from code. UpdateVisibility doesn't touch them, so they stay hidden.
  SetVisible({DevMACIDLabel, CBDevMACID, HelpBitBtn, BtnGetBaudrate, BtnSetBaudrate}, false);
  RSPortTimer = Make<QTimer>(this, "RSPortTimer");
  // The timer repeats by default; RSPortTimerTimer stops it at its first tick.
  RSPortTimer->setInterval(BaudToolPortTimer);
}

// All rows share one left edge for their fields, set by the widest caption. At a scale of 1 a
// widest caption of 80 px gives 9 + 80 + 8 = 97; one of 40 px gives 57, so the least left of 68 is
// used.
int TDeviceLoginDialog::FieldLeft() const {
  int widest = 0;
  for (const QLabel* label : {RSPortLabel, BaudrateLbl, DevMACIDLabel, IPAddrCap, OfflineLabel, Label1,
                              PWDLabel})
    widest = std::max(widest, label->sizeHint().width());
  return std::max(Px(IPv6FieldLeft), Px(Margin) + widest + Px(CaptionGap));
}

// Works out the whole layout from the captions' present sizes, so it can run again after a
// translation. It sets the IPv6 field without room for the link-local prefix; PlaceIPv6Field has
// to run afterwards to correct that.
void TDeviceLoginDialog::PlaceControls() {
  const int left = Px(Margin);
  const int field = FieldLeft();
  const int right = Px(ClientWidth) - left;
  // The caption gets the height of its field, so that the two line up, and ends where the field
  // begins.
  const auto row = [&](QLabel* Caption, QWidget* Field, int Top, int FieldRight) {
    const int height = Field->sizeHint().height();
    Caption->setGeometry(left, Px(Top), field - left, height);
    Field->setGeometry(field, Px(Top), FieldRight - field, height);
  };
  InterfaceLbl->setGeometry(left, Px(InterfaceLblTop), right - left, InterfaceLbl->sizeHint().height());
  InterfaceGroup->setGeometry(left, Px(InterfaceGroupTop), right - left, Px(InterfaceGroupHeight));
  // At a scale of 1 the group is 362 - 9 = 353 px wide and a third is 117, which puts the radios
  // at 9, 126 and 243, counted from the group's left edge.
  const int third = (right - left) / 3;
  for (int i = 0; QRadioButton* radio : {RS232Radio, ETHRadio, OfflineRadio}) {
    const QSize hint = radio->sizeHint();
    radio->setGeometry(Px(Margin) + i++ * third, (Px(InterfaceGroupHeight) - hint.height()) / 2, hint.width(),
                       hint.height());
  }

  row(RSPortLabel, CbRSPort, PortRowTop, right);
  const int browse = OfflineBtn->sizeHint().width();
  // The file name ends one gap before the Browse button, whose width depends on its caption.
  row(OfflineLabel, OfflineEdit, PortRowTop, right - browse - Px(ButtonGap));
  OfflineBtn->setGeometry(right - browse, Px(PortRowTop), browse, OfflineEdit->height());

  // The IP version switch between its captions, the link-local box, the info image.
  const int switchHeight = EthVersionSwitch->sizeHint().height();
  // x moves to the right by each control's width and a gap; the link-local box then starts where
  // the last caption ended.
  int x = field;
  for (QWidget* w : std::initializer_list<QWidget*>{IPv4Lbl, EthVersionSwitch, IPv6Lbl}) {
    w->setGeometry(x, Px(PortRowTop), w->sizeHint().width(), switchHeight);
    x += w->width() + Px(ButtonGap);
  }
  LinkLocalCheckBox->setGeometry(x + Px(ButtonGap), Px(PortRowTop), LinkLocalCheckBox->sizeHint().width(),
                                 switchHeight);
  InfoPnl->setGeometry(right - Px(InfoPnlSize), Px(PortRowTop), Px(InfoPnlSize), Px(InfoPnlSize));
  InfoImg->setGeometry(0, 0, Px(InfoPnlSize), Px(InfoPnlSize));

  row(Label1, UserEdt, UserRowTop, right);
  row(PWDLabel, PasswordEdt, PasswordRowTop, right);
  // The address row lies one row above the login ID's.
  const int addressTop = 2 * UserEdt->y() - PasswordEdt->y() + Px(3);
  const int ip4Height = IP4Edit->sizeHint().height();
  IPAddrCap->setGeometry(left, addressTop, field - left, ip4Height);
  IP4Edit->setGeometry(UserEdt->x(), addressTop, std::max(Px(IP4EditWidth), IP4Edit->sizeHint().width()), ip4Height);
  const int ipv6Height = IPv6CmbBox->sizeHint().height();
  // The prefix and the IPv6 field start at the same left edge here; PlaceIPv6Field reads the
  // prefix's position and width to move the field behind it.
  PreLinkLocalLbl->setGeometry(field, addressTop, PreLinkLocalLbl->sizeHint().width(), ipv6Height);
  IPv6CmbBox->setGeometry(field, addressTop, std::min(Px(IPv6FieldWidth), right - field), ipv6Height);

  ShowObjInspChk->setGeometry(left, Px(InspectorRowTop), right - left, ShowObjInspChk->sizeHint().height());
  row(DevMACIDLabel, CBDevMACID, MacIdRowTop, right);
  row(BaudrateLbl, CmBoxBaudrate, BaudRowTop, right);
  DefPortChkBox->setGeometry(left, Px(BaudRowTop), Px(DefPortChkBoxWidth), DefPortChkBox->sizeHint().height());
  const int portHeight = IPPortEdit->sizeHint().height();
  IPPortLbl->setGeometry(left, Px(UdpPortRowTop), Px(IPPortEditLeft) - left, portHeight);
  // The width is chosen so that the edit's right edge lies at the field's left plus the IPv4
  // edit's least width, whatever the captions measure.
  IPPortEdit->setGeometry(Px(IPPortEditLeft), Px(UdpPortRowTop), field + Px(IP4EditWidth) - Px(IPPortEditLeft),
                          portHeight);

  // The buttons at the bottom right, OK first.
  x = right;
  // The list runs from right to left, as x moves left. With 80 px buttons at a scale of 1, Cancel
  // lies at 282, Blink at 196, Scan at 110 and OK at 24.
  for (QPushButton* b : {Button1, Button2, ScanBtn, OKBtn}) {
    const int width = std::max(Px(ButtonWidth), b->sizeHint().width());
    x -= width;
    b->setGeometry(x, Px(ButtonRowTop), width, b->sizeHint().height());
    x -= Px(ButtonGap);
  }
  setFixedSize(Px(ClientWidth), Px(ClientHeight));
}

void TDeviceLoginDialog::ConnectControls() {
  for (QRadioButton* radio : {RS232Radio, ETHRadio, OfflineRadio})
    connect(radio, &QRadioButton::toggled, this, [this](bool Checked) {
      // A change of choice toggles two radios, the old one off and the new one on; only the one
      // switched on counts, so the change is handled once.
      if (Checked) InterfaceRadioClick();
    });
  connect(EthVersionSwitch, &TToggleSwitch::toggled, this, [this] { UpdateVisibility(); });
  connect(LinkLocalCheckBox, &QCheckBox::toggled, this, [this] { UpdateVisibility(); });
  connect(DefPortChkBox, &QCheckBox::toggled, this, [this] { UpdateVisibility(); });
  // Only the user's choices: refilling the lists changes nothing at the drive.
  connect(CbRSPort, &QComboBox::activated, this, [this] { CbRSPortChange(); });
  connect(CmBoxBaudrate, &QComboBox::activated, this, [this] { CmBoxBaudrateChange(); });
  connect(BtnGetBaudrate, &QPushButton::clicked, this, [this] { GetBaudrate(); });
  connect(BtnSetBaudrate, &QPushButton::clicked, this, [this] { CmBoxBaudrateChange(); });
  connect(RSPortTimer, &QTimer::timeout, this, [this] { RSPortTimerTimer(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  // The click goes through the action, so the button and the action run the same code. The
  // enabledChanged connections below grey the button whenever UpdateVisibility disables the
  // action.
  connect(ScanBtn, &QPushButton::clicked, Scanning, &QAction::trigger);
  connect(Scanning, &QAction::triggered, this, [this] { ScanningExecute(); });
  connect(Button2, &QPushButton::clicked, Blink, &QAction::trigger);
  connect(Blink, &QAction::triggered, this, [this] { BlinkExecute(); });
  connect(Blink, &QAction::enabledChanged, Button2, &QPushButton::setEnabled);
  connect(Scanning, &QAction::enabledChanged, ScanBtn, &QPushButton::setEnabled);
  connect(Button1, &QPushButton::clicked, this, [this] { reject(); });
  connect(OfflineBtn, &QPushButton::clicked, this, [this] { OfflineBtnClick(); });
  // In an editable combo box the focus is in the inner line edit, so the filter sits there and not
  // on the box.
  IPv6CmbBox->lineEdit()->installEventFilter(this);
  // A click on the image reaches the panel too.
  InfoPnl->installEventFilter(this);
}

bool TDeviceLoginDialog::eventFilter(QObject* Watched, QEvent* Event) {
  // Leaving the IPv6 field keeps its text in the history. Opening a popup such as the drop-down
  // list also takes the focus, but the user is still choosing then, so it doesn't count.
  if (Watched == IPv6CmbBox->lineEdit() && Event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason)
    AddIPv6History(IPv6CmbBox->currentText());
  if (Watched == InfoPnl && Event->type() == QEvent::MouseButtonRelease) InfoImgClick();
  // The event goes on to its widget after the work above; swallowing the focus event would upset
  // the line edit.
  return QDialog::eventFilter(Watched, Event);
}

// ---- Settings ----

void TDeviceLoginDialog::Initialize(const TSLNamedCollection& Login, const TSLNamedCollection* LoginConfig) {
  const auto* profiles = dynamic_cast<const TSLNamedCollection*>(Login.GetObjWithName(u"Profiles"));
  if (!profiles) throw Exception("Invalid class typecast");
  // Checked before the clear below, so a collection without usable profiles leaves the earlier
  // ones in place.
  FProfiles.clear();
  for (int i = 0; i < profiles->GetCount(); ++i) {
    const auto* profile = dynamic_cast<const TSLNamedCollection*>(profiles->GetObjAtIndex(i));
    if (!profile) throw Exception("Invalid class typecast");
    FProfiles.push_back(std::make_unique<TLoginProfile>(*profile));
  }
  // Lists busy ports as well, so that the saved port can be found by ApplyLoginConfig even while
  // something else holds it. FormShow narrows the list to the free ones.
  ListSerialPorts(false);
  CBDevMACID->clear();
  for (int i = 0; i < MacIdCount; ++i) CBDevMACID->addItem(QString::number(i));
  CBDevMACID->setCurrentIndex(0);
  // Runs after both lists are filled, since it selects entries in them.
  if (LoginConfig) ApplyLoginConfig(*LoginConfig);
  // The port settings come from the shell and not from the saved login. 0 means that the user's
  // own port number applies.
  DefPortChkBox->setChecked(FShell.EthDefaultPort() != 0);
  IPPortEdit->setText(QString::number(FShell.EthPort()));
}

// Each entry is optional: a name that is missing leaves its control as it is, so a partial
// configuration can be applied.
void TDeviceLoginDialog::ApplyLoginConfig(const TSLNamedCollection& Config) {
  if (Config.NameExists(u"DevMACID")) {
    const std::int64_t id = Config.GetIntWithName(u"DevMACID");
    // An ID outside 0 to 255 is ignored and the list keeps its choice.
    if (id >= 0 && id < MacIdCount) CBDevMACID->setCurrentIndex(static_cast<int>(id));
  }
  if (Config.NameExists(u"IPAddress")) IP4Edit->SetIPValue(CheckedBitsWithName<std::uint32_t>(Config, u"IPAddress"));
  if (Config.NameExists(u"IPv6History")) {
    const auto* history = dynamic_cast<const TSLNamedCollection*>(Config.GetObjWithName(u"IPv6History"));
    if (!history) throw Exception("Invalid class typecast");
    IPv6CmbBox->clear();
    for (int i = 0; i < history->GetCount(); ++i) {
      const WideString address = history->GetStrWithName(history->NameAtIndex(i));
      // Empty entries and the "no address" text are left out, so the list offers only addresses
      // that were entered.
      if (!address.empty() && address != NoIPv6Address) IPv6CmbBox->addItem(ToQString(address));
    }
    // The first item added to an empty combo box becomes its text. Clearing it lets FormShow put
    // in the last entry, the latest one, instead.
    IPv6CmbBox->setEditText({});
  }
  if (Config.NameExists(u"PortName")) {
    const AnsiString port = WideToAnsi(Config.GetStrWithName(u"PortName"));
    if (port == "ETH" || port == "ETH_v6") {
      // Both Ethernet names choose the same radio; the IP version comes from the shell's
      // LastIPVersion in FormShow.
      ETHRadio->setChecked(true);
    } else {
      RS232Radio->setChecked(true);
      SelectPort(port);
      // SelectPort falls back to the first port when the saved one isn't listed. The comparison
      // keeps that substitute from being taken for the user's port.
      if (CbRSPort->currentText() == AnsiToQString(port)) FSelectedRSPort = port;
    }
  }
  if (Config.NameExists(u"UserName")) {
    FUserName = Config.GetStrWithName(u"UserName");
    UserEdt->setText(ToQString(FUserName));
  }
  if (Config.NameExists(u"ShowObjectInspector"))
    ShowObjInspChk->setChecked(Config.GetStrWithName(u"ShowObjectInspector") == u"TRUE");
}

void TDeviceLoginDialog::SelectPort(const AnsiString& Name) {
  const int at = CbRSPort->findText(AnsiToQString(Name), Qt::MatchExactly);
  // A name that isn't listed selects the first port, and an empty list selects nothing (-1).
  CbRSPort->setCurrentIndex(at >= 0 ? at : (CbRSPort->count() > 0 ? 0 : -1));
}

void TDeviceLoginDialog::AddPort(std::unique_ptr<TLoginDevicePort> APort) {
  // The dialog owns the port passed in, so one of another type is destroyed on return.
  if (APort->FPortType != u"RS") return;
  // The caption is read before the move below empties APort.
  CbRSPort->addItem(ToQString(APort->FCaption));
  FPorts.push_back(std::move(APort));
}

// ---- Showing ----

void TDeviceLoginDialog::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Spontaneous events come from the window system, for instance when a minimized window is
  // restored. They must not clear a password already typed or query the drive again.
  if (!Event->spontaneous()) FormShow();
}

// The order matters: the ports are probed before they are listed, and the captions are translated
// before UpdateVisibility, which corrects the IPv6 field that the new layout has reset.
void TDeviceLoginDialog::FormShow() {
  PasswordEdt->clear();
  ShowObjInspChk->setChecked(ApplicationState().ShowObjectInspector);
  ProbeSerialPorts();
  FillSerialPortList();
  EthVersionSwitch->SetState(FShell.LastIPVersion() == 6 ? tssOn : tssOff);
  // A text still in the field wins; otherwise the last history entry, the latest added, is
  // offered.
  if (IPv6CmbBox->currentText().isEmpty() && IPv6CmbBox->count() > 0)
    IPv6CmbBox->setEditText(IPv6CmbBox->itemText(IPv6CmbBox->count() - 1));
  TranslateCaptions();
  UpdateVisibility();
  PasswordEdt->setEchoMode(QLineEdit::Password);
  // Runs after the port list is filled, as it asks on the port selected there.
  if (RS232Radio->isChecked()) GetBaudrate();
}

// The program option ZI2BAUD replaces the drive's default rate. A value that is no number, zero or
// negative is ignored and the default stays.
void TDeviceLoginDialog::ProbeSerialPorts() {
  std::uint32_t baud = DriveDefaultBaud;
  if (const TSLDictionary* options = ProgParamDict(); options && options->NameExists(u"ZI2BAUD"))
    if (const auto rate = TryStrToInt64(WideToAnsi(options->GetStrWithName(u"ZI2BAUD"))); rate && *rate > 0)
      baud = static_cast<std::uint32_t>(*rate);
  AddListedSerialPorts(FServer, ProgramRegistry.get(), baud);
}

void TDeviceLoginDialog::FillSerialPortList() {
  // Taken before the list is cleared. If the port is no longer free, SelectPort goes to the first
  // one left.
  const AnsiString remembered = QStringToAnsi(CbRSPort->currentText());
  ListSerialPorts(true);
  SelectPort(remembered);
}

void TDeviceLoginDialog::ListSerialPorts(bool FreeOnly) {
  CbRSPort->clear();
  for (int i = 0; i < FServer.GetPortCount(); ++i) {
    const AnsiString name = FServer.GetPortName(i);
    // The test for a free port comes last in the condition, so it is made only for serial ports
    // and only when the caller asks for it.
    if (FServer.GetPortType(name) == "RS" && (!FreeOnly || SerialPortIsFree(name)))
      CbRSPort->addItem(AnsiToQString(name));
  }
}

void TDeviceLoginDialog::TranslateCaptions() {
  SetFieldCaption(InterfaceLbl, u"Login_Interface");
  SetFieldCaption(DevMACIDLabel, u"Login_Device_MACID");
  SetFieldCaption(OfflineLabel, u"Login_File_Name");
  SetFieldCaption(PWDLabel, u"Login_Password");
  // A check box takes the text without the colon that the field captions get.
  if (const WideString text = GetInfoSysText(u"ShowObjectInspector"); !text.empty())
    ShowObjInspChk->setText(ToQString(text));
  // Longer captions move the fields.
  PlaceControls();
}

// ---- Visibility ----

void TDeviceLoginDialog::InterfaceRadioClick() {
  // The first choice after creation is the one the settings make: it asks the drive nothing.
  const bool query = FInterfaceChosen && RS232Radio->isChecked();
  // Set only after query has been worked out, so the first choice sees it still false and later
  // choices of RS232 start a query.
  FInterfaceChosen = true;
  UpdateVisibility();
  if (query)
    GetBaudrate();
  else
    ++StrangeCounter;
}

// Brings the controls into line with the interface type and the switches. It can run at any time
// and as often as needed; the toggle handlers and FormShow call it after a change.
void TDeviceLoginDialog::UpdateVisibility() {
  const TInterfaceType type = GetInterfaceType();
  const bool serial = type == ifRS232;
  const bool ethernet = type == ifEthernet;
  if (ethernet) FShell.ResetSendBaudrate();
  SetVisible({CbRSPort, RSPortLabel, CmBoxBaudrate, BaudrateLbl}, serial);
  // CbRSPortChange may have locked the list, and RSPortTimerTimer doesn't unlock it while another
  // interface is chosen, so it is released on the return to serial.
  if (serial) CbRSPort->setEnabled(true);
  SetVisible({OfflineLabel, OfflineEdit, OfflineBtn}, type == ifOffline);
  ShowEthernetControls(ethernet);
  Scanning->setEnabled(ethernet);
  Blink->setEnabled(ethernet);
}

void TDeviceLoginDialog::ShowEthernetControls(bool Shown) {
  SetVisible({IPv4Lbl, IPv6Lbl, IPAddrCap, EthVersionSwitch, DefPortChkBox}, Shown);
  // The port number is shown only while the default-port box is off, as GetUdpPort ignores it
  // otherwise.
  SetVisible({IPPortEdit, IPPortLbl}, Shown && !DefPortChkBox->isChecked());
  const bool v6 = EthVersionSwitch->IsOn();
  // The IPv4 and IPv6 fields take the same row, so at most one of them is shown.
  IP4Edit->SetVisibility(Shown && !v6);
  SetVisible({IPv6CmbBox, LinkLocalCheckBox, InfoPnl}, Shown && v6);
  PreLinkLocalLbl->setVisible(Shown && v6 && LinkLocalCheckBox->isChecked());
  SetTextColour(IPv4Lbl, v6 ? GreyLabel : QColor(Qt::black));
  SetTextColour(IPv6Lbl, v6 ? QColor(Qt::black) : GreyLabel);
  // The link-local box may have changed, which moves the left edge of the IPv6 field.
  PlaceIPv6Field();
}

// With the prefix shown the field starts behind it and gives up the same width, so its right edge
// stays put. At a scale of 1 with a left of 97 the width is min(283, 371 - 9 - 97) = 265; a prefix
// of 40 px shifts the field by 42 and leaves 223.
void TDeviceLoginDialog::PlaceIPv6Field() {
  const int left = PreLinkLocalLbl->x();
  const int width = std::min(Px(IPv6FieldWidth), Px(ClientWidth) - Px(Margin) - left);
  if (LinkLocalCheckBox->isChecked()) {
    const int shift = PreLinkLocalLbl->width() + Px(PrefixGap);
    IPv6CmbBox->setGeometry(left + shift, IPv6CmbBox->y(), width - shift, IPv6CmbBox->height());
  } else {
    IPv6CmbBox->setGeometry(left, IPv6CmbBox->y(), width, IPv6CmbBox->height());
  }
}

void TDeviceLoginDialog::AddIPv6History(const QString& Text) {
  if (Text.isEmpty()) return;
  // An address already listed is not added again and keeps its place; new ones go to the end, so
  // index 0 is the oldest.
  if (IPv6CmbBox->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) IPv6CmbBox->addItem(Text);
  while (IPv6CmbBox->count() > IPv6HistorySize) IPv6CmbBox->removeItem(0);
  // Adding and removing items can change the shown text, so what the user typed is put back.
  IPv6CmbBox->setEditText(Text);
}

// ---- Getters ----

TInterfaceType TDeviceLoginDialog::GetInterfaceType() const {
  if (ETHRadio->isChecked()) return ifEthernet;
  if (OfflineRadio->isChecked()) return ifOffline;
  // Also the answer while no radio is checked.
  return ifRS232;
}

AnsiString TDeviceLoginDialog::GetPortName() const {
  switch (GetInterfaceType()) {
    case ifEthernet:
      // The same names that ApplyLoginConfig recognises in "PortName".
      return EthVersionSwitch->IsOn() ? "ETH_v6" : "ETH";
    case ifOffline:
      return {};
    default:
      // The port restored from the settings or confirmed with OK, not the one just selected in the
      // list. A choice followed by Cancel therefore changes nothing here.
      return FSelectedRSPort;
  }
}

// An empty list has the index -1, which becomes 0.
int TDeviceLoginDialog::GetDeviceMACID() const { return std::max(0, CBDevMACID->currentIndex()); }

// The edit throws when one of its fields is empty; CheckAddress turns that into a message, so it
// should run first.
std::uint32_t TDeviceLoginDialog::GetIPAddress() const { return IP4Edit->GetIPValue(); }

WideString TDeviceLoginDialog::GetIPv6Address() const {
  const WideString text = FromQString(IPv6CmbBox->currentText());
  // With the box checked the user types only the part after the prefix, and the two are joined
  // here.
  return LinkLocalCheckBox->isChecked() ? FromQString(PreLinkLocalLbl->text()) + text : text;
}

// The answer is 4 for the serial and offline types too, whatever the switch was left at.
int TDeviceLoginDialog::GetEthVersion() const { return EthVersionSwitch->IsOn() && ETHRadio->isChecked() ? 6 : 4; }

bool TDeviceLoginDialog::GetShowObjInsp() const { return ApplicationState().ShowObjectInspector; }

int TDeviceLoginDialog::GetUdpPort() const {
  return DefPortChkBox->isChecked() ? DriveDefaultUdpPort : PortEditValue();
}

int TDeviceLoginDialog::PortEditValue() const {
  // A text that is no UDP port number counts as none.
  const auto port = TryStrToInt64(QStringToAnsi(IPPortEdit->text()));
  // "502" gives 502, while "abc", "0" and "70000" all give the drive's default port.
  return port && *port > 0 && *port <= 0xFFFF ? static_cast<int>(*port) : DriveDefaultUdpPort;
}

// ---- The baud-rate tool ----

void TDeviceLoginDialog::GetBaudrate() {
  // The tool hands its result to ShowRates, which fills the rate list and unlocks it if there are
  // any rates.
  FBaudTool->GetBaudrate(QStringToAnsi(CbRSPort->currentText()));
  CmBoxBaudrate->setEnabled(false);
}

void TDeviceLoginDialog::CloseCommDriver() {
  FBaudTool->CloseCommDriver();
  // The rates belong to the port just closed; an empty list also keeps CmBoxBaudrateChange from
  // sending one of them.
  CmBoxBaudrate->clear();
}

// Any driver on the old port is closed before the new one is asked. The port list is locked
// meanwhile, so that a second choice can't cut in; ShowRates or the timer, whichever comes first,
// unlocks it.
void TDeviceLoginDialog::CbRSPortChange() {
  CmBoxBaudrate->clear();
  if (FBaudTool->IsOpen()) CloseCommDriver();
  GetBaudrate();
  CbRSPort->setEnabled(false);
  RSPortTimer->start();
}

void TDeviceLoginDialog::CmBoxBaudrateChange() {
  // An empty list has no current entry, so nothing is sent to the drive.
  if (CmBoxBaudrate->currentIndex() >= 0) FBaudTool->SetBaudrate(QStringToAnsi(CmBoxBaudrate->currentText()));
}

void TDeviceLoginDialog::ShowRates(const std::vector<AnsiString>& Rates) {
  CmBoxBaudrate->clear();
  for (const AnsiString& rate : Rates) CmBoxBaudrate->addItem(AnsiToQString(rate));
  if (!Rates.empty()) {
    // Selects the shell's last rate, then the drive's default if that one isn't listed, then the
    // first entry. With rates 9600 and 19200 and neither of the two among them, 9600 is chosen.
    int at = CmBoxBaudrate->findText(QString::number(FShell.LastBaudrate()));
    if (at < 0) at = CmBoxBaudrate->findText(QString::number(DriveDefaultBaud));
    CmBoxBaudrate->setCurrentIndex(std::max(at, 0));
  }
  CmBoxBaudrate->setEnabled(!Rates.empty());
  // Unlocked even when no rate was found, so that the user can try another port.
  CbRSPort->setEnabled(true);
}

void TDeviceLoginDialog::RSPortTimerTimer() {
  RSPortTimer->stop();
  // With another interface chosen the list stays as it is; UpdateVisibility enables it when serial
  // comes back.
  if (RS232Radio->isChecked()) CbRSPort->setEnabled(true);
}

// ---- Buttons ----

void TDeviceLoginDialog::OKBtnClick() {
  const TInterfaceType type = GetInterfaceType();
  if (type == ifRS232) {
    // A rate is sent only with one selected and the tool's port open; otherwise the drive keeps
    // its present rate.
    if (CmBoxBaudrate->currentIndex() >= 0 && FBaudTool->IsOpen()) CmBoxBaudrateChange();
    // The drive answers and switches meanwhile; its answer makes the rate pending. Events
    // are served, so OK must not be clicked into itself.
    OKBtn->setEnabled(false);
    // The driver must stay open for this pause, or the answer could not arrive; it is closed just
    // after.
    Delay(BaudToolSetPause);
    OKBtn->setEnabled(true);
  }
  CloseCommDriver();
  // From here on GetPortName returns this port.
  if (type == ifRS232) FSelectedRSPort = QStringToAnsi(CbRSPort->currentText());
  if (type == ifEthernet) {
    FShell.SetEthDefaultPort(DefPortChkBox->isChecked() ? 1 : 0);
    const int port = PortEditValue();
    // Shows the number that is really used: an unusable text such as "abc" is replaced by the
    // default port.
    IPPortEdit->setText(QString::number(port));
    FShell.SetEthPort(port);
    FShell.SetLastIPVersion(EthVersionSwitch->IsOn() ? 6 : 4);
  }
  // If the check fails, the dialog stays open for a correction; the values handed to the shell
  // above are kept.
  if (CloseCheck()) accept();
}

// Checks the login ID and, for Ethernet, the address, and tells the user about each problem. A
// known ID is stored in FUserName as typed even if another check fails, but FPassword is set only
// when all of them pass.
bool TDeviceLoginDialog::CloseCheck() {
  bool ok = true;
  const WideString id = FromQString(UserEdt->text());
  // Upper case is used for the comparison only, so "Service" is accepted and FUserName keeps that
  // spelling.
  const WideString level = FromQString(UserEdt->text().toUpper());
  if (level == u"DEVELOPER") {
    FUserName = id;
    // Compares the MD5 digest of the typed text with the stored one. The other three IDs are
    // accepted here without a look at the password, which is passed on in FPassword.
    if (!CompareMD5(MD5Value(QStringToAnsi(PasswordEdt->text())), pswDeveloper)) {
      ShowMessage(u"Wrong password!");
      PasswordEdt->setFocus();
      PasswordEdt->selectAll();
      ok = false;
    }
  } else if (level == u"GUEST" || level == u"USER" || level == u"SERVICE") {
    FUserName = id;
  } else {
    MessageDlg(u"Unknown login ID!", mtError, MsgDlgButton(mbOK));
    UserEdt->setFocus();
    UserEdt->selectAll();
    ok = false;
  }
  // Made even after a login ID error, so the user may get both messages in one go.
  if (GetInterfaceType() == ifEthernet && !CheckAddress()) ok = false;
  if (ok) FPassword = FromQString(PasswordEdt->text());
  return ok;
}

bool TDeviceLoginDialog::CheckAddress() {
  if (EthVersionSwitch->IsOn()) {
    // For IPv6 the field must merely hold some text; its form is not examined here. The link-local
    // prefix doesn't count, as it isn't part of the field.
    if (!IPv6CmbBox->currentText().isEmpty()) return true;
    MessageDlg(u"Invalid IP address: ", mtError, MsgDlgButton(mbOK));
    return false;
  }
  try {
    const std::uint32_t address = GetIPAddress();
    if (address != 0) return true;
    MessageDlg(u"Invalid IP address: " + AnsiToWide(IntToIPStr(address)), mtError, MsgDlgButton(mbOK));
  } catch (const Exception& E) {
    // A field left empty.
    MessageDlg(AnsiToWide(E.Message()), mtError, MsgDlgButton(mbOK));
  }
  return false;
}

void TDeviceLoginDialog::BlinkExecute() {
  // Needed first, as GetIPAddress throws on an incomplete address; CheckAddress has then already
  // shown the message.
  if (!CheckAddress()) return;
  if (EthVersionSwitch->IsOn())
    FShell.BlinkETHv6(GetIPv6Address());
  else
    FShell.BlinkETH(GetIPAddress());
}

void TDeviceLoginDialog::ScanningExecute() {
  FShell.StartETHScanning();
  QDialog::reject();  // closes as Cancel does, the pending baud rate left as it is
}

void TDeviceLoginDialog::OfflineBtnClick() {
  const WideString file = FShell.ExecuteOpenDialog(OpenSaveConfigDir, ConfigFileFilter, u"vxc2");
  // An empty name means that no file was chosen; the edit and the remembered folder stay as they
  // are.
  if (file.empty()) return;
  OfflineEdit->setText(ToQString(file));
  // Keeps the folder with its final slash for the next time: "/data/a.vxc2" gives "/data/". A name
  // without a slash gives an empty folder, as rfind's "not found" plus 1 wraps to 0.
  OpenSaveConfigDir = file.substr(0, file.rfind(u'/') + 1);
}

void TDeviceLoginDialog::InfoImgClick() {
  // The keyword has to be set before the click, so that the help button's handling finds the
  // Ethernet topic and not the general "Login".
  setProperty("HelpKeyword", QStringLiteral("Login_over_Ethernet"));
  HelpBitBtn->click();
}

// Cancel, the Escape key and closing the window all end here, and the baud rate goes back to the
// drive's default. ScanningExecute calls the base method directly to avoid that.
void TDeviceLoginDialog::reject() {
  GlobalBaudrate = DriveDefaultBaud;
  QDialog::reject();
}

}  // namespace vt
