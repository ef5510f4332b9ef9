// The script log window; see ScriptLogWindow.h.
#include "scripting/forms/ScriptLogWindow.h"
#include "platform/TextConversion.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "scripting/ScriptingLimits.h"
#include "scripting/forms/LogMemoScript.h"
#include "ui/ScaleResult.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Shows what a script logs, with an optional progress panel and status bar. The window holds a
// plain and a rich memo, of which one is shown at a time; that choice decides where text is added
// or cleared, and whether new attributes recolour the whole log or only later text. Closing the
// window deletes it, aborts the script or is refused, depending on its owner and the abort
// setting.
constexpr std::uint32_t kSystemColorFlag = 0xFF000000;


// The system colours scripts name by their index, as the palette's roles.
QPalette::ColorRole SystemColorRole(std::uint32_t Index) {
  switch (Index) {
    case 5:  // window
      return QPalette::Base;
    case 13:  // highlight
      return QPalette::Highlight;
    case 14:  // highlighted text
      return QPalette::HighlightedText;
    case 15:  // button face
      return QPalette::Button;
    case 18:  // button text
      return QPalette::ButtonText;
    default:  // window text and the rest
      return QPalette::Text;
  }
}

QLabel* PlacedLabel(QWidget* Parent, const QString& Text, int Left, int Top) {
  auto* label = new QLabel(Text, Parent);
  label->move(Left, Top);
  return label;
}

}  // namespace

QColor ScriptColor(std::int32_t Value) {
  // Unsigned, so that masks and shifts work on negative values: -16777211 is 0xFF000005, system
  // colour 5. Otherwise the lowest byte is red, so 255 is pure red and 0xFF0000 pure blue.
  const auto value = static_cast<std::uint32_t>(Value);
  if ((value & kSystemColorFlag) == kSystemColorFlag) return QPalette().color(SystemColorRole(value & 0xFF));
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

void SetFontStyleText(QTextCharFormat& Format, const AnsiString& Text) {
  const QString style = AnsiToQString(Text).toUpper();
  // Letters count in any order and case, and a missing one switches its style off: "bi" gives bold
  // italic without underline or strikeout.
  Format.setFontWeight(style.contains(QLatin1Char('B')) ? QFont::Bold : QFont::Normal);
  Format.setFontItalic(style.contains(QLatin1Char('I')));
  Format.setFontUnderline(style.contains(QLatin1Char('U')));
  Format.setFontStrikeOut(style.contains(QLatin1Char('S')));
}

AnsiString FontStyleText(const QTextCharFormat& Format) {
  AnsiString style;
  // Letters come out in a fixed order, so a style set as "sb" reads back as "BS". Weights above
  // bold count as bold.
  if (Format.fontWeight() >= QFont::Bold) style += 'B';
  if (Format.fontItalic()) style += 'I';
  if (Format.fontUnderline()) style += 'U';
  if (Format.fontStrikeOut()) style += 'S';
  return style;
}

// ActionLabel and ProgressBar are created as children of ProgressPanel. Members are initialised in
// the order the class declares them, so the panel must be declared before both.
TScrLogForm::TScrLogForm()
    : QWidget(nullptr, Qt::Window),
      StatusBar(Named(new QStatusBar, "StatusBar")),
      StatusPanel(Named(new QLabel, "StatusPanel")),
      ProgressPanel(Named(new QWidget, "ProgressPanel")),
      ActionLabel(Named(PlacedLabel(ProgressPanel, QStringLiteral("..."), 64, 8), "ActionLabel")),
      ProgressBar(Named(new QProgressBar(ProgressPanel), "ProgressBar")),
      Memo(Named(new QPlainTextEdit, "Memo")),
      RichMemo(Named(new QTextEdit, "RichMemo")) {
  setObjectName(QStringLiteral("ScrLogForm"));
  setWindowTitle(QStringLiteral("Script window"));
  const double scale = logicalDpiY() / 96.0;
  resize(ScaleUp(kLogWindowWidth, scale), ScaleUp(kLogWindowHeight, scale));

  ProgressPanel->setFixedHeight(kLogProgressPanelHeight);
  PlacedLabel(ProgressPanel, QStringLiteral("Action:"), 8, 8);
  PlacedLabel(ProgressPanel, QStringLiteral("Progress:"), 8, 29);
  ProgressBar->setGeometry(64, 28, 183, 16);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(100);
  ProgressPanel->hide();

  Memo->setReadOnly(true);
  RichMemo->setReadOnly(true);
  RichMemo->setFrameShape(QFrame::NoFrame);
  RichMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichMemo->hide();
  // Each memo's attributes start from its own font, so reading them before they are set gives the
  // font in use.
  FPlainFont.Format.setFont(Memo->font());
  FRichFont.Format.setFont(RichMemo->font());

  StatusPanel->setFixedWidth(kLogStatusPanelWidth);
  StatusBar->addWidget(StatusPanel);
  StatusBar->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ProgressPanel);
  // Hidden widgets take no room in the layout, so the two memos share one place.
  layout->addWidget(Memo, 1);
  layout->addWidget(RichMemo, 1);
  layout->addWidget(StatusBar);
}

