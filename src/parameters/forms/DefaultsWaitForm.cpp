// The defaults wait window; see DefaultsWaitForm.h.
#include "parameters/forms/DefaultsWaitForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

#include "devices/Device.h"
#include "parameters/ParameterLimits.h"
#include "parameters/forms/TranslatedText.h"
#include "parameters/service/ParameterService.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Holds the user in a modal window with a flashing lamp until the default procedure has ended or
// the wait has run out. Device and FTimeout must be set before the window is shown; showing it
// starts the clock, and each tick runs BlockTimerTimer, which either swaps the lamp picture or
// ends the wait. FCloseFlag ties the handlers together: it is false from the show until the last
// tick, and closeEvent and reject refuse while it is false.
class TTimerBlockClock final : public TBlockClock {
 public:
  explicit TTimerBlockClock(QObject* Owner) : FTimer(Named(new QTimer(Owner), "BlockTimer")) {
    FTimer->setInterval(DefaultsWaitTick);
    QObject::connect(FTimer, &QTimer::timeout, [this] {
      // OnTick is empty until the window sets it and again once the window's destructor has
      // cleared it; calling an empty std::function would throw.
      if (OnTick) OnTick();
    });
  }
  void Start() override { FTimer->start(); }
  void Stop() override { FTimer->stop(); }
  bool Running() const override { return FTimer->isActive(); }

 private:
  // Owned by the QObject given to the constructor, not by this clock.
  QTimer* FTimer;
};

// A signal lamp, lit (picture 0) or dark (picture 1), on a transparent ground.
QImage SignalPicture(bool Lit) {
  QImage image(DefaultsSignalWidth, DefaultsSignalHeight, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so the ground must be filled before painting.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(image.width() / 2.0, image.height() / 2.0);
  // For a picture 100 high the radius is 40, which leaves 10 above and below for the outline.
  const double radius = image.height() * 0.4;
  // The bright centre sits a third of the radius up and to the left, which makes the disc look
  // round.
  QRadialGradient glow(centre - QPointF(radius / 3, radius / 3), radius * 1.3);
  glow.setColorAt(0, Lit ? QColor(255, 236, 140) : QColor(150, 150, 150));
  glow.setColorAt(1, Lit ? QColor(230, 140, 0) : QColor(80, 80, 80));
  painter.setPen(QPen(QColor(60, 60, 60), 3));
  painter.setBrush(glow);
  painter.drawEllipse(centre, radius, radius);
  return image;
}

}  // namespace

TParDefBlockerForm::TParDefBlockerForm(std::unique_ptr<TBlockClock> Clock, QWidget* Parent)
    : QDialog(Parent),
      BlockTimer(Clock ? std::move(Clock) : std::make_unique<TTimerBlockClock>(this)),
      InfoLbl(Named(new QLabel("Wait until the parameters are defaulted", this), "InfoLbl")),
      Signal(Named(new QLabel(this), "Signal")) {
  setObjectName("ParDefBlockerForm");
  setWindowTitle("Default parameters");
  // No title-bar close button: the window closes itself.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  SignalList.SetImage(0, SignalPicture(true));
  SignalList.SetImage(1, SignalPicture(false));
  Signal->setAttribute(Qt::WA_TranslucentBackground);
  // Half the picture's size; ShowSignal scales the picture down to fit.
  Signal->setFixedSize(DefaultsSignalWidth / 2, DefaultsSignalHeight / 2);
  Signal->setScaledContents(false);
  InfoLbl->setWordWrap(true);
  InfoLbl->setMinimumWidth(220);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Signal);
  layout->addWidget(InfoLbl, 1);
  BlockTimer->OnTick = [this] { BlockTimerTimer(); };
  // A clock handed in may already be running, and a hidden window must not count.
  BlockTimer->Stop();
}

// The callback holds this, so it is dropped before the members go.
TParDefBlockerForm::~TParDefBlockerForm() { BlockTimer->OnTick = nullptr; }

void TParDefBlockerForm::showEvent(QShowEvent* Event) {
  BlockTimer->Start();
  // Setting the flag after the start is fine with the timer: its ticks come from the event loop,
  // which cannot run in between.
  FCloseFlag = false;
  ShowSignal(0);
  FCounter = 0;
  InfoLbl->setText(TranslatedText(u"BlockDefaultParameter", InfoLbl->text()));
  QDialog::showEvent(Event);
}

void TParDefBlockerForm::BlockTimerTimer() {
  ++FCounter;
  // Looked up afresh at each tick, because the device may be freed during the wait; without a
  // device or service the wait ends.
  auto* service = Device ? Device->Sibling<TParameterService>("ParameterService") : nullptr;
  // With FTimeout 3, ticks 1 to 3 can go on waiting and tick 4 closes; with 0 the first tick
  // closes.
  if (service && service->FDefaultFlag && FCounter <= FTimeout) {
    ShowSignal(FCounter % 2);
    return;
  }
  // Must come before close(), whose closeEvent would otherwise ignore the request and leave the
  // window open.
  FCloseFlag = true;
  close();
  BlockTimer->Stop();
}

void TParDefBlockerForm::closeEvent(QCloseEvent* Event) {
  if (!FCloseFlag) {
    Event->ignore();
    return;
  }
  QDialog::closeEvent(Event);
}

void TParDefBlockerForm::hideEvent(QHideEvent* Event) {
  BlockTimer->Stop();
  QDialog::hideEvent(Event);
}

void TParDefBlockerForm::reject() {
  // QDialog's own closeEvent also ends up here, so the flag has to be set for a permitted close to
  // hide the window and end exec().
  if (FCloseFlag) QDialog::reject();
}

void TParDefBlockerForm::ShowSignal(int Picture) {
  Signal->setPixmap(QPixmap::fromImage(SignalList.Image(Picture))
                        .scaled(Signal->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  // Paints at once instead of waiting for the next paint event.
  Signal->repaint();
}

}  // namespace vt
