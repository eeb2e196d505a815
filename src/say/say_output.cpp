#include "say/say_output.h"

#include "core/frame_record.h"
#include "serial/reply_interpreter.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace say {

Output::Output(std::FILE* out, bool json) : m_out(out), m_json(json)
{
    m_clock.start();
}

QString Output::stamp() const
{
    return QStringLiteral("{\"t\":") + QString::number(double(m_clock.nsecsElapsed()) / 1e6, 'f', 3);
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

void Output::reply(const serial::ReplyLine& line)
{
    if (m_json) {
        write(stamp() + QStringLiteral(",\"reply\":\"") +
              QStringLiteral("%1").arg(line.code, 2, 16, QChar('0')).toUpper() +
              QStringLiteral("\",\"text\":") + jsonString(line.meaning) + QStringLiteral("}\n"));
        return;
    }
    write(line.line + QLatin1Char('\n'));
}

void Output::write(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out);
    std::fflush(m_out);
}

QString jsonString(const QString& s)
{
    // The array's compact form is ["…"]: the string with JSON's own escaping.
    const QByteArray array = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

} // namespace say
