#pragma once
// What "合成" would send for a selection, for the status bar: pure, no file access, and cheap
// enough to run on every change of a text of thousands of characters.

#include <QChar>
#include <QStringView>
#include <bitset>
#include <memory>

namespace text {

class ConversionTable;

// The UTF-16 units that Big5 mode sends as a Big5 character of their own rather than as the
// full-width question mark.
class Big5Coverage {
public:
    using UnitFlags = std::bitset<0x10000>;

    // From the records of the conversion table: a lookup per record, well under a millisecond.
    static Big5Coverage fromTable(const ConversionTable& table);
    // From ICU, as the table generator builds the table: once, tens of milliseconds and several
    // megabytes while it runs.
    static const Big5Coverage& fromIcu();

    bool covers(QChar c) const { return m_flags->test(c.unicode()); }

private:
    explicit Big5Coverage(std::shared_ptr<const UnitFlags> flags) : m_flags(std::move(flags)) {}
    std::shared_ptr<const UnitFlags> m_flags;
};

struct TextStats {
    int textBytes = 0;       // text bytes of the frame, in the chosen encoding
    bool trimmed = false;    // the selection is longer than one frame carries
    int keptChars = 0;       // characters that would be sent
    int unrepresentable = 0; // of those, sent as "?" (or in Big5 as the full-width question mark)
};

// One lookup per character. In Big5 (mode 2) the coverage given is used; without one, the first
// call builds it from ICU.
TextStats analyze(QStringView selection, int encodingMode, int maxTextBytes,
                  const Big5Coverage* big5 = nullptr);

} // namespace text
