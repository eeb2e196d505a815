#include "log/log_journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <chrono>

namespace core {

namespace {

// Appends reach the disk in batches at most this far apart.
constexpr auto kBatchInterval = std::chrono::milliseconds(200);
// While the disk refuses, what was not written is tried again this often.
constexpr auto kRetryInterval = std::chrono::milliseconds(1000);
// A journal up to this size is recovered before the window shows; a larger one after.
constexpr qint64 kRecoverAtOnce = 8 << 20;

// The header: a magic that code page 936 text never begins with (0xFF is no GBK byte), flags,
// and the mark of a block being appended to LOG.txt.
const QByteArray kMagic = QByteArrayLiteral("\xFFTQXLOG\x01");
constexpr qint64 kHeaderSize = 64;
constexpr quint32 kGap = 1;         // bytes of the log are missing from the file
constexpr quint32 kExportBegun = 2; // the mark is valid: a block is being appended to LOG.txt
constexpr int kFingerprintAt = 32;

template <typename T> void put(QByteArray& bytes, int at, T value)
{
    qToLittleEndian(value, bytes.data() + at);
}

template <typename T> T get(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

} // namespace

QString LogJournal::journalPath(const QString& workingDir)
{
    return QDir(workingDir).filePath(QStringLiteral("LOG.txt.journal"));
}

QByteArray LogJournal::logBytes(const QString& path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return bytes.startsWith(kMagic) ? bytes.mid(kHeaderSize) : bytes;
}

LogJournal::~LogJournal()
{
    // Destroyed without a clean close: the journal stays for the next start.
    stop();
}

void LogJournal::stop()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
}

void LogJournal::notify(const Event& event)
{
    if (m_listener)
        m_listener(event);
}

bool LogJournal::writeHeader()
{
    QByteArray bytes(kHeaderSize, '\0');
    bytes.replace(0, kMagic.size(), kMagic);
    put<quint32>(bytes, 8, m_header.flags);
    put<qint64>(bytes, 16, m_header.mark.logLength);
    put<qint64>(bytes, 24, m_header.mark.blockLength);
    bytes.replace(kFingerprintAt, m_header.mark.fingerprint.size(), m_header.mark.fingerprint);
    bytes.truncate(kHeaderSize);
    return m_file.writeAt(0, bytes) && m_file.sync();
}

LogJournal::OpenResult LogJournal::open(const QString& workingDir)
{
    OpenResult result;
    m_workingDir = workingDir;
    m_path = journalPath(workingDir);
    if (!QFileInfo(workingDir).isDir()) {
        result.recovery = Recovery::NoFolder;
        return result;
    }
    m_lock = std::make_unique<FolderLock>();
    // A lock that no running process holds (its owner killed, the power lost) is taken over,
    // whatever the file holds.
    switch (m_lock->acquire(m_path + QStringLiteral(".lock"), &result.detail)) {
    case FolderLock::Result::Owned:
        break;
    case FolderLock::Result::Busy:
        result.recovery = Recovery::Unowned;
        m_lock.reset();
        return result;
    case FolderLock::Result::Failed:
        result.recovery = Recovery::Failed;
        result.detail =
            QCoreApplication::translate("core::LogJournal", "%1.lock：%2").arg(m_path, result.detail);
        m_lock.reset();
        return result;
    }
    m_file = RegularFile::open(m_path, RegularFile::Links::Refuse);
    if (!m_file.isOpen()) {
        result.recovery = m_file.refused() ? Recovery::Refused : Recovery::Failed;
        result.detail = m_file.reason();
        result.refusal = m_file.refusal();
        m_lock.reset();
        return result;
    }
    if (m_file.created()) {
        if (!writeHeader()) {
            result.recovery = Recovery::Failed;
            result.detail = m_file.reason();
            m_file.close();
            RegularFile::remove(m_path, &result.detail);
            m_lock.reset();
            return result;
        }
    } else {
        const QByteArray head = m_file.readAt(0, kHeaderSize);
        m_framed = head.size() == kHeaderSize && head.startsWith(kMagic);
        if (m_framed) {
            m_header.flags = get<quint32>(head, 8);
            m_header.mark = {get<qint64>(head, 16), get<qint64>(head, 24), head.mid(kFingerprintAt)};
        }
        if (m_file.size() > kRecoverAtOnce) {
            result.recovery = Recovery::Later;
            m_recoverFirst = true;
        } else {
            result = recoverLeft();
            if (result.recovery == Recovery::Failed) {
                m_file.close();
                m_lock.reset();
                return result;
            }
        }
    }
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return result;
}

LogJournal::OpenResult LogJournal::recoverLeft()
{
    OpenResult result;
    const qint64 contentAt = m_framed ? kHeaderSize : 0;
    const qint64 content = std::max<qint64>(m_file.size() - contentAt, 0);
    RegularFile log = RegularFile::open(logFilePath(m_workingDir), RegularFile::Links::Refuse,
                                        RegularFile::Writes::Appending);
    if (!log.isOpen()) {
        result.recovery = Recovery::Failed;
        result.detail = QCoreApplication::translate("core::LogJournal", "LOG.txt：%1").arg(log.reason());
        return result;
    }
    if (m_header.flags & kExportBegun) {
        const BlockMark& mark = m_header.mark;
        if (holdsBlock(log, mark)) {
            result.recovery = Recovery::AlreadyExported;
            retire();
            return result;
        }
        // A block cut short by the kill goes, and the whole block follows.
        const qint64 now = log.size();
        if (now > mark.logLength && now < mark.logLength + mark.blockLength) {
            log.truncate(mark.logLength);
            log.sync();
        }
    }
    // The block, read from the journal in pieces: "导出数据" CR LF, the log, CR LF.
    const QByteArray prefix = exportBlockPrefix();
    const QByteArray suffix = QByteArrayLiteral("\r\n");
    const qint64 blockLength = prefix.size() + content + suffix.size();
    const BlockReader read = [&](qint64 offset, qint64 length) {
        QByteArray out;
        if (offset < prefix.size())
            out += prefix.mid(offset, length);
        const qint64 from = std::max<qint64>(offset - prefix.size(), 0);
        const qint64 to = std::min<qint64>(offset + length - prefix.size(), content);
        if (to > from)
            out += m_file.readAt(contentAt + from, to - from);
        const qint64 tailFrom = std::max<qint64>(offset - prefix.size() - content, 0);
        const qint64 tailTo = offset + length - prefix.size() - content;
        if (tailTo > tailFrom)
            out += suffix.mid(tailFrom, tailTo - tailFrom);
        return out;
    };
    const quint32 gap = m_header.flags & kGap;
    if (m_framed) {
        m_header.mark = markFor(log, blockLength, read);
        m_header.flags |= kExportBegun;
        writeHeader();
    }
    QString reason;
    if (!appendBlock(log, blockLength, read, &reason)) {
        result.recovery = Recovery::Failed;
        result.detail = QCoreApplication::translate("core::LogJournal", "LOG.txt：%1").arg(reason);
        return result;
    }
    result.recovery = Recovery::Recovered;
    result.recoveredBytes = content;
    result.incomplete = gap != 0;
    retire();
    return result;
}

// The journal becomes this run's, empty. The old content goes first: a kill in between leaves
// the mark, which finds the block in LOG.txt.
void LogJournal::retire()
{
    m_file.truncate(m_framed ? kHeaderSize : 0);
    m_file.sync();
    m_framed = true;
    m_header = {};
    writeHeader();
    m_written = 0;
}

void LogJournal::append(const QByteArray& gbk)
{
    if (!m_thread.joinable())
        return;
    bool wasEmpty = false;
    {
        const std::lock_guard lock(m_mutex);
        wasEmpty = m_queue.empty();
        if (!wasEmpty && !m_queue.back().truncate)
            m_queue.back().bytes += gbk;
        else
            m_queue.push_back({false, gbk});
    }
    // The writer waits for a queue that is no longer empty; appends to one that is already
    // waiting need not wake it again (a record of every reply would cost a switch of threads).
    if (wasEmpty)
        m_wake.notify_one();
}

void LogJournal::clear()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.clear();
        m_queue.push_back({true, {}});
    }
    m_wake.notify_one();
}

