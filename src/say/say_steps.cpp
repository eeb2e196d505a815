/*
 * Builds steps: a frame's bytes with the answer it owes, whether it speaks and how many characters
 * to allow for the speech. Ready-made frames are looked up in kOwed by their command byte, while
 * the builders for markup, text and cache frames state the same facts directly. listedStep picks
 * one of these two ways for an entry of a frame list.
 */
#include "say/say_steps.h"

#include "protocol/frame.h"
#include "text/encoder.h"
#include "text/gbk.h"
#include "tools/attribute_tags.h"

#include <array>
#include <cstdint>

namespace say {

namespace {

struct Owed {
    frame::Command command;
    Answer answer;
    bool speaks;
};

// Resume, stop and wake-up are only taken: resuming speech that is not paused, or stopping a
// chip that is idle, owes no idle reply, so none is waited for.
constexpr std::array<Owed, 10> kOwed{{
    {frame::Command::Synthesis, Answer::Received, true},
    {frame::Command::Stop, Answer::Received, false},
    {frame::Command::Pause, Answer::Received, false},
    {frame::Command::Resume, Answer::Received, false},
    {frame::Command::StatusQuery, Answer::Status, false},
    {frame::Command::Standby, Answer::Received, false},
    {frame::Command::CacheStore, Answer::Received, false},
    {frame::Command::CachePlay, Answer::Received, true},
    {frame::Command::VersionQuery, Answer::Version, false},
    {frame::Command::WakeUp, Answer::Received, false},
}};

// Counted from the head byte at 0: in FD 00 06 01 01 the command is the first 01.
constexpr int kCommandIndex = 3;

} // namespace

Step stepForFrame(const QByteArray& frameBytes)
{
    Step step;
    step.frame = frameBytes;
    // Bytes that are no frame of a known command owe what every frame owes: 0x41.
    if (frameBytes.size() <= kCommandIndex || std::uint8_t(frameBytes[0]) != frame::kHead)
        return step;
    const auto command = frame::Command(std::uint8_t(frameBytes[kCommandIndex]));
    // A command without a row here leaves the step's defaults in place.
    for (const Owed& owed : kOwed) {
        if (owed.command != command)
            continue;
        step.answer = owed.answer;
        step.speaks = owed.speaks;
        // Counts bytes, not characters, so a two-byte GBK character in a text frame counts as two;
        // max keeps a frame shorter than the header at 0.
        step.speechChars = std::max<int>(0, int(frameBytes.size()) - frame::kHeaderSize);
    }
    return step;
}

Step markupStep(const QByteArray& tag)
{
    return {tools::markupFrame(tag), Answer::Received, false, 0};
}

Step synthesisStep(int encoding, const QByteArray& textBytes, int chars)
{
    // The caller passes the character count because the bytes don't show it: two GBK characters
    // may be four bytes.
    return {frame::synthesis(std::uint8_t(encoding), textBytes), Answer::Received, true, chars};
}

Step cacheStoreStep(int segment, const QByteArray& textBytes)
{
    // A named local, since build() is given a view of it; the cast keeps one byte, so a segment
    // must fit in that.
    const char segmentByte = char(segment);
    return {frame::build(frame::Command::CacheStore, QByteArrayView(&segmentByte, 1), textBytes),
            Answer::Received, false, 0};
}

Step cachePlayStep(int times, int encoding, int speechChars)
{
    const char p = char(frame::cachePlayByte(times, encoding));
    // Each repetition is spoken in full: 3 times 40 characters allows for 120.
    return {frame::build(frame::Command::CachePlay, QByteArrayView(&p, 1)), Answer::Received, true,
            times * speechChars};
}

std::optional<Step> listedStep(const tools::ListedFrame& listed, const text::ConversionTable& table)
{
    Step step;
    if (listed.isText) {
        const int chars = int(listed.text.size());
        // A listed text must fit in one frame; one that would be trimmed is refused, not cut or
        // split.
        if (text::trimLength(listed.text, frame::kSerialMaxTextBytes, listed.encoding) < chars)
            return std::nullopt;
        const text::EncodeResult encoded =
            text::encodeText(listed.text, listed.encoding, frame::kSerialMaxTextBytes, table);
        if (encoded.status != text::EncodeResult::Status::Ok)
            return std::nullopt;
        step = synthesisStep(listed.encoding, encoded.bytes, chars);
    } else {
        step = stepForFrame(listed.bytes);
    }
    // Set after the branches, because both assign the whole step and would overwrite these fields.
    step.repeat = listed.repeat;
    step.waitMs = listed.waitMs;
    return step;
}

} // namespace say
