// The "Connection Lost" dialog offscreen, installed as the handler the services call:
// its message, and the result of each button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "RuntimeTestUtil.h"
#include "Screenshots.h"
#include "devices/ConnectionLostDialog.h"
#include "devices/forms/ConnectionLostForm.h"

using namespace vt;

namespace {

// The timer is set before ShowConnectionLostDialog because that call blocks until the dialog
// closes. It fires inside the dialog's own event loop, copies title and message into local strings
// and clicks the button of the current case. The strings are compared after the call has returned.
TEST(ConnectionLostForm, ShowsTheMessageAndAnswersByButton) {
  TestApp();
  InstallConnectionLostDialog();
  const struct {
    const char* button;
    TModalResult result;
  } cases[] = {{"GoOfflineBtn", mrCancel}, {"RetryBtn", mrRetry}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    QString caption, shown;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->objectName(), "ConnectionLostDlg");
      caption = dialog->windowTitle();
      shown = dialog->findChild<QLabel*>("MsgLabel")->text();
      KeepScreenshot(dialog, "ConnectionLostDlg");
      // Last step, since the click ends the dialog.
      dialog->findChild<QPushButton*>(c.button)->click();
    });
    EXPECT_EQ(ShowConnectionLostDialog(u"/dev/pts/7: Device has changed! Please reconnect the original device."),
              c.result);
    EXPECT_EQ(caption, "Connection Lost");
    EXPECT_EQ(shown, "/dev/pts/7: Device has changed! Please reconnect the original device.");
  }
  // Takes the handler out again, as it would otherwise stay installed for later tests.
  SetConnectionLostHandler(nullptr);
}

}  // namespace