ExportResult LogJournal::exportAndRetire(const LogStore& log, const QString& workingDir,
                                         const QString& fallbackDir, const QString& blockLine)
{
    stop();
    if (!m_file.isOpen())
        return exportLogBlock(log, workingDir, fallbackDir, {}, blockLine);
    // The mark goes into the journal before the block goes into LOG.txt.
    const ExportResult result = exportLogBlock(
        log, workingDir, fallbackDir,
        [this](const BlockMark& mark) {
            m_header.mark = mark;
            m_header.flags |= kExportBegun;
            writeHeader();
        },
        blockLine);
    // A log that went nowhere stays in the journal, for the next start to recover.
    if (!result.writtenTo.isEmpty()) {
        m_file.close();
        QString reason;
        RegularFile::remove(m_path, &reason);
    }
    m_file.close();
    m_lock.reset();
    return result;
}

void LogJournal::apply(const std::deque<Op>& batch)
{
    for (const Op& op : batch) {
        if (op.truncate) {
            m_unwritten.clear();
            m_written = 0;
            m_file.truncate(kHeaderSize);
            // What was missing went with the rest.
            if (m_header.flags & kGap) {
                m_header.flags &= ~kGap;
                writeHeader();
            }
        } else {
            m_unwritten += op.bytes;
        }
        m_dirty = true;
    }
}

