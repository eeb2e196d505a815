/*
 * Prepares a text for a box with limits on line length and line count: line breaks become CR LF, a
 * scan finds how long a prefix fits, and a notice words what stayed out. The scan takes only CR LF
 * as a break, so normalization must come before it.
 */
#include "core/initial_text.h"

#include <QCoreApplication>

namespace core {

QString normalizeLineBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 32);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            out += QLatin1String("\r\n");
            // Skips the LF of a pair, so CR LF stays one break while CR CR LF becomes two.
            if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

LoadablePart loadablePart(const QString& text, qsizetype maxLineLength, qsizetype maxLines)
{
    LoadablePart part;
    const qsizetype n = text.size();
    qsizetype lineStart = 0;
    qsizetype line = 1;
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
            // With maxLines 2, "a", CR LF, "b", CR LF stops at index 4: a break after the last
            // allowed line already exceeds the limit, and is itself left out.
            if (line == maxLines) {
                part.limit = LoadablePart::Limit::LineCount;
                part.length = i;
                part.line = line;
                part.bound = maxLines;
                return part;
            }
            ++line;
            ++i;
            lineStart = i + 1;
        } else if (i - lineStart == maxLineLength) {
            qsizetype end = i;
            // Cutting between two surrogates would leave half a character, so the whole pair is
            // left out.
            if (end > lineStart && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
                --end;
            part.limit = LoadablePart::Limit::LineLength;
            part.length = end;
            part.line = line;
            part.bound = maxLineLength;
            return part;
        }
    }
    part.length = n;
    return part;
}

QString leftOutNotice(const LoadablePart& part, qsizetype totalLength)
{
    // Counts UTF-16 units, line breaks included; totalLength must belong to the text that was
    // scanned.
    const qsizetype left = totalLength - part.length;
    switch (part.limit) {
    case LoadablePart::Limit::LineLength:
        return QCoreApplication::translate(
                   "core",
                   "初始文本第%1行超过%2个字符，发送文本框只载入到该行第%2个字符为止，其后%3个字符未载入")
            .arg(part.line)
            .arg(part.bound)
            .arg(left);
    case LoadablePart::Limit::LineCount:
        return QCoreApplication::translate("core",
                                           "初始文本超过%1行，发送文本框只载入了前%1行，其后%2个字符未载入")
            .arg(part.bound)
            .arg(left);
    case LoadablePart::Limit::None:
        break;
    }
    return QString();
}

} // namespace core
