#pragma once
// What a screen reader sees of the work log's box: a read-only multi-line text whose text is the
// lines in sight (a log of millions of lines is never handed over whole), with the selection and
// the caret where they fall among them.

namespace ui {

// Makes the accessibility of every LogView the one above; once is enough, more is harmless.
void installLogViewAccessibility();

} // namespace ui
