#pragma once
// The demonstration text that "载入--演示文本" puts into the send-text box: a title, then one
// section per ability of the chip's text analysis or family of its inline markup, then a news
// report cut into twelve numbered segments (the chip's function of playing a message whose
// segments arrived out of order). Lines are joined by CR LF, with no line break at the end.

#include <QString>
#include <QStringList>

namespace demo {

// The whole text, as the send-text box holds it.
QString demoText();

// Its lines, in order (demoText() is these joined by CR LF).
QStringList demoTextLines();

// The web host named in the section on numbers and symbols; the internal test's mixed frame
// carries it too. 14 ASCII characters, under a domain reserved for examples.
QString demoWebHost();

// The web address after "网址："; 24 ASCII characters, under the same reserved domain.
QString demoWebAddress();

// The continuous news text whose slices make the twelve segments.
QString demoNewsText();

} // namespace demo
