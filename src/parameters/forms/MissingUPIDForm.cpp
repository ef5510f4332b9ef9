// The "Missing UPID" window; see MissingUPIDForm.h.
#include "parameters/forms/MissingUPIDForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

#include "ui/forms/ResultButton.h"

namespace vt {

TMissing_UPID::TMissing_UPID(QWidget* Parent)
    : QDialog(Parent), Lbl_MissingUPID_Message(new QLabel(this)), CB_all(new QCheckBox(this)) {
  setObjectName(QStringLiteral("Missing_UPID"));
  setWindowTitle(QStringLiteral("Missing UPID"));
  Lbl_MissingUPID_Message->setObjectName(QStringLiteral("Lbl_MissingUPID_Message"));
  Lbl_MissingUPID_Message->setMinimumWidth(300);
  CB_all->setObjectName(QStringLiteral("CB_all"));
  CB_all->setText(QStringLiteral("Ignore all missing UPIDs"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ignore = ResultButton(this, "Bt_MissingUPID_Ignore", "Ignore", mrIgnore);
  ignore->setDefault(true);
  buttons->addWidget(ignore);
  buttons->addWidget(ResultButton(this, "BT_MissingUPID_Abort", "Abort", mrAbort));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Lbl_MissingUPID_Message);
  layout->addSpacing(8);
  layout->addWidget(CB_all);
  layout->addSpacing(8);
  layout->addLayout(buttons);
}

bool TMissing_UPID::IgnoreAll() const { return CB_all->isChecked(); }

void TMissing_UPID::ClearIgnoreAll() { CB_all->setChecked(false); }

TModalResult TMissing_UPID::Show(const AnsiString& Message) {
  TUPIDMessage = Message;
  return static_cast<TModalResult>(exec());
}

void TMissing_UPID::showEvent(QShowEvent* Event) {
  Lbl_MissingUPID_Message->setText(
      QString::fromLatin1(TUPIDMessage.data(), static_cast<qsizetype>(TUPIDMessage.size())));
  QDialog::showEvent(Event);
}

namespace {

TMissing_UPID* GWindow = nullptr;  // once made

// Stands in for the window until a UPID is first missing: a start need not build it.
class TWindowOnFirstUse final : public TMissingUPIDPrompt {
 public:
  // Nothing can be ticked in a window not made yet.
  bool IgnoreAll() const override { return false; }
  void ClearIgnoreAll() override {}
  TModalResult Show(const AnsiString& Message) override { return MissingUPIDWindow()->Show(Message); }
};
TWindowOnFirstUse GStandIn;

}  // namespace

// Without a parent, so that Qt centres it on the screen; it goes with its owner.
void InstallMissingUPIDWindow(QObject* Owner) {
  SetMissingUPIDPrompt(&GStandIn);
  QObject::connect(Owner, &QObject::destroyed, [] {
    SetMissingUPIDPrompt(nullptr);
    delete std::exchange(GWindow, nullptr);
  });
}

TMissing_UPID* MissingUPIDWindow() {
  if (!GWindow && &MissingUPIDPrompt() == &GStandIn) {
    GWindow = new TMissing_UPID;
    SetMissingUPIDPrompt(GWindow);
  }
  return GWindow;
}

}  // namespace vt
