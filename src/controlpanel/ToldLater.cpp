// See ToldLater.h.
#include "controlpanel/ToldLater.h"

#include <QCoreApplication>

#include <utility>

namespace vt {

// Queues the box on the application object, so it opens from the event loop after the caller has
// returned; without an application it opens at once.
void ShowAfterTheStep(std::u16string Text, TMsgDlgType Type) {
  const auto show = [Text = std::move(Text), Type] { MessageDlg(Text, Type, MsgDlgButton(mbOK)); };
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
  else
    show();
}

}  // namespace vt
