#pragma once
// A frame's text as the timeline shows and writes it: the user's own text (or a test frame's
// raw bytes) may hold control characters, which a table cell, a plot label or an SVG file
// cannot show (XML 1.0 forbids most of them outright). Each becomes a visible stand-in: C0
// controls their Control Pictures ("␁", "␌", "␉"), DEL "␡", C1 controls "·", and what is no
// character at all (half of a surrogate pair cut off, U+FFFE, U+FFFF) "�". Line breaks (CR LF,
// CR, LF) are shown as one "↵" each, or kept for a CSV field, which quotes them.

#include <QString>
#include <QStringView>

namespace ui {

enum class LineBreaks { Shown, Kept };

QString visibleText(QStringView text, LineBreaks breaks = LineBreaks::Shown);

} // namespace ui
