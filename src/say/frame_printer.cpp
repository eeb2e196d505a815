/*
 * Turns the markup tags, the given frame, the listed steps and the texts into chip frames and
 * prints each one, using no serial link. start() comes first and endOfInput() last, as only the
 * latter emits finished. Texts are cut, encoded and printed as they arrive, unless a cache segment
 * is set: then they are held in m_cacheTexts until endOfInput(). A failure sets m_failed, which
 * makes later texts ignored and decides the exit code.
 */
#include "say/frame_printer.h"

#include "log/frame_record.h"
#include "protocol/frame.h"
#include "say/chip_run.h"
#include "text/encoder.h"
#include "text/frame_c_array.h"
#include "text/frame_cut.h"

#include <QCoreApplication>

#include <cstdio>

namespace say {

namespace {

QString unconvertible()
{
    return QCoreApplication::translate(
               "tqx-say", "the text cannot be converted: %1 has no record for one of its characters")
        .arg(QString::fromLatin1(text::kTableFileName));
}

} // namespace

FramePrinter::FramePrinter(const Options& options, text::ConversionTable table, Output& output,
                           QObject* parent)
    : QObject(parent), m_options(options), m_table(std::move(table)), m_output(output)
{
}

void FramePrinter::start()
{
    for (const QByteArray& tag : m_options.markupTags)
        print(markupStep(tag));
    if (m_options.frame)
        print(stepForFrame(*m_options.frame));
}

void FramePrinter::addListed(const QList<Step>& steps)
{
    for (const Step& step : steps)
        print(step);
}

void FramePrinter::addText(const QString& text)
{
    if (text.isEmpty() || m_failed)
        return;
    // A line break goes to the chip as CR LF, as the console sends it.
    QString crlf = text;
    // Existing CR LF pairs become LF first, or the second step would turn them into CR CR LF. A
    // lone CR stays as it is.
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    if (m_options.cacheStoreSegment)
        m_cacheTexts << crlf;
    else
        printTexts(crlf);
}

void FramePrinter::endOfInput()
{
    if (!m_failed && m_options.cacheStoreSegment) {
        const QString all = m_cacheTexts.join(QStringLiteral("\r\n"));
        int segment = *m_options.cacheStoreSegment;
        // Each piece takes the next segment, across the joined texts. Starting at 14, two pieces
        // fill 14 and 15 and a third fails at 16; the frames already printed stay printed.
        for (QStringView rest(all); !rest.isEmpty() && !m_failed; ++segment) {
            if (segment >= frame::kCacheSegments) {
                fail(
                    QCoreApplication::translate("tqx-say", "the text needs more cache segments than %1 to %2")
                        .arg(*m_options.cacheStoreSegment)
                        .arg(frame::kCacheSegments - 1));
                break;
            }
            // The byte limit applies to the encoded piece, while n counts UTF-16 units of the
            // text, so it is n that advances rest.
            const int n = text::nextFrameLength(rest, frame::kSerialMaxTextBytes, m_options.encoding);
            const text::EncodeResult encoded =
                text::encodeText(rest.first(n), m_options.encoding, frame::kSerialMaxTextBytes, m_table);
            if (encoded.status != text::EncodeResult::Status::Ok) {
                fail(unconvertible());
                break;
            }
            print(cacheStoreStep(segment, encoded.bytes));
            rest = rest.sliced(n);
        }
    }
    // Comes after the stores, so that the segments are filled before they are played.
    if (!m_failed && m_options.cachePlayTimes)
        print(cachePlayStep(*m_options.cachePlayTimes, m_options.encoding, 0));
    Q_EMIT finished(m_failed ? kExitChip : kExitDone);
}

bool FramePrinter::printTexts(QStringView text)
{
    for (QStringView rest = text; !rest.isEmpty();) {
        const int n = text::nextFrameLength(rest, frame::kSerialMaxTextBytes, m_options.encoding);
        const text::EncodeResult encoded =
            text::encodeText(rest.first(n), m_options.encoding, frame::kSerialMaxTextBytes, m_table);
        if (encoded.status != text::EncodeResult::Status::Ok) {
            fail(unconvertible());
            return false;
        }
        print(synthesisStep(m_options.encoding, encoded.bytes, n));
        rest = rest.sliced(n);
    }
    return true;
}

void FramePrinter::print(const Step& step)
{
    // Counted before use, so the first array is frame_1, and a blank line precedes each array from
    // the second on.
    ++m_printed;
    if (m_options.printFrame == PrintFrame::C)
        m_output.print((m_printed > 1 ? QStringLiteral("\n") : QString()) +
                       text::frameCArray(step.frame, QStringLiteral("frame_%1").arg(m_printed)));
    else
        m_output.print(core::hexItems(step.frame, QString()).trimmed() + u'\n');
}

void FramePrinter::fail(const QString& reason)
{
    // Only marks the failure and tells the reason; the run still ends through endOfInput().
    m_failed = true;
    std::fprintf(stderr, "tqx-say: %s\n", reason.toUtf8().constData());
}

} // namespace say