// isHidden() tells whether the memo itself was hidden. isVisible() would also be false while the
// whole window is not shown, and text would go to the wrong memo.
bool TScrLogForm::UsesRichEdit() const { return !RichMemo->isHidden(); }

// Only swaps the memos: text already logged stays in the one it was written to.
void TScrLogForm::SetUseRichEdit(bool Rich) {
  RichMemo->setVisible(Rich);
  Memo->setVisible(!Rich);
}

void TScrLogForm::Log(const AnsiString& Text) {
  if (!UsesRichEdit()) {
    Memo->appendPlainText(AnsiToQString(Text));
    // Paints at once instead of waiting for the event loop, which a busy script may hold up.
    return Memo->viewport()->repaint();
  }
  QTextCursor cursor(RichMemo->document());
  cursor.movePosition(QTextCursor::End);
  // An empty document already has its first block; another would leave a blank line on top.
  if (!RichMemo->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(AnsiToQString(Text), FRichFont.Format);
  RichMemo->setTextCursor(cursor);
  RichMemo->viewport()->repaint();
}

// The text goes behind the last line in the attributes for added text; the line's
// earlier parts keep theirs. On an empty log it is the first line.
void TScrLogForm::AddToLine(const AnsiString& Text) {
  if (!UsesRichEdit()) {
    QTextCursor cursor(Memo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(AnsiToQString(Text));
    return Memo->setTextCursor(cursor);
  }
  QTextCursor cursor(RichMemo->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(AnsiToQString(Text), FRichFont.Format);
  RichMemo->setTextCursor(cursor);
}

void TScrLogForm::ClearLog() {
  if (UsesRichEdit())
    RichMemo->clear();
  else
    Memo->clear();
}

const QTextCharFormat& TScrLogForm::Attributes() const { return Font().Format; }

std::int32_t TScrLogForm::FontColor() const { return Font().Color; }

void TScrLogForm::SetAttributes(const QTextCharFormat& Format, std::int32_t Color) {
  TLogFont& font = Font();
  font.Format = Format;
  font.Color = Color;
  // Set after the copy, so the script's colour wins over a foreground that Format brings along.
  // The number is kept as well, since a system colour could not be told from its resolved value.
  font.Format.setForeground(ScriptColor(Color));
  if (UsesRichEdit()) return;
  // The plain log has one font for all its text.
  Memo->setFont(font.Format.font());
  QPalette palette = Memo->palette();
  palette.setColor(QPalette::Text, ScriptColor(Color));
  Memo->setPalette(palette);
}

void TScrLogForm::closeEvent(QCloseEvent* Event) {
  if (!FOwner) {
    // Nobody's: the window goes for good.
    setAttribute(Qt::WA_DeleteOnClose);
    return Event->accept();
  }
  // The window of a script whose run has ended (the object kept beyond it) aborts
  // nothing: it only hides.
  if (AbortScriptOnWindowClose) {
    // Runs "abort" in the owner's script context before the window is allowed to close.
    FOwner->FContext.With([](TContextInterface* Ci) { ExecuteName(Ci, "abort"); });
    return Event->accept();
  }
  Event->ignore();
  ShowMessage(u"A script is still running, please wait!");
}

}  // namespace vt
