// TScrLogForm, the "Script window" a script logs into: a plain and a rich log (one shown,
// each keeping its own lines), a status bar and a progress panel. Colours are the
// scripts' 32-bit values, 0x00BBGGRR, or a system colour (high byte 0xFF) that stands
// for a colour of the palette. The window belongs to the script object that uses it
// until that lets it go; a window nobody owns frees itself when closed. GUI thread only.
#pragma once

#include <QTextCharFormat>
#include <QWidget>

#include <cstdint>

#include "platform/TextConversion.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QTextEdit;

namespace vt {

class TLogMemoScriptObject;

// The window text colour of the system, which a fresh plain log writes in.
inline constexpr std::int32_t kWindowTextColor = static_cast<std::int32_t>(0xFF000008);

// The colour a script's value stands for.
QColor ScriptColor(std::int32_t Value);
// "BIUS" letters anywhere in Text (any case) as a format's styles, and back in that order.
void SetFontStyleText(QTextCharFormat& Format, const AnsiString& Text);
AnsiString FontStyleText(const QTextCharFormat& Format);

class TScrLogForm : public QWidget {
 public:
  TScrLogForm();

  // The visible log's lines.
  void Log(const AnsiString& Text);
  void AddToLine(const AnsiString& Text);
  void ClearLog();
  void SetUseRichEdit(bool Rich);
  bool UsesRichEdit() const;

  // The font of the visible log: the whole plain log, or the rich log's text added from
  // now on.
  const QTextCharFormat& Attributes() const;
  std::int32_t FontColor() const;
  void SetAttributes(const QTextCharFormat& Format, std::int32_t Color);

  TLogMemoScriptObject* FOwner = nullptr;
  bool AbortScriptOnWindowClose = false;

  QStatusBar* StatusBar;
  QLabel* StatusPanel;
  QWidget* ProgressPanel;
  QLabel* ActionLabel;
  QProgressBar* ProgressBar;
  QPlainTextEdit* Memo;
  QTextEdit* RichMemo;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  // Per log: its attributes and its colour as the script gave it.
  struct TLogFont {
    QTextCharFormat Format;
    std::int32_t Color = kWindowTextColor;
  };
  TLogFont& Font() { return UsesRichEdit() ? FRichFont : FPlainFont; }
  const TLogFont& Font() const { return UsesRichEdit() ? FRichFont : FPlainFont; }

  TLogFont FPlainFont;
  TLogFont FRichFont;
};

}  // namespace vt
