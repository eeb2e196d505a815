#include "serial/reply_interpreter.h"

#include "protocol/reply_codes.h"

namespace serial {

QString replyText(const ReplyLine& line, const QString& hexPrefix)
{
    // The code's two hex digits and two spaces, as the reply table writes them, then the meaning.
    return kSerialReplyLead + hexPrefix + reply::serialText(line.code).value_or(QString()).left(4) +
           line.meaning;
}

QList<ReplyLine> interpretBurst(QByteArrayView burst, const QString& hexPrefix)
{
    QList<ReplyLine> out;
    const qsizetype examined = std::min<qsizetype>(burst.size(), 2);
    for (qsizetype i = 0; i < examined; ++i) {
        const auto code = std::uint8_t(burst[i]);
        const std::optional<QString> text = reply::serialText(code);
        if (!text)
            continue;
        ReplyLine line;
        line.code = code;
        // Each row's text is the code's two hex digits, two spaces, then the meaning.
        line.meaning = text->mid(4);
        if (code == reply::kVersion) {
            line.meaning +=
                QStringLiteral("：") + burstAsText(burst.first(std::min(burst.size(), kVersionTextBytes)));
            if (burst.size() > kVersionTextBytes)
                line.meaning += QStringLiteral("…（共%1字节）").arg(burst.size());
        }
        line.line = replyText(line, hexPrefix);
        line.idle = code == reply::kIdle;
        out << line;
    }
    return out;
}

QString burstAsText(QByteArrayView burst)
{
    QString out;
    out.reserve(burst.size());
    for (char c : burst) {
        const auto b = std::uint8_t(c);
        if (b >= 0x20 && b < 0x7F)
            out += QChar(b);
        else
            out += QStringLiteral("<%1>").arg(b, 2, 16, QChar('0')).toUpper();
    }
    return out;
}

} // namespace serial
