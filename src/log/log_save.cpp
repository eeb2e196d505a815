#include "log/log_save.h"

#include "files/save_target.h"
#include "text/gbk.h"

#include <QCoreApplication>
#include <QDir>

namespace core {

LogSave::LogSave(const LogStore& store, const QString& path, Encoding encoding)
    : m_chunks(store.chunks()), m_path(path), m_encoding(encoding), m_file(path)
{
}

void LogSave::fail(const QString& reason)
{
    if (m_error.isEmpty())
        m_error = QCoreApplication::translate("core::LogSave", "工作记录未能保存到%1：%2")
                      .arg(QDir::toNativeSeparators(m_path), reason);
    m_file.cancelWriting();
}

bool LogSave::open()
{
    if (const QString refusal = replaceRefusal(m_path); !refusal.isEmpty()) {
        fail(refusal);
        return false;
    }
    // Unbuffered: a write that fails is seen when it is made. A buffered one can fail in the
    // flush of the commit, which QSaveFile::commit does not report (a short file would take
    // the name, the save told as done).
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail(m_file.errorString());
        return false;
    }
    return true;
}

bool LogSave::step()
{
    if (failed() || m_next >= m_chunks.size())
        return false;
    const QByteArray& utf8 = m_chunks[m_next++];
    // Every chunk holds whole lines, so converting chunk by chunk gives the bytes of the whole.
    const QByteArray bytes = m_encoding == Encoding::Utf8 ? utf8 : text::toGbk(QString::fromUtf8(utf8));
    if (m_file.write(bytes) != bytes.size()) {
        fail(m_file.errorString());
        return false;
    }
    return m_next < m_chunks.size();
}

bool LogSave::commit()
{
    while (step()) {
    }
    if (failed())
        return false;
    if (!m_file.commit()) {
        fail(m_file.errorString());
        return false;
    }
    return true;
}

void LogSave::cancel()
{
    m_file.cancelWriting();
    m_next = m_chunks.size();
}

} // namespace core
