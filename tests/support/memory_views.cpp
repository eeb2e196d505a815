/*
 * Holds the parts of the in-memory window that need more than one line: the text box's selection
 * rules, the starting texts and the table of pointers given to the console.
 */
#include "support/memory_views.h"

#include <algorithm>

namespace view {

void MemoryTextBox::setText(const QString& text)
{
    m_text = text;
    m_selStart = 0;
    m_selLength = 0;
}

// Start is clamped first because the length may only cover what is left after it: in a text of 10,
// start 8 and length 5 select 2 characters.
void MemoryTextBox::setSelection(int start, int length)
{
    // Clamped as a text box clamps them.
    m_selStart = std::clamp(start, 0, int(m_text.size()));
    m_selLength = std::clamp(length, 0, int(m_text.size()) - m_selStart);
}

MemoryWindow::MemoryWindow()
{
    Text3.setText(QStringLiteral("欢迎光临\r\n"));
    Text5.setText(
        QStringLiteral("FD 00 1E 01 01 BB B6 D3 AD B9 DB BF B4 D3 EF D2 F4 BA CF B3 C9 CF B5 CD B3 B5 C4 D1 "
                       "DD CA BE A3 A1\r\n"));
}

// The result points into this window's own members, so the window must outlive whoever uses it.
Views MemoryWindow::views()
{
    Views v;
    v.Text3 = &Text3;
    v.Text4 = &Text4;
    v.Text5 = &Text5;
    v.Text2 = &Text2;
    v.Combo1 = &Combo1;
    v.Combo2 = &Combo2;
    v.Combo4 = &Combo4;
    v.Combo5 = &Combo5;
    v.Combo6 = &Combo6;
    v.Combo7 = &Combo7;
    v.Check1 = &Check1;
    v.Check5 = &Check5;
    v.Check6 = &Check6;
    v.Option4 = &Option4;
    v.HScroll1 = &HScroll1;
    v.HScroll2 = &HScroll2;
    v.HScroll3 = &HScroll3;
    v.Command6 = &Command6;
    v.messages = &messages;
    v.status = &status;
    return v;
}

} // namespace view