// Writes what is not yet in the file at its place; a write that failed half way is done again
// from the same place, so the file never holds a spliced line.
bool LogJournal::writeOut()
{
    if (!m_dirty)
        return true;
    if (m_file.writeAt(kHeaderSize + m_written, m_unwritten) && m_file.sync()) {
        m_written += m_unwritten.size();
        m_unwritten.clear();
        m_dirty = false;
        if (m_header.flags & kGap) {
            m_header.flags &= ~kGap;
            writeHeader();
            notify({Event::Kind::WrittenAgain, {}, {}});
        }
        return true;
    }
    if (!(m_header.flags & kGap)) {
        const QString reason = m_file.reason();
        m_header.flags |= kGap;
        writeHeader();
        notify({Event::Kind::WriteFailed, reason, {}});
    }
    return false;
}

void LogJournal::run()
{
    if (m_recoverFirst) {
        m_recoverFirst = false;
        const OpenResult recovered = recoverLeft();
        if (recovered.recovery == Recovery::Failed)
            m_file.close(); // the journal stays as it is; this run keeps none
        notify({Event::Kind::Recovery, {}, recovered});
    }
    std::unique_lock lock(m_mutex);
    bool failing = false;
    for (;;) {
        const auto ready = [this] { return m_stop || !m_queue.empty(); };
        // While the disk refuses, what was not written is tried again now and then.
        if (failing)
            m_wake.wait_for(lock, kRetryInterval, ready);
        else
            m_wake.wait(lock, ready);
        std::deque<Op> batch;
        batch.swap(m_queue);
        const bool stopping = m_stop;
        lock.unlock();
        bool ok = true;
        if (m_file.isOpen()) {
            apply(batch);
            ok = writeOut();
        }
        lock.lock();
        failing = !ok;
        if (stopping && m_queue.empty())
            break;
        // Gather what the next moment brings into one write.
        if (ok)
            m_wake.wait_for(lock, kBatchInterval, [this] { return m_stop; });
    }
}

} // namespace core
