/*
 * Makes one pass over the UTF-16 code units, the branches tested in order: line breaks before the
 * other controls, whole surrogate pairs before lone halves.
 */
#include "ui/visible_text.h"

namespace ui {

namespace {

constexpr char16_t kControlPictures = 0x2400; // ␀ for U+0000, ␁ for U+0001, …
constexpr char16_t kDeletePicture = 0x2421;   // ␡
constexpr char16_t kC1StandIn = 0x00B7;       // ·
constexpr char16_t kLineBreak = 0x21B5;       // ↵

} // namespace

QString visibleText(QStringView text, LineBreaks breaks)
{
    QString out;
    // Enough for the whole result: no branch appends more units than it reads.
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' || c == u'\n') {
            if (breaks == LineBreaks::Kept) {
                out += QChar(c);
            } else {
                out += QChar(kLineBreak);
                // Skips the LF of a CR LF, so "a\r\nb" gives one ↵, but "\n\r" gives two.
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
            }
        } else if (c < 0x20) {
            // The pictures follow the controls' order: tab, 0x09, becomes U+2409.
            out += QChar(char16_t(kControlPictures + c));
        } else if (c == 0x7F) {
            out += QChar(kDeletePicture);
        } else if (c >= 0x80 && c <= 0x9F) {
            out += QChar(kC1StandIn);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
        } else if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            // Pairs were copied above, so a surrogate here is unpaired.
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

} // namespace ui
