#include "say/input_lines.h"

#include "text/gbk.h"

#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace say {

namespace {

constexpr qsizetype kReadBytes = 64 * 1024;

} // namespace

InputLines::InputLines(int fd, InputEncoding encoding, QObject* parent)
    : QObject(parent), m_fd(fd), m_encoding(encoding)
{
}

InputLines::~InputLines() = default;

void InputLines::start()
{
    if (::fcntl(m_fd, F_GETFD) < 0) { // no standard input at all: nothing to read
        QTimer::singleShot(0, this, &InputLines::finish);
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &InputLines::readSome);
    m_notifier->setEnabled(!m_paused);
}

void InputLines::setPaused(bool paused)
{
    m_paused = paused;
    if (m_notifier && !m_ended)
        m_notifier->setEnabled(!paused);
}

void InputLines::readSome()
{
    // The descriptor is readable, so one read does not block: a pipe or terminal has data or
    // is at its end, and a file always reads.
    QByteArray chunk(kReadBytes, Qt::Uninitialized);
    const ssize_t n = ::read(m_fd, chunk.data(), size_t(chunk.size()));
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        if (!m_partial.isEmpty())
            emitLine(std::exchange(m_partial, QByteArray()));
        finish();
        return;
    }
    chunk.truncate(n);
    qsizetype from = 0;
    for (qsizetype lf = chunk.indexOf('\n'); lf >= 0; lf = chunk.indexOf('\n', from)) {
        m_partial += chunk.sliced(from, lf - from);
        emitLine(std::exchange(m_partial, QByteArray()));
        from = lf + 1;
        if (m_ended)
            return;
    }
    m_partial += chunk.sliced(from);
}

void InputLines::emitLine(QByteArray bytes)
{
    ++m_lineNumber;
    if (bytes.endsWith('\r'))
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
