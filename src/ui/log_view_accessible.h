#pragma once
// What a screen reader sees of the work log's box: a read-only multi-line text whose text is the
// whole log, its lines joined by LF: the character count, any range of it, the character, word,
// sentence or line before, at or after an offset (words and sentences within a line), the
// selection and the caret, each found from the store's characters per chunk (log/log_store.h)
// and at most two lines, so that any record of a log of millions of records is read at once. Its
// value is the lines in sight. The box announces each record as inserted text (log_view.h).

namespace ui {

// Makes the accessibility of every LogView the one above; once is enough, more is harmless.
void installLogViewAccessibility();

} // namespace ui
