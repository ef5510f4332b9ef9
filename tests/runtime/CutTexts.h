// The texts of a shown window that do not fit where they are drawn: labels, buttons, line
// edits, group box titles, the window's title, header sections and the items of lists and
// trees, each measured with its font against the room its widget or item gives it.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace vt {

// One line for each cut text: "<object name>: '<text>' needs <n> px, has <m> px" (an
// elided item shows as its full text). Hidden widgets and empty texts are left out.
std::vector<std::string> CutTexts(QWidget* Window);

// The lines of CutTexts as one text, for a test's message.
std::string CutTextsReport(QWidget* Window);

}  // namespace vt
