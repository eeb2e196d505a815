/*
 * Holds the parts of the in-memory controls that need more than a line: text boxes keep their
 * selection inside their text, and a window hands out pointers to its own controls, so whatever
 * works through them changes the objects a test reads.
 */
#include "support/memory_views.h"

#include "log/log_store.h"

#include <algorithm>

namespace view {

QString MemoryLogBox::text() const
{
    // Read from the store at each call, so the store must outlive its use here.
    return m_store ? m_store->text() : QString();
}

void MemoryTextBox::setText(const QString& text)
{
    m_text = text;
    m_selStart = 0;
    m_selLength = 0;
}

void MemoryTextBox::setSelection(int start, int length)
{
    // Clamped as a text box clamps them.
    m_selStart = std::clamp(start, 0, int(m_text.size()));
    // Uses the start already clamped: in five characters, (3, 10) gives start 3, length 2.
    m_selLength = std::clamp(length, 0, int(m_text.size()) - m_selStart);
}

MemoryWindow::MemoryWindow()
{
    Text3.setText(QStringLiteral("欢迎光临\r\n"));
    Text5.setText(
        QStringLiteral("FD 00 1E 01 01 BB B6 D3 AD B9 DB BF B4 D3 EF D2 F4 BA CF B3 C9 CF B5 CD B3 B5 C4 D1 "
                       "DD CA BE A3 A1\r\n"));
}

// The pointers are valid only while this window lives.
Views MemoryWindow::views()
{
    Views v;
    v.sendText = &Text3;
    v.workLog = &Text4;
    v.hexEntry = &Text5;
    v.playbackSeconds = &Text2;
    v.port = &Combo1;
    v.lineSpeed = &Combo2;
    v.voice = &Combo4;
    v.encoding = &Combo5;
    v.cacheSegment = &Combo6;
    v.cacheReplays = &Combo7;
    v.interpretReplies = &Check1;
    v.hexPrefix = &Check5;
    v.timeStamps = &Check6;
    v.bridgeTransport = &Option4;
    v.volume = &HScroll1;
    v.speed = &HScroll2;
    v.tone = &HScroll3;
    v.synthesize = &Command6;
    v.messages = &messages;
    v.status = &status;
    return v;
}

} // namespace view
