#include "core/continuous_playback.h"

#include "core/views.h"
#include "text/frame_cut.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace core {

int bridgePieceLength(QStringView rest, int maxTextBytes, int encodingMode)
{
    // The cut of tqx-say's long texts: never inside a character, a tag or a prompt-tone name,
    // so that the chip never gets "…[v" in one piece and "5]…" in the next.
    return text::nextFrameLength(rest, maxTextBytes, encodingMode);
}

ContinuousPlayback::ContinuousPlayback(Host& host, std::unique_ptr<demo::StepTimer> timer, QObject* parent)
    : QObject(parent), m_host(host), m_timer(timer ? std::move(timer) : std::make_unique<demo::QtStepTimer>())
{
}

ContinuousPlayback::~ContinuousPlayback()
{
    m_timer->cancel();
}

void ContinuousPlayback::setTimer(std::unique_ptr<demo::StepTimer> timer)
{
    m_timer->cancel();
    m_counting = false;
    m_timer = timer ? std::move(timer) : std::make_unique<demo::QtStepTimer>();
}

bool ContinuousPlayback::secondsAccepted(QStringView typed)
{
    return std::all_of(typed.begin(), typed.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

bool ContinuousPlayback::secondsWorthRemembering(QStringView typed)
{
    return !typed.isEmpty() && typed.size() <= kMaxSecondsDigits && secondsAccepted(typed) &&
           typed.toInt() >= 1;
}

bool ContinuousPlayback::start(const QString& typed)
{
    if (!typed.isEmpty())
        startCountdown(typed.toDouble());
    if (!(m_seconds > 0))
        return false;
    m_host.synthesizeSelection();
    m_pending = true;
    return true;
}

void ContinuousPlayback::onIdleReply()
{
    if (!m_pending)
        return;
    m_host.synthesizeSelection();
    if (m_seconds > 0)
        m_pending = true;
}

bool ContinuousPlayback::onBridgeAcknowledged()
{
    if (!m_pending)
        return false;
    // The rest of the text after the piece sent last; an empty rest leaves the caret at the end.
    view::TextBox& box = m_host.sendText();
    const int start = box.selStart() + box.selLength();
    const QString text = box.text();
    const int piece = start < text.size() ? m_host.pieceLength(QStringView(text).mid(start)) : 0;
    box.setSelection(start, piece);
    if (piece > 0)
        m_host.synthesizeSelection();
    m_pending = box.selStart() + box.selLength() < box.length();
    return true;
}

void ContinuousPlayback::stop()
{
    m_pending = false;
    m_counting = false;
    m_timer->cancel();
}

QString ContinuousPlayback::statusText() const
{
    // With 0 in the box the timer runs for one tick with nothing to count.
    if (!m_counting || !(m_seconds > 0))
        return QString();
    const auto left = qint64(std::ceil(m_seconds));
    // The window's translation keeps these texts with the controller's.
    return m_pending ? QCoreApplication::translate("core::ConsoleController", "内部连续播放中，剩余 %1 秒")
                           .arg(left)
                     : QCoreApplication::translate("core::ConsoleController",
                                                   "内部连续播放已结束，倒计时剩余 %1 秒")
                           .arg(left);
}

void ContinuousPlayback::startCountdown(double seconds)
{
    m_seconds = seconds;
    m_counting = true;
    m_timer->start(kTickMs, [this] { tick(); });
}

void ContinuousPlayback::tick()
{
    m_seconds -= 1;
    if (m_seconds > 0) {
        m_timer->start(kTickMs, [this] { tick(); });
    } else {
        m_pending = false;
        m_counting = false;
    }
    Q_EMIT ticked();
}

} // namespace core
