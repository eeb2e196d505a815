#include "say/input_lines.h"

#include "text/gbk.h"

#include <QSocketNotifier>
#include <QStringDecoder>

namespace say {

namespace {

// The longest start of `bytes` of at most `limit` bytes that ends between two characters.
qsizetype characterCut(QByteArrayView bytes, qsizetype limit, InputEncoding encoding)
{
    const auto at = [&](qsizetype i) { return quint8(bytes[i]); };
    if (encoding == InputEncoding::Gbk) {
        // A lead byte 0x81-0xFE takes the next byte with it, whatever that is.
        qsizetype i = 0;
        while (i < limit)
            i += (at(i) >= 0x81 && at(i) <= 0xFE && i + 1 < bytes.size()) ? 2 : 1;
        return i > limit ? i - 2 : i;
    }
    // UTF-8: back off over continuation bytes (10xxxxxx) to the start of the character, unless
    // the bytes are not UTF-8 there at all.
    for (qsizetype cut = limit; cut > limit - 4 && cut > 0; --cut) {
        if ((at(cut) & 0xC0) != 0x80)
            return cut;
    }
    return limit;
}

} // namespace

void InputLines::arrived(QByteArrayView chunk)
{
    qsizetype from = 0;
    for (qsizetype lf = chunk.indexOf('\n'); lf >= 0; lf = chunk.indexOf('\n', from)) {
        take(chunk.sliced(from, lf - from));
        if (m_ended)
            return;
        emitLine(std::exchange(m_partial, QByteArray()), true);
        from = lf + 1;
        if (m_ended)
            return;
    }
    take(chunk.sliced(from));
}

void InputLines::atEnd()
{
    if (!m_partial.isEmpty())
        emitLine(std::exchange(m_partial, QByteArray()), true);
    finish();
}

void InputLines::take(QByteArrayView bytes)
{
    m_partial += bytes;
    while (m_partial.size() > kMaxPieceBytes && !m_ended) {
        const qsizetype cut = characterCut(m_partial, kMaxPieceBytes, m_encoding);
        emitLine(m_partial.first(cut), false);
        m_partial.remove(0, cut);
    }
}

void InputLines::emitLine(QByteArray bytes, bool endsLine)
{
    if (!m_inLine)
        ++m_lineNumber;
    m_inLine = !endsLine;
    if (endsLine && bytes.endsWith('\r'))
        bytes.chop(1);
    QString text;
    if (m_encoding == InputEncoding::Gbk) {
        text = text::fromGbk(bytes);
        // Code page 936 has no U+FFFD of its own: it stands for bytes that were not GBK.
        if (text.contains(QChar::ReplacementCharacter))
            Q_EMIT badLine(m_lineNumber);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            Q_EMIT badLine(m_lineNumber);
    }
    Q_EMIT line(text);
}

void InputLines::finish()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    Q_EMIT ended();
}

} // namespace say
