/*
 * Recognises bracket tags and prompt-tone names at the start of a text, and moves a cut out of
 * them. The name list is generated once from the group table and the lookup set is built from that
 * list, so the two stay in step. keepMarkupWhole() tries tagLength() before promptToneLength() at
 * each position it reaches.
 */
#include "protocol/markup.h"

#include <QSet>
#include <array>

namespace markup {

namespace {

struct ToneGroup {
    const char* prefix;
    int first;
    int last;
    bool letters;     // first..last are letters ('a'..), otherwise numbers
    char skipped = 0; // a letter of the range that is no name
};

// The names group by group.
constexpr std::array<ToneGroup, 8> kToneGroups{{
    {"msg", 'a', 'n', true},
    {"sound", 101, 124, false},
    {"sound", 201, 219, false},
    {"sound", 301, 319, false},
    {"sound", 401, 408, false},
    {"sound", 501, 507, false},
    {"sound", 601, 602, false},
    {"sound", 'a', 'y', true, 's'},
}};

// Every name is 4, 6 or 8 characters long ("msga", "sounda", "sound101").
constexpr std::array<qsizetype, 3> kToneLengths{4, 6, 8};

const QSet<QString>& toneSet()
{
    static const QSet<QString> set(promptToneNames().begin(), promptToneNames().end());
    return set;
}

} // namespace

qsizetype tagLength(QStringView text)
{
    if (text.isEmpty() || text[0] != u'[')
        return 0;
    // Index 11 is the last one looked at, where the bracket closing a ten-character body stands.
    for (qsizetype i = 1; i < text.size() && i <= kMaxTagBodyChars + 1; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u']')
            return i > 1 ? i + 1 : 0;
        if (c <= u' ' || c > u'~' || c == u'[')
            return 0;
    }
    return 0;
}

qsizetype promptToneLength(QStringView text)
{
    if (text.isEmpty() || (text[0] != u'm' && text[0] != u's'))
        return 0;
    // No listed name begins with another, so trying the shortest length first cannot hide a longer
    // name.
    for (const qsizetype length : kToneLengths) {
        if (text.size() >= length && toneSet().contains(text.first(length).toString()))
            return length;
    }
    return 0;
}

const QStringList& promptToneNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const ToneGroup& group : kToneGroups) {
            for (int i = group.first; i <= group.last; ++i) {
                if (group.letters && i == group.skipped)
                    continue;
                out << QLatin1String(group.prefix) +
                           (group.letters ? QString(QChar(char16_t(i))) : QString::number(i));
            }
        }
        return out;
    }();
    return names;
}

qsizetype keepMarkupWhole(QStringView text, qsizetype cut)
{
    // Steps over whole units from the start, so the msga in "[msga]" is not taken for a tone by
    // itself.
    for (qsizetype i = 0; i < cut && i < text.size();) {
        const QStringView rest = text.sliced(i);
        qsizetype unit = tagLength(rest);
        if (unit == 0)
            unit = promptToneLength(rest);
        if (unit == 0) {
            ++i;
            continue;
        }
        // With "ab[v5]", a cut at 4 moves back to 2, while a cut at 6 stays because the tag ends
        // exactly there.
        if (i + unit > cut)
            return i > 0 ? i : cut;
        i += unit;
    }
    return cut;
}

} // namespace markup
