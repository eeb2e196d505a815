#pragma once
// The initial text of the send-text box: how much of the file is read, and how much of its text
// the box takes. The box lays a paragraph out whole each time it is shown or edited, so a line
// of millions of characters (or of control characters, which lay out slowly) would hold the
// window for seconds; and every paragraph costs memory of its own. A text beyond these bounds is
// loaded up to them, unchanged, and the rest is named as left out.

#include <QString>

namespace core {

inline constexpr qint64 kMaxInitialTextBytes = 64LL * 1024 * 1024;
// The longest line the box takes: laid out in a few tens of milliseconds whatever it holds.
inline constexpr qsizetype kMaxLoadedLineLength = 10'000;
inline constexpr qsizetype kMaxLoadedLines = 2'000'000;

// Every line break (CR LF, a lone CR, a lone LF) becomes CR LF, in one pass.
QString normalizeLineBreaks(const QString& text);

struct LoadablePart {
    enum class Limit { None, LineLength, LineCount };
    Limit limit = Limit::None;
    qsizetype length = 0; // characters of the text taken, from its start
    qsizetype line = 0;   // 1-based number of the line where it stops, when a limit was met
    qsizetype bound = 0;  // the bound that was met
};

// The longest start of `text` (line breaks CR LF) within the bounds. It never ends between the
// two halves of a surrogate pair.
LoadablePart loadablePart(const QString& text, qsizetype maxLineLength = kMaxLoadedLineLength,
                          qsizetype maxLines = kMaxLoadedLines);

// What the status bar says of a text that was not taken whole, or an empty text.
QString leftOutNotice(const LoadablePart& part, qsizetype totalLength);

} // namespace core
