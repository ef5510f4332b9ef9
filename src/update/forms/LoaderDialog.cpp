// The loader's progress dialog; see LoaderDialog.h.
#include "update/forms/LoaderDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/TextConversion.h"

namespace vt {

namespace {

// Puts a progress dialog behind the interface the loader service drives. The service's calls go
// straight into the widgets, and the only thing that flows back is the button click, passed on
// through OnButtonClick. InstallLoaderDialog registers the factory and has to run before the
// service asks for a dialog.
constexpr int DialogWidth = 420;
constexpr int LogHeight = 160;

}  // namespace

TLoaderDialog::TLoaderDialog() {
  setObjectName("LoaderDialog");
  setWindowTitle("Dialog");
  // A single border and no border icons: the button is the way out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  // Creates a caption and adds it to the layout at once, so the order of calls here is the order
  // from top to bottom.
  const auto label = [&](const char* Name, const char* Text) {
    auto* l = new QLabel(Text, this);
    l->setObjectName(Name);
    layout->addWidget(l);
    return l;
  };
  LaAction = label("LaAction", "Action:");
  EdAction = new QLineEdit("Loading ...", this);
  EdAction->setObjectName("EdAction");
  EdAction->setReadOnly(true);
  // Keeps the read-only line out of the tab order and without a cursor, since it only displays
  // text.
  EdAction->setFocusPolicy(Qt::NoFocus);
  EdAction->setStyleSheet("background-color: palette(button);");
  layout->addWidget(EdAction);
  LaProgress = label("LaProgress", "Progress:");
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  layout->addWidget(ProgressBar);
  LaDisplay = label("LaDisplay", "Log Window:");
  ListBox = new QListWidget(this);
  ListBox->setObjectName("ListBox");
  ListBox->setFrameShape(QFrame::NoFrame);
  ListBox->setMinimumHeight(LogHeight);
  layout->addWidget(ListBox);
  Button = new QPushButton("OK", this);
  Button->setObjectName("Button");
  Button->setDefault(true);
  layout->addWidget(Button, 0, Qt::AlignHCenter);
  connect(Button, &QPushButton::clicked, this, [this] { ButtonClick(); });
  setFixedWidth(DialogWidth);
}

void TLoaderDialog::SetCaption(const AnsiString& Text) { setWindowTitle(AnsiToQString(Text)); }
void TLoaderDialog::SetActionText(const AnsiString& Text) { EdAction->setText(AnsiToQString(Text)); }
AnsiString TLoaderDialog::ActionText() const { return QStringToAnsi(EdAction->text()); }
// QProgressBar ignores a value outside its range of 0 to 100: after 40, a call with 120 leaves 40
// standing.
void TLoaderDialog::SetProgress(std::int32_t Value) { ProgressBar->setValue(Value); }
std::int32_t TLoaderDialog::Progress() const { return ProgressBar->value(); }
void TLoaderDialog::ClearLogText() { ListBox->clear(); }
void TLoaderDialog::SetButtonText(const AnsiString& Text) { Button->setText(AnsiToQString(Text)); }
AnsiString TLoaderDialog::ButtonText() const { return QStringToAnsi(Button->text()); }

void TLoaderDialog::AddLogText(const AnsiString& Text) {
  ListBox->addItem(AnsiToQString(Text));
  // The new line has the index count - 1; with three lines in the list that is item 2.
  ListBox->scrollToItem(ListBox->item(ListBox->count() - 1), QAbstractItemView::PositionAtTop);
}

// Returns at once, as the dialog is modeless. Raising matters when it is already visible but
// covered, where show alone changes nothing.
void TLoaderDialog::ShowDialog() {
  show();
  raise();
}

// The button does not close the dialog; what a click means is up to the handler, and without one
// it does nothing.
void TLoaderDialog::ButtonClick() {
  if (OnButtonClick) OnButtonClick();
}

// Each call of the factory makes a new dialog and hands its ownership to the caller.
void InstallLoaderDialog() {
  SetLoaderDialogFactory([] { return std::make_unique<TLoaderDialog>(); });
}

}  // namespace vt
