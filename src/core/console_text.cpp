// The text frames of the controller: synthesis, encodings, chip cache, typed hex, markup.

#include "core/console_controller.h"

#include "protocol/frame.h"
#include "text/encoder.h"
#include "text/gbk.h"
#include "text/text_stats.h"
#include "tools/attribute_tags.h"
#include "tools/hex_text.h"

namespace core {

namespace {

constexpr int kDefaultSliderPosition = tools::kSliderDefault;

// The last index is a 16-bit number: a hand-typed frame may have at most 32767 bytes.
constexpr int kMaxTypedFrameBytes = 32767;
// The hex box's messages (tools/hex_text.h parses the box), translated for the window.
const char* const kHexFormat = QT_TRANSLATE_NOOP("core::ConsoleController", "格式不匹配，不是16进制数值");
const char* const kHexTooLong =
    QT_TRANSLATE_NOOP("core::ConsoleController", "编码太长：一帧最多容纳65533个字节，无法添加命令头");
const char* const kTypedFrameTooLong =
    QT_TRANSLATE_NOOP("core::ConsoleController", "编码太长：一帧最多可发送32767个字节");

} // namespace

bool ConsoleController::trimSelectionToFrame()
{
    view::TextBox& box = *m_v.sendText;
    if (box.selLength() == 0)
        box.setSelection(0, box.length());
    const int n = box.selLength();
    if (n == 0)
        return false;
    const int cut = text::trimLength(box.selText(), MaxTextBytes, EncodingMode);
    if (cut < n)
        box.setSelection(box.selStart(), cut);
    return true;
}

bool ConsoleController::EncodeText(int firstIndex)
{
    const text::EncodeResult result = text::encodeText(m_v.sendText->selText(), EncodingMode, MaxTextBytes,
                                                       text::tableDir(m_paths.programDir));
    if (result.status != text::EncodeResult::Status::Ok) {
        m_v.messages->showMessage(result.message);
        return false;
    }
    if (FrameBuff.size() < firstIndex + result.bytes.size())
        FrameBuff.resize(firstIndex + result.bytes.size(), '\0');
    std::copy(result.bytes.begin(), result.bytes.end(), FrameBuff.begin() + firstIndex);
    FrameByteCount = qint16(firstIndex + result.bytes.size());
    return true;
}

bool ConsoleController::sendSelectionFrame(frame::Command command, quint8 fourthByte)
{
    if (!trimSelectionToFrame())
        return false;
    // Room for the header and two bytes a character, the most any encoding needs.
    FrameBuff = QByteArray(2 * m_v.sendText->selLength() + frame::kHeaderSize, '\0');
    if (!EncodeText(frame::kHeaderSize))
        return false;
    frame::writeHeader(FrameBuff, FrameByteCount, command);
    FrameBuff[4] = char(fourthByte);
    SendLength = FrameByteCount;
    // Frames above 2000 bytes (only on the serial port) go out in two pieces.
    m_sender.send(QByteArrayView(FrameBuff).first(SendLength), FrameSender::Pieces::Split,
                  m_v.sendText->selText().left(session::kLabelUnits));
    m_v.sendText->setFocus();
    return true;
}

void ConsoleController::Command6_Click()
{
    m_playback.end();
    synthesizeSelection();
}

void ConsoleController::synthesizeSelection()
{
    m_v.sendText->setFocus();
    if (sendSelectionFrame(frame::Command::Synthesis, quint8(EncodingMode)))
        Q_EMIT synthesisSent(m_v.sendText->selText());
    m_v.synthesize->setEnabled(true);
    sendTextChanged();
}

void ConsoleController::Combo5_Click()
{
    const int index = m_v.encoding->value();
    if (frame::encodingOf(index))
        EncodingMode = qint16(index);
    rememberChoice([index](RememberedSettings& r) { r.setEncoding(index); });
    sendTextChanged();
}

void ConsoleController::sendTextChanged()
{
    if (!m_v.status || MaxTextBytes <= 0)
        return;
    view::TextBox& box = *m_v.sendText;
    // Nothing selected: "合成" takes the whole text, of which one frame holds at most
    // MaxTextBytes characters; one more tells whether it will be trimmed.
    const QString selection = box.selLength() > 0 ? box.selText() : box.leftText(MaxTextBytes + 1);
    // In Big5 the table that synthesis would read tells which characters it has no form for.
    std::optional<text::ConversionTable> table;
    if (EncodingMode == int(frame::Encoding::Big5))
        table = text::ConversionTable::load(text::tableDir(m_paths.programDir));
    const bool tableReadable = table && table->status() == text::ConversionTable::Status::Ok;
    const text::TextStats stats =
        text::analyze(selection, EncodingMode, MaxTextBytes, tableReadable ? &*table : nullptr);
    // Whole sentences for each case, so that a translation can word each as a whole.
    QString line;
    if (stats.trimmed && stats.unrepresentable > 0)
        line = tr("合成将发送 %1 个文本字节（超出一帧，截取前 %2 个字符），%3 个字符无法用所选编码表示")
                   .arg(stats.textBytes)
                   .arg(stats.keptChars)
                   .arg(stats.unrepresentable);
    else if (stats.trimmed)
        line = tr("合成将发送 %1 个文本字节（超出一帧，截取前 %2 个字符）")
                   .arg(stats.textBytes)
                   .arg(stats.keptChars);
    else if (stats.unrepresentable > 0)
        line = tr("合成将发送 %1 个文本字节，%2 个字符无法用所选编码表示")
                   .arg(stats.textBytes)
                   .arg(stats.unrepresentable);
    else
        line = tr("合成将发送 %1 个文本字节").arg(stats.textBytes);
    m_v.status->setTextStats(line);
}

// ---------------------------------------------------------------- chip cache

void ConsoleController::Command10_Click()
{
    m_playback.end();
    m_v.sendText->setFocus();
    m_v.synthesize->setEnabled(false);
    // The cache store carries the start segment where synthesis has its encoding byte.
    sendSelectionFrame(frame::Command::CacheStore, quint8(std::max(0, m_v.cacheSegment->value())));
    m_v.synthesize->setEnabled(true);
}

void ConsoleController::Command13_Click()
{
    m_playback.end();
    const int plays = std::max(0, m_v.cacheReplays->value()) + 1;
    const char p = char(frame::cachePlayByte(plays, EncodingMode));
    m_sender.send(frame::build(frame::Command::CachePlay, QByteArrayView(&p, 1)));
}

// ---------------------------------------------------------------- typed hex

std::optional<QByteArray> ConsoleController::typedBytes()
{
    const tools::HexParse parsed = tools::parseHex(m_v.hexEntry->text());
    if (!parsed.ok) {
        // The first character the box could not take is selected, so that the message points
        // at it when the box is shown again.
        m_v.hexEntry->setSelection(int(parsed.refusedAt), 1);
        m_v.hexEntry->setFocus();
        m_v.messages->showMessage(tr(kHexFormat));
        return std::nullopt;
    }
    if (parsed.bytes.isEmpty())
        return std::nullopt;
    return parsed.bytes;
}

void ConsoleController::sendTypedFrame(const QByteArray& frame)
{
    if (frame.size() > kMaxTypedFrameBytes) {
        m_v.messages->showMessage(tr(kTypedFrameTooLong));
        return;
    }
    FrameBuff = frame;
    m_sender.send(FrameBuff);
}

void ConsoleController::Command29_Click()
{
    m_playback.end();
    if (const std::optional<QByteArray> bytes = typedBytes())
        sendTypedFrame(*bytes);
}

void ConsoleController::Command30_Click()
{
    m_playback.end();
    const std::optional<QByteArray> bytes = typedBytes();
    if (!bytes)
        return;
    const std::optional<QByteArray> frame = tools::withSynthesisHeader(*bytes, EncodingMode);
    if (!frame) {
        m_v.messages->showMessage(tr(kHexTooLong));
        return;
    }
    sendTypedFrame(*frame);
}

// ---------------------------------------------------------------- speech attributes

void ConsoleController::sendMarkup(const QByteArray& tag)
{
    m_sender.send(tools::markupFrame(tag));
}

void ConsoleController::sliderChanged(view::ValueControl* slider, char letter)
{
    m_playback.end();
    if (!MarkupSendEnabled)
        return;
    sendMarkup(tools::sliderTag(letter, slider->value()));
}

void ConsoleController::HScroll1_Change()
{
    sliderChanged(m_v.volume, 'v');
}

void ConsoleController::HScroll2_Change()
{
    sliderChanged(m_v.speed, 's');
}

void ConsoleController::HScroll3_Change()
{
    sliderChanged(m_v.tone, 't');
}

void ConsoleController::Combo4_Click()
{
    const int index = m_v.voice->value();
    if (index < 0 || index > 5)
        return;
    sendMarkup(tools::voiceTag(index));
}

void ConsoleController::Command34_Click()
{
    m_playback.end();
    MarkupSendEnabled = false;
    // Volume, then tone, then speed; their change handlers run and send nothing meanwhile.
    const std::pair<view::ValueControl*, void (ConsoleController::*)()> sliders[] = {
        {m_v.volume, &ConsoleController::HScroll1_Change},
        {m_v.tone, &ConsoleController::HScroll3_Change},
        {m_v.speed, &ConsoleController::HScroll2_Change},
    };
    for (const auto& [slider, handler] : sliders) {
        if (slider->value() != kDefaultSliderPosition) {
            slider->setValue(kDefaultSliderPosition);
            (this->*handler)();
        }
    }
    MarkupSendEnabled = true;
    sendMarkup(tools::resetTag());
}

} // namespace core
