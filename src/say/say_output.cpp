#include "say/say_output.h"

#include "log/frame_record.h"
#include "serial/reply_interpreter.h"
#include "session/session_summary.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <unistd.h>

namespace say {

Output::Output(std::FILE* out, bool json) : m_out(out), m_json(json)
{
    m_clock.start();
}

QString Output::stamp(qint64 atNs) const
{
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
    if (m_json) {
        QString paired;
        if (pairing)
            paired =
                QStringLiteral(",\"frame\":%1,\"ms\":%2").arg(pairing->frame).arg(pairing->ms, 0, 'f', 3);
        write(stamp(atNs) + QStringLiteral(",\"reply\":\"") +
              QStringLiteral("%1").arg(line.code, 2, 16, QChar('0')).toUpper() +
              QStringLiteral("\",\"text\":") + jsonString(line.meaning) + paired + QStringLiteral("}\n"));
        return;
    }
    write(line.line + QLatin1Char('\n'));
}

void Output::summary(const session::Summary& summary)
{
    if (m_json)
        write(stamp() + QStringLiteral(",\"summary\":") + session::summaryJson(summary) +
              QStringLiteral("}\n"));
}

void Output::write(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fflush(m_out);
    const int fd = ::fileno(m_out);
    // Pieces of at most PIPE_BUF bytes: a pipe that polls writable takes one whole.
    for (qsizetype at = 0; at < bytes.size();) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {m_interruptFd, POLLIN, 0}};
        const int ready = ::poll(fds, m_interruptFd >= 0 ? 2 : 1, m_waits ? -1 : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(fds[0].revents & (POLLOUT | POLLERR | POLLHUP)))
            return; // an interrupt is pending, or the run is ending: the rest is dropped
        const ssize_t n =
            ::write(fd, bytes.constData() + at, size_t(std::min<qsizetype>(bytes.size() - at, PIPE_BUF)));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return;
        at += n;
    }
}

QString jsonString(const QString& s)
{
    // The array's compact form is ["…"]: the string with JSON's own escaping.
    const QByteArray array = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

} // namespace say
