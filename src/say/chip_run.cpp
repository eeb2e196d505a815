#include "say/chip_run.h"

#include "protocol/frame.h"
#include "protocol/reply_codes.h"
#include "say/interrupt_signals.h"
#include "say/say_output.h"
#include "serial/burst_gatherer.h"
#include "serial/reply_interpreter.h"
#include "serial/serial_link.h"

#include <QCoreApplication>

#include <algorithm>

namespace say {

namespace {

// After Ctrl+C the stop frame's answer is awaited this long at most.
constexpr int kStopWaitMs = 2000;

} // namespace

ChipRun::ChipRun(serial::SerialLink& link, const Options& options, Output& output, double chipTimeScale,
                 QObject* parent)
    : QObject(parent), m_link(link), m_options(options), m_output(output),
      m_timeScale(chipTimeScale > 0 ? chipTimeScale : 1.0),
      m_bursts(std::make_unique<serial::BurstGatherer>(link))
{
    m_timer.setSingleShot(true);
    // A coarse timer may end up to 5 % early: a frame would be told unanswered before its
    // --timeout, and a paced gap of an hour cut by minutes.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { expired(); });
    connect(&m_link, &serial::SerialLink::readyRead, m_bursts.get(), &serial::BurstGatherer::bytesArrived);
    connect(m_bursts.get(), &serial::BurstGatherer::burstComplete, this, &ChipRun::burstComplete);
    // With the device gone the frames still to come can never reach the line: a port failure.
    connect(&m_link, &serial::SerialLink::lost, this, [this](const QString& reason) {
        finish(kExitPort, QCoreApplication::translate("tqx-say", "the device went away: %1").arg(reason));
    });
}

ChipRun::~ChipRun() = default;

void ChipRun::interrupt()
{
    if (m_finished)
        return;
    if (stopping() || !m_link.isOpen()) {
        finish(kExitInterrupt, QCoreApplication::translate("tqx-say", "interrupted"));
        return;
    }
    sendStop(frame::control(frame::Command::Stop));
    m_timer.start(std::min(m_options.timeoutMs, kStopWaitMs));
}

void ChipRun::burstComplete()
{
    if (m_finished || !m_link.isOpen())
        return;
    const QByteArray burst = m_link.readAll();
    if (burst.isEmpty())
        return;
    const QList<serial::ReplyLine> lines = serial::interpretBurst(burst, QString());
    burstRead(lines);
    for (const serial::ReplyLine& line : lines) {
        if (m_finished)
            return;
        replied(line);
    }
}

bool ChipRun::finishing()
{
    if (m_finished)
        return false;
    m_finished = true;
    m_timer.stop();
    m_bursts->cancel();
    return true;
}

void ChipRun::stopAnswered(std::uint8_t code)
{
    if (code == reply::kReceived || code == reply::kReceiveFailed)
        finish(kExitInterrupt,
               QCoreApplication::translate("tqx-say", "interrupted; the chip was told to stop"));
}

void ChipRun::stopUnanswered()
{
    finish(kExitInterrupt,
           QCoreApplication::translate("tqx-say", "interrupted; the chip did not answer the stop frame"));
}

void stopOnInterrupt(InterruptSignals& interrupts, Output& output, ChipRun& run)
{
    output.setInterruptFd(interrupts.fd());
    QObject::connect(&interrupts, &InterruptSignals::interrupted, &run, [&output] { output.stopWaiting(); });
    QObject::connect(&interrupts, &InterruptSignals::interrupted, &run, &ChipRun::interrupt);
}

} // namespace say
