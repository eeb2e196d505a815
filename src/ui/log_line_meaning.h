#pragma once
// What a work-log line means, in English. The log stays the chip's record in Chinese (LOG.txt
// is read by programs and by people who know its lines), so the English window gives each
// line's meaning as its tooltip instead of changing the line.

#include <QString>

namespace ui {

// The English meaning of one line of the work log, its time stamp kept; empty for a line that
// is none of the console's own (a text the chip's board or the system gave).
QString englishMeaning(const QString& line);

} // namespace ui
