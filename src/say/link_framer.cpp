/*
 * Cuts the bytes of a board's line into frames and skipped runs, and those of the chip's line into
 * codes, version texts and undecodable runs. Both readers hold unfinished bytes between calls and
 * time them by m_lastUs. add() runs advance() first, so a pause is settled before the bytes after
 * it are read. With no new bytes, the caller must call advance() at nextDeadline(), and finish()
 * at the end, or held bytes stay untold.
 */
#include "say/link_framer.h"

#include "protocol/frame.h"
#include "protocol/reply_codes.h"

#include <array>
#include <cstdint>

namespace say {

namespace {

constexpr qsizetype kLengthEnd = 3;
constexpr qsizetype kMaxVersionBytes = 64;

struct Needs {
    frame::Command command;
    qsizetype params; // the parameter bytes it needs at least
    int maxFirst;     // the most its first parameter byte may be (-1: any)
};

// What the chip takes, as it checks a frame.
constexpr std::array<Needs, 10> kNeeds{{
    {frame::Command::Synthesis, 1, 4},
    {frame::Command::Stop, 0, -1},
    {frame::Command::Pause, 0, -1},
    {frame::Command::Resume, 0, -1},
    {frame::Command::StatusQuery, 0, -1},
    {frame::Command::Standby, 0, -1},
    {frame::Command::CacheStore, 1, 15},
    {frame::Command::CachePlay, 1, -1},
    {frame::Command::VersionQuery, 0, -1},
    {frame::Command::WakeUp, 0, -1},
}};

// Asked of every byte of the chip's line: the table is made once.
bool isReplyCode(std::uint8_t code)
{
    static const std::array<bool, 256> kReplies = [] {
        std::array<bool, 256> replies{};
        // The version code is left out because add() collects it together with the text that
        // follows it.
        for (int c = 0; c < 256; ++c)
            replies[std::size_t(c)] = c != reply::kVersion && reply::serialText(std::uint8_t(c)).has_value();
        return replies;
    }();
    return kReplies[code];
}

// One code as bytes, shared from a table: a chip's line carries thousands a second.
QByteArray codeBytes(std::uint8_t code)
{
    static const std::array<char, 256> kCodes = [] {
        std::array<char, 256> codes{};
        for (int i = 0; i < 256; ++i)
            codes[std::size_t(i)] = char(i);
        return codes;
    }();
    // The array points into kCodes without a copy, so the table must outlive it. No zero byte
    // follows the code, so it is no C string.
    return QByteArray::fromRawData(&kCodes[code], 1);
}

} // namespace

bool LinkFramer::chipFrame(QByteArrayView frameBytes)
{
    // The length counts what follows the length field, command included: FD 00 06 needs 6 more
    // bytes, 9 in all.
    if (frameBytes.size() <= kLengthEnd || frame::lengthField(frameBytes) != frameBytes.size() - kLengthEnd)
        return false;
    const auto command = frame::Command(std::uint8_t(frameBytes[kLengthEnd]));
    const QByteArrayView params = frameBytes.sliced(kLengthEnd + 1);
    for (const Needs& n : kNeeds) {
        if (n.command != command)
            continue;
        if (params.size() < n.params)
            return false;
        // Only the low four bits are bounded: 0x14 passes and 0x15 does not.
        if (command == frame::Command::CachePlay)
            return (std::uint8_t(params[0]) & 0x0F) <= 4;
        return n.maxFirst < 0 || std::uint8_t(params[0]) <= n.maxFirst;
    }
    return false;
}

void LinkFramer::add(QByteArrayView bytes, qint64 atUs)
{
    advance(atUs);
    for (const char byte : bytes)
        feed(byte, atUs);
    m_lastUs = atUs;
}

void LinkFramer::feed(char byte, qint64 atUs)
{
    // m_lastUs still holds the time of the held frame's last byte, which emitFrame() uses. A head
    // then goes on below as the start of the next candidate.
    if (m_awaiting) {
        m_awaiting = false;
        if (std::uint8_t(byte) == frame::kHead) {
            emitFrame();
        } else {
            m_candidate.append(byte);
            falseStart(atUs);
            return;
        }
    }
    if (m_candidate.isEmpty()) {
        if (std::uint8_t(byte) != frame::kHead) {
            m_junk.append(byte);
            return;
        }
        flushJunk(atUs, m_junkWhy);
        m_candidate.append(byte);
        m_lastUs = atUs;
        return;
    }
    m_candidate.append(byte);
    m_lastUs = atUs;
    if (m_candidate.size() < kLengthEnd)
        return;
    const int length = frame::lengthField(m_candidate);
    if (length == 0) {
        falseStart(atUs);
        return;
    }
    if (m_candidate.size() < kLengthEnd + length)
        return;
    if (chipFrame(m_candidate))
        emitFrame();
    else
        m_awaiting = true;
}

// The head began no frame: it is skipped, and the bytes after it are searched again.
void LinkFramer::falseStart(qint64 atUs)
{
    // Copied before the clear, because feed() fills m_candidate again and may come back here, each
    // time with fewer bytes, so the search ends. For FD 00 00 the head and both zeros join one
    // FalseStart run.
    const QByteArray rest = m_candidate.sliced(1);
    m_candidate.clear();
    if (!m_junk.isEmpty() && m_junkWhy != Skip::FalseStart)
        flushJunk(atUs, m_junkWhy);
    m_junk.append(char(frame::kHead));
    m_junkWhy = Skip::FalseStart;
    for (const char byte : rest)
        feed(byte, atUs);
}

void LinkFramer::flushJunk(qint64 atUs, Skip why)
{
    if (!m_junk.isEmpty())
        m_events.append({false, std::exchange(m_junk, {}), atUs, why});
    m_junkWhy = Skip::Garbage;
}

void LinkFramer::emitFrame()
{
    flushJunk(m_lastUs, m_junkWhy);
    m_events.append({true, std::exchange(m_candidate, {}), m_lastUs, Skip::Garbage});
}

void LinkFramer::advance(qint64 nowUs)
{
    if (nowUs - m_lastUs <= kStallUs)
        return;
    if (m_awaiting) {
        // Nothing followed: the line went quiet after it, as after a frame.
        m_awaiting = false;
        emitFrame();
    } else if (!m_candidate.isEmpty()) {
        flushJunk(m_lastUs, m_junkWhy);
        m_events.append({false, std::exchange(m_candidate, {}), m_lastUs, Skip::CutFrame});
    }
    // Skipped bytes with no head after them are told only once the line is quiet, so one run gives
    // one event.
    flushJunk(m_lastUs, m_junkWhy);
}

void LinkFramer::finish(qint64 nowUs)
{
    advance(std::max(nowUs, m_lastUs + kStallUs + 1));
}

std::optional<qint64> LinkFramer::nextDeadline() const
{
    if (m_candidate.isEmpty() && m_junk.isEmpty() && !m_awaiting)
        return std::nullopt;
    // advance() acts only past kStallUs, hence the extra microsecond: a last byte at 5,000 gives
    // 105,001.
    return m_lastUs + kStallUs + 1;
}

void ReplyReader::add(QByteArrayView bytes, qint64 atUs)
{
    advance(atUs);
    m_events.reserve(m_events.size() + bytes.size());
    for (const char c : bytes) {
        const auto byte = std::uint8_t(c);
        if (!m_version.isEmpty()) {
            // While a version is open, a printable byte joins it even if it is also a reply code.
            // Another byte, or one past the size limit, ends the text and is then read afresh
            // below.
            if (byte >= 0x20 && byte < 0x7F && m_version.size() < kMaxVersionBytes) {
                m_version.append(c);
                continue;
            }
            endVersion();
        }
        if (byte == reply::kVersion) {
            flushJunk();
            m_version.append(c);
        } else if (isReplyCode(byte)) {
            flushJunk();
            m_events.append({codeBytes(byte), atUs, true});
        } else {
            m_junk.append(c);
        }
    }
    m_lastUs = atUs;
    // Undecodable bytes are not held for a later call, so nextDeadline() has only the version to
    // wait for.
    if (!m_junk.isEmpty())
        flushJunk();
}

void ReplyReader::endVersion()
{
    m_events.append({std::exchange(m_version, {}), m_lastUs, true});
}

void ReplyReader::flushJunk()
{
    if (!m_junk.isEmpty())
        m_events.append({std::exchange(m_junk, {}), m_lastUs, false});
}

void ReplyReader::advance(qint64 nowUs)
{
    if (!m_version.isEmpty() && nowUs - m_lastUs > kVersionQuietUs)
        endVersion();
}

void ReplyReader::finish(qint64 nowUs)
{
    advance(std::max(nowUs, m_lastUs + kVersionQuietUs + 1));
}

std::optional<qint64> ReplyReader::nextDeadline() const
{
    if (m_version.isEmpty())
        return std::nullopt;
    return m_lastUs + kVersionQuietUs + 1;
}

} // namespace say
