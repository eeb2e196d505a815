/*
 * Turns frames, replies and the closing summary into finished text and passes it to write() in one
 * call per record. With JSON, stamp() opens the object and the calling method adds its fields and
 * the closing brace; otherwise the text comes from the log's frame record or the reply's own line.
 * The clock started in the constructor is the zero for the times printed.
 */
#include "say/say_output.h"

#include "log/frame_record.h"
#include "serial/reply_interpreter.h"
#include "session/session_summary.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace say {

Output::Output(std::FILE* out, bool json) : m_out(out), m_json(json)
{
    m_clock.start();
}

QString Output::stamp(qint64 atNs) const
{
    // Zero counts as a real time; just negative values mean now. 12500000 ns gives 12.500.
    const qint64 ns = atNs >= 0 ? atNs : now();
    return QStringLiteral("{\"t\":") + QString::number(double(ns) / 1e6, 'f', 3);
}

void Output::sent(QByteArrayView frame)
{
    if (m_json) {
        write(stamp() + QStringLiteral(",\"sent\":\"") + core::hexItems(frame, QString()).trimmed() +
              QStringLiteral("\"}\n"));
        return;
    }
    QString record = core::sentFrameRecord(frame, int(frame.size()), QString());
    record.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    write(record);
}

void Output::reply(const serial::ReplyLine& line, std::optional<Pairing> pairing, qint64 atNs)
{
    write(replyText(line, pairing, atNs));
}

QString Output::replyText(const serial::ReplyLine& line, std::optional<Pairing> pairing, qint64 atNs) const
{
    if (m_json) {
        // Stays empty without a pairing, so "frame" and "ms" are left out rather than printed as
        // 0.
        QString paired;
        if (pairing)
            paired =
                QStringLiteral(",\"frame\":%1,\"ms\":%2").arg(pairing->frame).arg(pairing->ms, 0, 'f', 3);
        return stamp(atNs) + QStringLiteral(",\"reply\":\"") +
               QStringLiteral("%1").arg(line.code, 2, 16, QChar('0')).toUpper() +
               QStringLiteral("\",\"text\":") + jsonString(line.meaning) + paired + QStringLiteral("}\n");
    }
    return line.line + QLatin1Char('\n');
}

void Output::summary(const session::Summary& summary)
{
    if (m_json)
        write(stamp() + QStringLiteral(",\"summary\":") + session::summaryJson(summary) +
              QStringLiteral("}\n"));
}

QString jsonString(const QString& s)
{
    // The array's compact form is ["…"]: the string with JSON's own escaping.
    const QByteArray array = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    // Dropping one byte at each end removes the brackets and keeps the quotes.
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

} // namespace say
