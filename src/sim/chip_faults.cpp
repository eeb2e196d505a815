#include "sim/chip_faults.h"

#include "sim/virtual_chip.h"

namespace sim {

bool ChipFaults::any() const
{
    return refuseEvery > 0 || refuseShare > 0 || neverAnswer || answerLateMs > 0 || busyAfterMs > 0 ||
           garbleEvery > 0 || dropLineEvery > 0 || startInStandby;
}

FrameRefusal::FrameRefusal(const ChipFaults& faults)
    : m_every(faults.refuseEvery), m_share(faults.refuseShare), m_random(faults.seed)
{
}

bool FrameRefusal::refuse()
{
    ++m_frames;
    // Drawn for every frame, so that which frames the share refuses does not depend on the
    // count of every Nth.
    const bool drawn = m_share > 0 && m_draw(m_random) < m_share;
    return drawn || (m_every > 0 && m_frames % quint64(m_every) == 0);
}

void ByteGarbler::garble(QByteArray& bytes)
{
    if (m_every <= 0)
        return;
    for (char& c : bytes) {
        if (++m_bytes % quint64(m_every) == 0)
            c = char(std::uint8_t(c) ^ VirtualChip::kGarbleMask);
    }
}

} // namespace sim
