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

// The first call in Big5 (mode 2) builds the Big5 knowledge from ICU once (tens of
// milliseconds); every other call is a table lookup per character.
// In Big5, `table` (the conversion table the synthesis would read, when at hand) also counts a
// character whose record holds no Big5 code as unrepresentable, the way it is sent.
TextStats analyze(QStringView selection, int encodingMode, int maxTextBytes,
                  const ConversionTable* table = nullptr);

} // namespace text
