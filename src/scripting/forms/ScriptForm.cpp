// The Form script class; see ScriptForm.h.
#include "scripting/forms/ScriptForm.h"
#include "platform/TextConversion.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cctype>
#include <cmath>

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/settings/ApplicationState.h"
#include "scripting/EventDispatcher.h"
#include "scripting/ScriptingLimits.h"
#include "sl/values/Scalars.h"
#include "ui/ScaleResult.h"
#include "ui/forms/IpAddressEdit.h"

namespace vt {

namespace {

// Builds and runs the dialogs of scripts. A script call reaches a lambda in the method table,
// which pops its arguments, last pushed first, and pushes any answer. The Add calls create a Qt
// control and hand it to Place, which checks its name, parents it and shows it; later calls find
// it by that name and act by its dynamic type. A click goes to ButtonClick, which records it,
// continues a waiting script, fires the form event and ends a modal run, in that order.
constexpr std::int64_t kModalOk = 1;
constexpr std::int64_t kModalCancel = 2;
// A script's text whose first byte is this stands for the empty text.
constexpr char kEmptyTextMark = '\xFF';


// Only the first byte decides: whatever follows the mark is dropped with it. Meant for captions
// and values; control names, list items and file names are converted as they come.
QString ScriptText(const AnsiString& Text) {
  return !Text.empty() && Text[0] == kEmptyTextMark ? QString() : AnsiToQString(Text);
}

bool SameName(const QString& A, const AnsiString& B) { return A.compare(AnsiToQString(B), Qt::CaseInsensitive) == 0; }

// "Edit_1" passes, "1Edit" and "my edit" do not. The casts to unsigned char are needed because the
// character tests are undefined for the negative values a plain char can hold.
bool IsValidIdent(const AnsiString& Name) {
  if (Name.empty() || !(std::isalpha(static_cast<unsigned char>(Name[0])) || Name[0] == '_')) return false;
  for (const char c : Name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

int PopInt(TContextInterface* Ci) { return static_cast<int>(PopLongint(Ci)); }

// Pushed width, height: the height comes first.
void PopSize(TContextInterface* Ci, int& Width, int& Height) {
  Height = PopInt(Ci);
  Width = PopInt(Ci);
}

}  // namespace

// A button that keeps its modal result and reports its clicks to its window.
class TScriptButton : public QPushButton {
 public:
  // The form is the connection's context object, so the connection ends with the form as well as
  // with the button.
  TScriptButton(TScriptForm* Form, std::int64_t ModalResult) : FModalResult(ModalResult) {
    connect(this, &QPushButton::clicked, Form, [Form, this] { Form->ButtonClick(this); });
  }
  const std::int64_t FModalResult;
};

// An image: a label that holds a picture and answers no values.
class TScriptImage : public QLabel {};

// The invisible holder of an address field, which carries its name and sits in the named
// parent; the field the user sees lies on the window itself.
class TIPEditHolder : public QWidget {
 public:
  // Does not own the field, which is a child of the window: deleting the holder leaves the field
  // in place.
  explicit TIPEditHolder(TIPEditPanel* AField) : Field(AField) {}
  TIPEditPanel* const Field;
};

TScriptForm::TScriptForm(TContextInterface* Creator)
    : TScriptDialogWait(this),
      DefEditWidth(kFormEditWidth),
      DefEditHeight(kFormEditHeight),
      DefButtonWidth(kFormButtonWidth),
      DefButtonHeight(kFormButtonHeight),
      DefCheckWidth(kFormCheckWidth),
      DefCheckHeight(kFormCheckHeight),
      DefRadioWidth(kFormRadioWidth),
      DefRadioHeight(kFormRadioHeight),
      DefComboWidth(kFormComboWidth),
      DefComboHeight(kFormComboHeight),
      Scroller(new QScrollArea(this)),
      Client(new QWidget) {
  setObjectName(QStringLiteral("ScriptForm"));
  setFont(QFont(QString::fromStdString(ApplicationState().MainFont), kFormFontPoints));
  // The controls lie in a client area that scrolls when they reach beyond the window.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Scroller->setFrameShape(QFrame::NoFrame);
  // The client area fills the window but does not shrink below its minimum size, which Place sets
  // as controls are added; that is what brings up the scroll bars.
  Scroller->setWidgetResizable(true);
  Scroller->setWidget(Client);
  Client->installEventFilter(this);
  layout->addWidget(Scroller);
  // The script pushed caption, width, height. The scaled sizes count as device pixels and are then
  // divided by the pixel ratio for Qt: 600 at a ratio of 1.5 makes 400.
  const int height = ScaleUp(PopInt(Creator), ScaleResult());
  const int width = ScaleUp(PopInt(Creator), ScaleResult());
  resize(ToLogical(width), ToLogical(height));
  setWindowTitle(ScriptText(PopString(Creator)));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// Rounds to whole pixels, so a size can read back one off: at a ratio of 1.5, 100 device pixels
// become 67 logical ones, which ToDevice turns into 101.
int TScriptForm::ToLogical(std::int64_t DevicePixels) const {
  return static_cast<int>(std::lround(static_cast<double>(DevicePixels) / devicePixelRatioF()));
}

std::int64_t TScriptForm::ToDevice(int LogicalPixels) const {
  return std::lround(LogicalPixels * devicePixelRatioF());
}

// The frame's share of the outer size; none while the window manager has not framed it.
QSize TScriptForm::FrameExtra() const { return frameGeometry().size() - size(); }

void TScriptForm::Execute(TContextInterface* Ci) {
  // Being visible is refused only while the user value is 0. Run may return without a result, and
  // then nothing is pushed.
  if (GetUserValue(Ci) == 0 && isVisible())
    throw Exception(Format("%s.Execute: Cannot make a visible window modal", ClassName()));
  if (const std::optional<int> result = Run(Ci)) PushLongint(Ci, *result);
}

void TScriptForm::WaitButton(TContextInterface* Ci) {
  // A user value other than 0 ends the call without another wait. No answer is pushed either way;
  // the script asks for "LastButton" to learn what was clicked.
  if (GetUserValue(Ci) != 0) return;
  if (!isVisible()) show();
  WaitForButton = true;
  WaitingContext = TContextLink(Ci);
  SetUserValue(Ci, 0);
  Wait(Ci, static_cast<TScriptFormWait*>(this), kNoTimeout);
}

// A script that cannot be continued is shown and logged; the window's handler goes on.
void TScriptForm::ContinueGuarded(const std::function<void()>& Step) {
  // Nothing may escape from here: the callers run inside Qt's event handling, and Qt does not
  // support exceptions thrown through its event loop.
  try {
    Step();
  } catch (...) {
    HandleCurrentException();
  }
}

void TScriptForm::ButtonClick(TScriptButton* Button) {
  // Set first, so that a script continued below, or one handling the event, can already ask for
  // "LastButton".
  LastButton = Button;
  ContinueGuarded([&] { ContinueWaitingScript(Button->FModalResult); });
  FireFormEvent("ButtonClick", QStringToAnsi(Button->objectName()), Button->FModalResult, true);
  // A button with the result 0 leaves the modal run open; one with 1 ends it with 1.
  if (Executing() && Button->FModalResult != 0) done(static_cast<int>(Button->FModalResult));
}

void TScriptForm::closeEvent(QCloseEvent* Event) {
  // No value is passed, unlike for a click, where even a result of 0 is one. QDialog::closeEvent
  // is not called below, as it would go through reject(), which here presses the cancel button.
  ContinueGuarded([&] { ContinueWaitingScript(std::nullopt); });
  FireFormEvent("FormClose");
  // Closed by its title bar, a modal window answers cancel; either way it is hidden,
  // not freed.
  if (Executing()) done(static_cast<int>(kModalCancel));
  hide();
  Event->accept();
}

void TScriptForm::changeEvent(QEvent* Event) {
  // Qt sends this change for gaining and for losing activation; the test for the active window
  // keeps only the loss.
  if (Event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) FireFormEvent("FormDeactivate");
  QDialog::changeEvent(Event);
}

bool TScriptForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Client && Event->type() == QEvent::MouseButtonPress) FireFormEvent("FormClick");
  return QDialog::eventFilter(Watched, Event);
}

// QDialog::reject is not called, so without a button whose result is 2 the window stays open.
// click() takes the same path as the mouse, through ButtonClick, and does nothing on a disabled
// button.
void TScriptForm::reject() {
  for (auto* button : Client->findChildren<TScriptButton*>())
    if (button->FModalResult == kModalCancel) return button->click();
}

void TScriptForm::FireFormEvent(const char* Name, const AnsiString& ButtonName, std::int64_t ModalResult,
                                bool IsButton) {
  // 0, the start value, and negative ids mean that no events are wanted. Otherwise a click on a
  // button named Ok with the result 1 fires {"Event": "ButtonClick", "Name": "Ok", "ModalResult":
  // 1}; the other events carry "Event" alone.
  if (OnFormEventId <= 0) return;
  try {
    const auto data = MakeRef<TSLDictionary>();
    data->AddObject(u"Event", MakeRef<TSLString>(AnsiToWide(Name)).get());
    if (IsButton) {
      data->AddObject(u"Name", MakeRef<TSLString>(AnsiToWide(ButtonName)).get());
      data->AddObject(u"ModalResult", MakeRef<TSLLongint>(ModalResult).get());
    }
    TheEventDispatcher().FireEvent(OnFormEventId, data.get());
  } catch (...) {
    HandleCurrentException();
  }
}

// Searches the whole tree below the window, so controls inside groups are found too, and a name
// has to be unique in the window, not just within its parent.
QWidget* TScriptForm::Control(const AnsiString& Name) const {
  if (Name.empty()) return nullptr;
  for (QWidget* child : findChildren<QWidget*>())
    if (!child->objectName().isEmpty() && SameName(child->objectName(), Name)) return child;
  return nullptr;
}

QWidget* TScriptForm::ParentFor(const AnsiString& Name) const {
  QWidget* parent = Control(Name);
  // Labels and images draw on their parent and address holders are never seen: neither
  // holds controls.
  if (!parent || dynamic_cast<QLabel*>(parent) || dynamic_cast<TIPEditHolder*>(parent)) return Client;
  return parent;
}

void TScriptForm::Place(QWidget* AControl, const AnsiString& Name, const AnsiString& ParentName, int Left, int Top) {
  // Takes ownership at once: a control refused below is deleted as the exception leaves, so
  // callers must not free it or use it afterwards.
  std::unique_ptr<QWidget> control(AControl);
  if (!Name.empty() && !IsValidIdent(Name))
    throw Exception(Format("%s: Component name \"%s\" is not a valid identifier", ClassName(), Name));
  // An empty name passes both checks, since Control finds nothing for it; a window can hold
  // several unnamed controls.
  if (Control(Name)) throw Exception(Format("%s: A component named %s already exists", ClassName(), Name));
  // Setting the parent moves the widget to (0, 0) and leaves it hidden, so move() and show() have
  // to follow.
  control->setParent(ParentFor(ParentName));
  control->move(ToLogical(Left), ToLogical(Top));
  control->setObjectName(AnsiToQString(Name));
  control->show();
  QWidget* placed = control.release();
  // Qt's right and bottom edges are inclusive: a control at 300 that is 80 wide ends at 379 and
  // needs a width of 380. Hidden children are left out of childrenRect, so show() must come first.
  // Controls inside a group do not enlarge the area.
  if (placed->parentWidget() == Client) Client->setMinimumSize(Client->childrenRect().bottomRight().x() + 1,
                                                                Client->childrenRect().bottomRight().y() + 1);
}

void TScriptForm::AddLabel(TContextInterface* Ci, bool WithSize) {
  // The short circuit matters: a plain label comes without a bold flag and point size, and popping
  // them would eat its coordinates.
  const bool bold = WithSize && PopBoolean(Ci);
  const int points = WithSize ? PopInt(Ci) : 0;
  const int top = PopInt(Ci), left = PopInt(Ci);
  auto* label = new QLabel(ScriptText(PopString(Ci)));
  if (WithSize) {
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
  }
  // Fits the label to its text, so it must follow the font change.
  label->adjustSize();
  // Popped in a statement of its own: as two arguments of one call, the pops for name and parent
  // could run in either order. The other Add methods keep to this too.
  const AnsiString parent = PopString(Ci);
  Place(label, PopString(Ci), parent, left, top);
}

void TScriptForm::AddEdit(TContextInterface* Ci, bool Password) {
  const int top = PopInt(Ci), left = PopInt(Ci);
  const QString text = ScriptText(PopString(Ci));
  const AnsiString parent = PopString(Ci);
  auto* edit = new QLineEdit;
  // The defaults are device pixels and are read now, so SetEditSize affects only fields added
  // after it.
  edit->resize(ToLogical(DefEditWidth), ToLogical(DefEditHeight));
  if (Password) edit->setEchoMode(QLineEdit::Password);
  Place(edit, PopString(Ci), parent, left, top);
  edit->setText(text);
}

void TScriptForm::AddButton(TContextInterface* Ci) {
  const int top = PopInt(Ci), left = PopInt(Ci);
  const std::int64_t result = PopLongint(Ci);
  auto* button = new TScriptButton(this, result);
  button->setText(ScriptText(PopString(Ci)));
  button->resize(ToLogical(DefButtonWidth), ToLogical(DefButtonHeight));
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
  // with another result; only those with the result 1 become default.
  button->setAutoDefault(false);
  if (result == kModalOk) button->setDefault(true);
  const AnsiString parent = PopString(Ci);
  Place(button, PopString(Ci), parent, left, top);
}

void TScriptForm::AddGroup(TContextInterface* Ci) {
  // The reverse of the script's order left, top, width, height. Declarators are initialised from
  // left to right, so the pops can share one statement.
  const int height = PopInt(Ci), width = PopInt(Ci), top = PopInt(Ci), left = PopInt(Ci);
  auto* group = new QGroupBox(ScriptText(PopString(Ci)));
  group->resize(ToLogical(width), ToLogical(height));
  const AnsiString parent = PopString(Ci);
  Place(group, PopString(Ci), parent, left, top);
}

void TScriptForm::AddCheck(TContextInterface* Ci, bool Radio) {
  const int top = PopInt(Ci), left = PopInt(Ci);
  const bool checked = PopLongint(Ci) != 0;
  const QString caption = ScriptText(PopString(Ci));
  // Qt makes radio buttons with the same parent exclude one another, so the parent name decides
  // which belong together. The cast gives both branches one type.
  QAbstractButton* check = Radio ? static_cast<QAbstractButton*>(new QRadioButton(caption)) : new QCheckBox(caption);
  check->setChecked(checked);
  check->resize(ToLogical(Radio ? DefRadioWidth : DefCheckWidth), ToLogical(Radio ? DefRadioHeight : DefCheckHeight));
  const AnsiString parent = PopString(Ci);
  Place(check, PopString(Ci), parent, left, top);
}

void TScriptForm::AddCombo(TContextInterface* Ci) {
  const int top = PopInt(Ci), left = PopInt(Ci);
  auto* combo = new QComboBox;
  combo->resize(ToLogical(DefComboWidth), ToLogical(DefComboHeight));
  const AnsiString parent = PopString(Ci);
  Place(combo, PopString(Ci), parent, left, top);
}

void TScriptForm::AddImage(TContextInterface* Ci) {
  const int height = PopInt(Ci), width = PopInt(Ci), top = PopInt(Ci), left = PopInt(Ci);
  const AnsiString parent = PopString(Ci);
  // The parent was pushed after the file name, whereas the other controls take their caption after
  // the parent; hence the different order of pops.
  const QString file = AnsiToQString(PopString(Ci));
  auto* image = new TScriptImage;
  image->resize(ToLogical(width), ToLogical(height));
  // A missing file leaves an empty image of the given size instead of raising. The picture is not
  // scaled to that size.
  if (QFileInfo::exists(file)) image->setPixmap(QPixmap(file));
  Place(image, PopString(Ci), parent, left, top);
}

void TScriptForm::AddIPAddressEdit(TContextInterface* Ci, bool IPv6) {
  // The window's own scale: its pixels per inch over 96.
  const double scale = logicalDpiY() / 96.0;
  // Top and left come off before width and height, the other way round than for groups and images.
  const int top = ScaleUp(PopInt(Ci), scale), left = ScaleUp(PopInt(Ci), scale);
  const int width = ScaleUp(PopInt(Ci), scale), height = ScaleUp(PopInt(Ci), scale);
  // The IPv6 field's text is taken and not used, as the IPv4 twin pops none.
  if (IPv6) PopString(Ci);
  const AnsiString parent = PopString(Ci);
  // As a child of the window itself, the field is positioned from the window's corner whatever
  // parent was named, and does not scroll with the client area.
  TIPEditPanel* field = IPv6 ? static_cast<TIPEditPanel*>(new TIP6Edit(this)) : new TIP4Edit(this);
  auto* holder = new TIPEditHolder(field);
  try {
    Place(holder, PopString(Ci), parent, 0, 0);
  } catch (...) {
    // Place has already deleted the holder, but the field belongs to the window and would stay
    // behind with no name to reach it by.
    delete field;
    throw;
  }
  holder->hide();
  field->SetScriptFlag();
  field->SetPosition(ToLogical(top), ToLogical(left));
  field->SetSize(ToLogical(height), ToLogical(width));
  field->show();
  field->raise();
}

void TScriptForm::AddString(TContextInterface* Ci) {
  const QString item = AnsiToQString(PopString(Ci));
  // The name is popped whether or not a combo box answers to it, so both arguments are gone in
  // either case; without one the item is dropped.
  if (auto* combo = dynamic_cast<QComboBox*>(Control(PopString(Ci)))) {
    // Qt would select a first item; the script's list keeps its selection.
    const int selected = combo->currentIndex();
    combo->addItem(item);
    // In an empty list the index is -1, addItem makes it 0, and this puts -1 back.
    combo->setCurrentIndex(selected);
  }
}

std::int64_t TScriptForm::GetIndexOf(TContextInterface* Ci) {
  const QString item = AnsiToQString(PopString(Ci));
  auto* combo = dynamic_cast<QComboBox*>(Control(PopString(Ci)));
  // Compares the whole text with case: "ab" does not find "AB". -1 means a missing item as well as
  // a name that is no combo box.
  return combo ? combo->findText(item, Qt::MatchFixedString | Qt::MatchCaseSensitive) : -1;
}

void TScriptForm::SetStrVal(TContextInterface* Ci) {
  const AnsiString value = PopString(Ci);
  const AnsiString name = PopString(Ci);
  const QString text = ScriptText(value);
  // Compared exactly and before the lookup: "Caption" means the window's title, while "caption" is
  // looked up as a control.
  if (name == "Caption") return setWindowTitle(text);
  QWidget* control = Control(name);
  // An image is a QLabel too, so it is caught before the label test, or the text would replace its
  // picture. An unknown name gives null, on which the casts all fail, and the call does nothing.
  if (dynamic_cast<TScriptImage*>(control)) return;
  if (auto* edit = dynamic_cast<QLineEdit*>(control)) return edit->setText(text);
  if (auto* label = dynamic_cast<QLabel*>(control)) {
    label->setText(text);
    return label->adjustSize();
  }
  if (auto* button = dynamic_cast<TScriptButton*>(control)) return button->setText(text);
  // A text that is not in the list gives -1, which clears the selection.
  if (auto* combo = dynamic_cast<QComboBox*>(control))
    return combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
  if (auto* holder = dynamic_cast<TIPEditHolder*>(control))
    if (auto* ip6 = dynamic_cast<TIP6Edit*>(holder->Field)) ip6->SetStrVal(text.toStdU16String());
}

AnsiString TScriptForm::GetStrVal(const AnsiString& Name) const {
  // LastButton is a QPointer and turns null when the button is destroyed; the answer is then
  // empty, as it is before the first click.
  if (Name == "LastButton") return LastButton ? QStringToAnsi(LastButton->objectName()) : AnsiString();
  QWidget* control = Control(Name);
  if (dynamic_cast<TScriptImage*>(control)) return {};
  if (auto* edit = dynamic_cast<QLineEdit*>(control)) return QStringToAnsi(edit->text());
  if (auto* label = dynamic_cast<QLabel*>(control)) return QStringToAnsi(label->text());
  if (auto* button = dynamic_cast<TScriptButton*>(control)) return QStringToAnsi(button->text());
  if (auto* combo = dynamic_cast<QComboBox*>(control)) return QStringToAnsi(combo->currentText());
  if (auto* holder = dynamic_cast<TIPEditHolder*>(control))
    if (auto* ip6 = dynamic_cast<TIP6Edit*>(holder->Field)) return WideToAnsi(ip6->GetStrVal());
  return {};
}

void TScriptForm::SetIntVal(TContextInterface* Ci) {
  const std::int64_t value = PopLongint(Ci);
  QWidget* control = Control(PopString(Ci));
  const QString text = QString::number(value);
  if (dynamic_cast<TScriptImage*>(control)) return;
  if (auto* edit = dynamic_cast<QLineEdit*>(control)) return edit->setText(text);
  if (auto* label = dynamic_cast<QLabel*>(control)) {
    label->setText(text);
    return label->adjustSize();
  }
  // Script buttons are not checkable and fall through, so a number leaves them unchanged.
  if (auto* check = dynamic_cast<QAbstractButton*>(control); check && check->isCheckable())
    return check->setChecked(value != 0);
  if (auto* combo = dynamic_cast<QComboBox*>(control)) return combo->setCurrentIndex(static_cast<int>(value));
  if (auto* holder = dynamic_cast<TIPEditHolder*>(control))
    if (auto* ip4 = dynamic_cast<TIP4Edit*>(holder->Field)) ip4->SetIPValue(static_cast<std::uint32_t>(value));
}

std::int64_t TScriptForm::GetIntVal(const AnsiString& Name) const {
  if (Name == "LastButton") return LastButton ? LastButton->FModalResult : 0;
  QWidget* control = Control(Name);
  if (dynamic_cast<TScriptImage*>(control)) return -1;
  if (auto* edit = dynamic_cast<QLineEdit*>(control)) return StrToInt64(QStringToAnsi(edit->text()));
  if (auto* label = dynamic_cast<QLabel*>(control)) return StrToInt64(QStringToAnsi(label->text()));
  if (auto* button = dynamic_cast<TScriptButton*>(control)) return button->FModalResult;
  if (auto* check = dynamic_cast<QAbstractButton*>(control); check && check->isCheckable())
    return check->isChecked() ? 1 : 0;
  if (auto* combo = dynamic_cast<QComboBox*>(control)) return combo->currentIndex();
  // The address is read as signed 32 bits: 0xC0A80101 comes out as -1062731519, which the unsigned
  // cast in SetIntVal turns back into the same bits.
  if (auto* holder = dynamic_cast<TIPEditHolder*>(control))
    if (auto* ip4 = dynamic_cast<TIP4Edit*>(holder->Field)) return static_cast<std::int32_t>(ip4->GetIPValue());
  // Groups, IPv6 fields and unknown names end here; a combo box without a selection answers -1 as
  // well.
  return -1;
}

void TScriptForm::SetControlFlag(TContextInterface* Ci, bool Visible) {
  const bool on = PopLongint(Ci) != 0;
  QWidget* control = Control(PopString(Ci));
  if (!control) return;
  auto* holder = dynamic_cast<TIPEditHolder*>(control);
  // The holder has to stay hidden, so the flag goes to the field it stands for.
  QWidget* target = holder ? holder->Field : control;
  if (Visible)
    target->setVisible(on);
  else
    target->setEnabled(on);
}

void TScriptForm::SetBorderStyle(const AnsiString& Style) {
  // Other styles change nothing. A fixed size makes minimum and maximum equal, which is how
  // SetSize recognises such a window. Qt hides a visible window when its flags change.
  const QString style = AnsiToQString(Style).toUpper();
  if (style == QLatin1String("SINGLE")) {
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    setFixedSize(size());
  } else if (style == QLatin1String("DIALOG")) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
  }
}

void TScriptForm::GetSize(TContextInterface* Ci) const {
  const QSize outer = size() + FrameExtra();
  PushLongint(Ci, ToDevice(outer.height()));
  PushLongint(Ci, ToDevice(outer.width()));
}

void TScriptForm::SetSize(TContextInterface* Ci) {
  const int height = ToLogical(PopLongint(Ci));
  const int width = ToLogical(PopLongint(Ci));
  const QSize inner = QSize(width, height) - FrameExtra();
  // resize() is held between minimum and maximum, so a fixed window needs both changed first. With
  // a frame of 16 by 39, an outer size of 640 by 480 leaves 624 by 441.
  if (minimumSize() == maximumSize()) setFixedSize(inner);
  resize(inner);
}

void TScriptForm::GetPosition(TContextInterface* Ci) const {
  PushLongint(Ci, ToDevice(frameGeometry().top()));
  PushLongint(Ci, ToDevice(frameGeometry().left()));
}

void TScriptForm::SetPosition(TContextInterface* Ci) {
  const int top = ToLogical(PopLongint(Ci));
  // For a window, move() places the corner of the frame, the same point that GetPosition reports.
  move(ToLogical(PopLongint(Ci)), top);
}

const std::vector<TFormScriptClass::TMethod>& TFormScriptClass::Methods() const {
  using TObj = TScriptForm;
  using TCi = TContextInterface;
  // Built on the first call and shared by all forms, which works because the lambdas capture
  // nothing and are given the object. The flag passed for "Enable" and "Visible" picks the
  // property, not its value.
  static const std::vector<TMethod> methods = {
      {"Execute", [](TObj& self, TCi* ci) { self.Execute(ci); }},
      {"Show", [](TObj& self, TCi*) { self.show(); }},
      {"Hide", [](TObj& self, TCi*) { self.hide(); }},
      {"AddLabel", [](TObj& self, TCi* ci) { self.AddLabel(ci, false); }},
      {"AddEdit", [](TObj& self, TCi* ci) { self.AddEdit(ci, false); }},
      {"AddButton", [](TObj& self, TCi* ci) { self.AddButton(ci); }},
      {"WaitButton", [](TObj& self, TCi* ci) { self.WaitButton(ci); }},
      {"GetStrVal", [](TObj& self, TCi* ci) { PushString(ci, self.GetStrVal(PopString(ci))); }},
      {"SetStrVal", [](TObj& self, TCi* ci) { self.SetStrVal(ci); }},
      {"GetIntVal", [](TObj& self, TCi* ci) { PushLongint(ci, self.GetIntVal(PopString(ci))); }},
      {"SetIntVal", [](TObj& self, TCi* ci) { self.SetIntVal(ci); }},
      {"AddGroup", [](TObj& self, TCi* ci) { self.AddGroup(ci); }},
      {"AddCheck", [](TObj& self, TCi* ci) { self.AddCheck(ci, false); }},
      {"AddRadio", [](TObj& self, TCi* ci) { self.AddCheck(ci, true); }},
      {"Enable", [](TObj& self, TCi* ci) { self.SetControlFlag(ci, false); }},
      {"SetEditSize", [](TObj& self, TCi* ci) { PopSize(ci, self.DefEditWidth, self.DefEditHeight); }},
      {"SetButtonSize", [](TObj& self, TCi* ci) { PopSize(ci, self.DefButtonWidth, self.DefButtonHeight); }},
      {"SetCheckSize", [](TObj& self, TCi* ci) { PopSize(ci, self.DefCheckWidth, self.DefCheckHeight); }},
      {"SetRadioSize", [](TObj& self, TCi* ci) { PopSize(ci, self.DefRadioWidth, self.DefRadioHeight); }},
      {"AddCombo", [](TObj& self, TCi* ci) { self.AddCombo(ci); }},
      {"SetComboSize", [](TObj& self, TCi* ci) { PopSize(ci, self.DefComboWidth, self.DefComboHeight); }},
      {"AddString", [](TObj& self, TCi* ci) { self.AddString(ci); }},
      {"SetOnFormEvent", [](TObj& self, TCi* ci) { self.OnFormEventId = PopInt(ci); }},
      {"SetBorderStyle", [](TObj& self, TCi* ci) { self.SetBorderStyle(PopString(ci)); }},
      {"GetSize", [](TObj& self, TCi* ci) { self.GetSize(ci); }},
      {"SetSize", [](TObj& self, TCi* ci) { self.SetSize(ci); }},
      {"GetPosition", [](TObj& self, TCi* ci) { self.GetPosition(ci); }},
      {"SetPosition", [](TObj& self, TCi* ci) { self.SetPosition(ci); }},
      {"Visible", [](TObj& self, TCi* ci) { self.SetControlFlag(ci, true); }},
      {"AddLabelWithSize", [](TObj& self, TCi* ci) { self.AddLabel(ci, true); }},
      {"AddIP4AddressEdit", [](TObj& self, TCi* ci) { self.AddIPAddressEdit(ci, false); }},
      {"AddPasswordEdit", [](TObj& self, TCi* ci) { self.AddEdit(ci, true); }},
      {"AddImage", [](TObj& self, TCi* ci) { self.AddImage(ci); }},
      {"GetIndexof", [](TObj& self, TCi* ci) { PushLongint(ci, self.GetIndexOf(ci)); }},
      {"AddIP6AddressEdit", [](TObj& self, TCi* ci) { self.AddIPAddressEdit(ci, true); }},
  };
  return methods;
}

}  // namespace vt
