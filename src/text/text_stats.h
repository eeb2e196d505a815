#pragma once
// What "合成" would send for a selection, for the status bar: pure, no file access, and cheap
// enough to run on every change of a text of thousands of characters.

#include "text/conversion_table.h"

#include <QStringView>

namespace text {

struct TextStats {
    int textBytes = 0;       // text bytes of the frame, in the chosen encoding
    bool trimmed = false;    // the selection is longer than one frame carries
    int keptChars = 0;       // characters that would be sent
    int unrepresentable = 0; // of those, sent as "?" (or in Big5 as the full-width question mark)
};

// One lookup per character. In Big5 (mode 2), `table` (the conversion table the synthesis would
// read, when at hand) answers how each character is sent, a character whose record holds no
// Big5 code included; without a table, the first call in Big5 builds the same knowledge from
// ICU once (tens of milliseconds and several megabytes while it runs).
TextStats analyze(QStringView selection, int encodingMode, int maxTextBytes,
                  const ConversionTable* table = nullptr);

} // namespace text
