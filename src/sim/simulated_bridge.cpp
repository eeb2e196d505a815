/*
 * Keeps the whole board in one state behind one mutex, which the device handles, the voice link
 * and the public calls share. A written report is logged, brings the chip up to the present and
 * then either adds to a frame being gathered or sends bytes to the chip. The answers go into the
 * queue of each live device, stamped with the board time they fall due, and reads take them from
 * there. No thread here drives the chip: it moves on when a call pumps it, and a waiting read
 * wakes for the chip's deadlines to do so. Calls that may change what a waiting read would find
 * notify the condition variable.
 */
#include "sim/simulated_bridge.h"

#include "bridge/bridge_reports.h"
#include "protocol/frame.h"
#include "protocol/reply_codes.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace sim {
namespace detail {

using Clock = std::chrono::steady_clock;

constexpr int kInputReportBytes = 33;

struct Input {
    // Board time, not wall time: a read hands the code out no earlier than this.
    qint64 dueMs;
    std::uint8_t code;
};

// One open device's share of the input reports.
struct DeviceQueue {
    // The board's generation at the time of opening; once the two differ the handle is dead for
    // good.
    quint64 generation = 0;
    std::deque<Input> inputs;
    bool interrupted = false; // the next (or the waiting) read returns 0
};

// Owned jointly by the bridge and its devices, so a device may outlive the bridge. The methods
// take no lock themselves: the caller holds the mutex, except in the constructor, when nobody else
// knows the board yet.
struct BridgeBoard {
    // The argument is moved into options, the first member, so the other members are set from
    // options and no longer from o. powerOn() waits for the body because now() needs start and
    // scale.
    explicit BridgeBoard(SimulatedBridge::Options o)
        : options(std::move(o)), chip(options.chip), start(Clock::now()),
          scale(options.timeScale > 0 ? options.timeScale : 1.0), acks(options.acknowledgements)
    {
        powerOn();
    }

    qint64 now() const
    {
        if (options.manualClock)
            return manualNow;
        const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start);
        // At scale 2, 500 ms of real time are 1000 ms on the board; fractions of a millisecond are
        // cut off.
        return qint64(elapsed.count() * scale);
    }

    // The inverse of now() for the real clock: at scale 2, board time 1000 lies 500 ms after
    // start.
    Clock::time_point wallTime(qint64 ms) const
    {
        // Rounded up, so that a wait for board time ms never ends before it.
        return start +
               std::chrono::ceil<Clock::duration>(std::chrono::duration<double, std::milli>(ms / scale));
    }

    // A handle opened in generation 1 fails after an unplug, which makes it 2, and still fails
    // once the cable is back, because plugging in does not restore the number.
    bool alive(const DeviceQueue& q) const { return !gone && plugged && q.generation == generation; }

    // The chip's power-up code goes nowhere: no device is open to hear it.
    void powerOn()
    {
        chip.powerOn(now());
        // Taken out and dropped here, or the next forwardChipOutput() would give it to a device
        // opened since.
        chip.takeOutput();
        collectVoice();
    }

    // Each live device gets a copy of its own; with none open the code is lost.
    void enqueue(std::uint8_t code, qint64 dueMs)
    {
        for (const std::shared_ptr<DeviceQueue>& q : queues) {
            if (!alive(*q))
                continue;
            // Keeps each queue in order of due time, as read() looks only at the front. Behind an
            // acknowledgement due at 50, a chip code made at 20 becomes due at 50 too.
            const qint64 due = q->inputs.empty() ? dueMs : std::max(dueMs, q->inputs.back().dueMs);
            q->inputs.push_back(Input{due, code});
        }
    }

    void forwardChipOutput(qint64 nowMs)
    {
        for (const char b : chip.takeOutput())
            enqueue(std::uint8_t(b), nowMs);
        collectVoice();
    }

    // What the chip asks of its voice is handed to the voice's own thread.
    void collectVoice()
    {
        if (!voice)
            return;
        const QList<VoiceCommand> more = chip.takeVoiceCommands();
        if (more.isEmpty())
            return;
        // Added to what is there, since forward() may not have run since the last batch. It takes
        // everything at once, so a later posted call may find the list empty.
        voiceCommands += more;
        // Posted and not called directly: the caller holds the board's mutex, which forward()
        // locks as well, and the voice has to run on its own thread.
        QMetaObject::invokeMethod(voice, voiceWanted, Qt::QueuedConnection);
    }

    // Whatever the chip produced on the way to nowMs is queued with nowMs as its due time, so a
    // caller that looks at its queue next already finds it.
    void pump(qint64 nowMs)
    {
        chip.advance(nowMs);
        forwardChipOutput(nowMs);
    }

    // Works out one due time from delay, pace and burst. With a delay of 10, a pace of 20 and the
    // last answer due at 100, a report at 95 gives max(105, 120) = 120; bursts of 50 then round
    // that up to 150.
    void acknowledge(qint64 nowMs)
    {
        if (acks.never)
            return;
        qint64 due = std::max(nowMs + std::max(0, acks.delayMs), lastAckDueMs + std::max(0, acks.paceMs));
        if (acks.burstMs > 0)
            due = (due + acks.burstMs - 1) / acks.burstMs * acks.burstMs; // the next burst
        // Stored after the rounding, so the pace counts from the time the last answer is really
        // let out. All copies share this one due time.
        lastAckDueMs = due;
        for (int i = 0; i < std::max(1, acks.copies); ++i)
            enqueue(reply::kBridgeAck, due);
    }

    void record(SimulatedBridge::Event::Kind kind, qint64 ms, QByteArray bytes)
    {
        if (options.keepHistory)
            events.append(SimulatedBridge::Event{ms, kind, std::move(bytes)});
    }

    // The answer tells the state before the frame, so it is chosen and queued before the chip
    // receives the bytes; what the chip says to them then comes behind it.
    void toChip(const QByteArray& bytes, qint64 nowMs)
    {
        const bool statusQuery = bytes.startsWith(frame::control(frame::Command::StatusQuery));
        std::uint8_t code = reply::kBridgeWasIdle;
        switch (chip.state()) {
        case VirtualChip::State::Idle:
        case VirtualChip::State::Standby:
            code = reply::kBridgeWasIdle;
            break;
        case VirtualChip::State::Paused:
            code = reply::kBridgeWasPaused;
            break;
        case VirtualChip::State::Speaking:
            // Only a speaking chip answers a status query differently; idle or paused, the query
            // gets the same code as any frame.
            code = statusQuery ? reply::kBridgeHardwarePlaying : reply::kBridgeWasPlaying;
            break;
        }
        enqueue(code, nowMs);
        if (options.keepHistory)
            frames.append(bytes);
        record(SimulatedBridge::Event::Kind::ToChip, nowMs, bytes);
        chip.receive(bytes, nowMs);
        forwardChipOutput(nowMs);
    }

    void take(QByteArrayView report)
    {
        const qint64 nowMs = now();
        if (options.keepHistory)
            reports.append(report.toByteArray());
        record(SimulatedBridge::Event::Kind::Written, nowMs, report.toByteArray());
        // Before the report is weighed, so that speech which has ended by now no longer counts as
        // speaking and its codes are queued ahead of this report's answers.
        pump(nowMs);
        // Without a marker byte the report is only logged; write() still counts it as written.
        if (report.size() < 2)
            return;
        const auto marker = std::uint8_t(report[1]);
        if (marker == bridge::kFullMarker) {
            assembly += report.sliced(2, std::min<qsizetype>(bridge::kFullReportBytes, report.size() - 2));
            acknowledge(nowMs);
        } else if (marker == bridge::kLastMarker) {
            // The length byte is held to 30 and to what the report really carries: a length of 40
            // in a 33-byte report gives 30, a length of 20 in a 10-byte report gives 7.
            const qsizetype count =
                report.size() < 3 ? 0 : std::min<qsizetype>({std::uint8_t(report[2]), 30, report.size() - 3});
            // A report of two bytes has nothing at index 3; starting at its end with a count of 0
            // keeps the slice within bounds.
            assembly += report.sliced(std::min<qsizetype>(3, report.size()), count);
            // Queued before toChip(), so the acknowledgement comes ahead of the state code.
            if (acks.lastReports)
                acknowledge(nowMs);
            const QByteArray whole = assembly;
            assembly.clear();
            toChip(whole, nowMs);
        } else {
            // The byte at index 1 is data here and goes along with the others. A frame being
            // gathered is left as it is.
            toChip(report.sliced(1, std::min<qsizetype>(3, report.size() - 1)).toByteArray(), nowMs);
        }
    }

    SimulatedBridge::Options options;
    // Guards what changes after construction; options and scale stay as they were made.
    mutable std::mutex mutex;
    std::condition_variable changed;
    VirtualChip chip;
    Clock::time_point start;
    double scale;
    qint64 manualNow = 0;
    bool plugged = true;
    bool gone = false;
    quint64 generation = 1; // bumped by every unplug: handles from before stay dead
    SimulatedBridge::Acknowledgements acks;
    qint64 lastAckDueMs = 0;
    QList<SimulatedBridge::Event> events;
    // Bytes of full reports waiting for their last report. One buffer for the board, not one per
    // device; an unplug empties it.
    QByteArray assembly;
    std::vector<std::shared_ptr<DeviceQueue>> queues;
    QList<QByteArray> reports;
    QList<QByteArray> frames;
    int opens = 0;
    QObject* voice = nullptr; // the voice's link, on its own thread; null without a voice
    std::function<void()> voiceWanted;
    QList<VoiceCommand> voiceCommands; // for the voice, not yet taken
};

namespace {

// The board's chip and its voice: commands go from the board (any thread, under its lock) to
// the voice (this object's thread), played-out reports back under the lock.
class BridgeVoice : public QObject {
public:
    // Holds the board weakly, so that the voice does not keep it alive; each use locks the pointer
    // first and does nothing if the board is gone.
    BridgeVoice(std::weak_ptr<BridgeBoard> board, ChipVoiceOptions options, ChipVoiceFactory factory,
                std::function<void(const QString&)> notice)
        : m_board(std::move(board)), m_options(std::move(options)), m_factory(std::move(factory)),
          m_notice(std::move(notice))
    {
    }

    void forward()
    {
        using Kind = VoiceCommand::Kind;
        const std::shared_ptr<BridgeBoard> board = m_board.lock();
        if (!board)
            return;
        QList<VoiceCommand> commands;
        {
            // Held for the exchange only: make() and the playedOut callback lock the same mutex,
            // so the commands are performed without it.
            std::lock_guard lock(board->mutex);
            commands = std::exchange(board->voiceCommands, {});
        }
        auto from = commands.begin();
        // As the pty chip's: no voice until the chip first has something to say.
        if (!m_voice) {
            // What comes before the first Speak or Tags is dropped, as there is no voice yet for
            // it to act on: of Stop, Speak only the Speak is performed.
            from = std::find_if(from, commands.end(), [](const VoiceCommand& c) {
                return c.kind == Kind::Speak || c.kind == Kind::Tags;
            });
            if (from == commands.end() || !make(*board))
                return;
        }
        for (auto it = from; it != commands.end(); ++it)
            m_voice->perform(*it);
    }

private:
    bool make(BridgeBoard& board)
    {
        if (!m_factory)
            return false;
        ChipVoiceHost host;
        // Tells the chip that the speech is over, then pumps so that the codes this brings reach
        // the devices, and wakes their reads.
        host.playedOut = [this](quint64 id) {
            if (const std::shared_ptr<BridgeBoard> b = m_board.lock()) {
                std::lock_guard lock(b->mutex);
                const qint64 nowMs = b->now();
                b->chip.speechPlayedOut(id, nowMs);
                b->pump(nowMs);
                b->changed.notify_all();
            }
        };
        host.notice = m_notice;
        QString error;
        // The factory is used up by the first try, whether it succeeds or not; after a failure
        // later calls return false at the check above.
        m_voice = std::exchange(m_factory, {})(m_options, std::move(host), &error);
        if (m_voice)
            return true;
        {
            // The chip goes on without a voice. The lock ends before the notice is given, so the
            // receiver may call the bridge.
            std::lock_guard lock(board.mutex);
            const qint64 nowMs = board.now();
            board.chip.dropVoice(nowMs);
            board.pump(nowMs);
            board.changed.notify_all();
        }
        if (m_notice)
            m_notice(
                QCoreApplication::translate("sim::SimulatedBridge",
                                            "USB桥上的虚拟芯片无法发声，按估计计时\n"
                                            "USB桥上的虚拟芯片无法发声：%1。它不出声地说话，时长按估计。")
                    .arg(error));
        return false;
    }

    std::weak_ptr<BridgeBoard> m_board;
    ChipVoiceOptions m_options;
    ChipVoiceFactory m_factory;
    std::function<void(const QString&)> m_notice;
    // Declared last and so destroyed first, while the members its callback uses still exist.
    std::unique_ptr<ChipVoice> m_voice;
};

} // namespace

namespace {

const QString kUnplugged = QStringLiteral("USB桥已拔出");

// Shares the board, so after the bridge is gone its calls still find a valid one, marked gone, and
// fail in the ordinary way. The board's mutex and the error mutex are never held together.
class SimulatedDevice : public bridge::HidDevice {
public:
    SimulatedDevice(std::shared_ptr<BridgeBoard> board, std::shared_ptr<DeviceQueue> queue)
        : m_board(std::move(board)), m_queue(std::move(queue))
    {
    }

    ~SimulatedDevice() override
    {
        std::lock_guard lock(m_board->mutex);
        std::erase(m_board->queues, m_queue);
    }

    int write(QByteArrayView report) override
    {
        {
            std::lock_guard lock(m_board->mutex);
            if (m_board->alive(*m_queue)) {
                m_board->take(report);
                // A read waiting on another thread may have chosen its wake time before these
                // codes were queued.
                m_board->changed.notify_all();
                return int(report.size());
            }
        }
        setError(kUnplugged);
        return -1;
    }

    // Returns 33 with a report, 0 on timeout or interruption, -1 when the handle is dead. Each
    // pass checks in that order of weight: dead handle, interruption, code due, time up. So a
    // timeout of 0 still gets what is already due.
    int read(QByteArray& report, int timeoutMs) override
    {
        std::unique_lock lock(m_board->mutex);
        BridgeBoard& b = *m_board;
        // The timeout is real time, whatever the board's scale or clock.
        const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (!b.alive(*m_queue)) {
                lock.unlock();
                setError(kUnplugged);
                return -1;
            }
            // Cleared as it is seen, so one interruption ends one read; one that came before the
            // read began ends that read at once.
            if (std::exchange(m_queue->interrupted, false))
                return 0;
            const qint64 nowMs = b.now();
            b.pump(nowMs);
            std::deque<Input>& inputs = m_queue->inputs;
            if (!inputs.empty() && inputs.front().dueMs <= nowMs) {
                report = QByteArray(kInputReportBytes, '\0');
                report[1] = char(inputs.front().code);
                b.record(SimulatedBridge::Event::Kind::Read, nowMs, QByteArray(1, char(inputs.front().code)));
                inputs.pop_front();
                return kInputReportBytes;
            }
            if (Clock::now() >= giveUp)
                return 0;
            // Sleeps until the earliest of give-up time, first queued code and chip deadline. At
            // scale 2, with a code due at 1000 and a deadline at 600, it wakes 300 ms after start
            // to pump the chip. A negative deadline means there is none.
            Clock::time_point wake = giveUp;
            // A manual clock only moves by advanceClock(), which wakes this wait itself.
            if (!b.options.manualClock) {
                if (!inputs.empty())
                    wake = std::min(wake, b.wallTime(inputs.front().dueMs));
                if (const qint64 deadline = b.chip.nextDeadlineMs(); deadline >= 0)
                    wake = std::min(wake, b.wallTime(deadline));
            }
            // Releases the lock while waiting. Waking proves nothing by itself, so the loop checks
            // everything again.
            b.changed.wait_until(lock, wake);
        }
    }

    QString lastError() const override
    {
        std::lock_guard lock(m_errorMutex);
        return m_error;
    }

    bool canInterruptRead() const override { return true; }
    void interruptRead() override
    {
        std::lock_guard lock(m_board->mutex);
        // Set under the lock, so it cannot fall between a read's check and its wait and be missed.
        m_queue->interrupted = true;
        m_board->changed.notify_all();
    }

private:
    void setError(const QString& text)
    {
        std::lock_guard lock(m_errorMutex);
        m_error = text;
    }

    std::shared_ptr<BridgeBoard> m_board;
    std::shared_ptr<DeviceQueue> m_queue;
    mutable std::mutex m_errorMutex;
    QString m_error;
};

} // namespace
} // namespace detail

using detail::BridgeBoard;

SimulatedBridge::SimulatedBridge() : SimulatedBridge(Options()) {}

SimulatedBridge::SimulatedBridge(Options options) : m_board(std::make_shared<BridgeBoard>(std::move(options)))
{
}

// Waiting reads wake and fail. The voice pointer is cleared first, so nothing more is posted to
// it, and the voice is destroyed outside the lock because its playedOut callback may be waiting
// for that lock.
SimulatedBridge::~SimulatedBridge()
{
    {
        std::lock_guard lock(m_board->mutex);
        m_board->gone = true;
        m_board->voice = nullptr;
        m_board->changed.notify_all();
    }
    m_voice.reset();
}

void SimulatedBridge::enableVoice(ChipVoiceOptions options, ChipVoiceFactory factory,
                                  std::function<void(const QString& text)> notice)
{
    // A second call, or one with an empty factory, changes nothing.
    if (m_voice || !factory)
        return;
    options.timeScale = m_board->scale;
    auto* voice = new detail::BridgeVoice(m_board, std::move(options), std::move(factory), std::move(notice));
    m_voice.reset(voice);
    std::lock_guard lock(m_board->mutex);
    m_board->voice = voice;
    // The plain pointer holds because the voice is also the context object of the posted call: Qt
    // drops calls still pending when that object is destroyed.
    m_board->voiceWanted = [voice] { voice->forward(); };
    m_board->chip.setVoiced(true);
}

QList<bridge::HidDeviceInfo> SimulatedBridge::enumerate(quint16 vendorId, quint16 productId)
{
    std::lock_guard lock(m_board->mutex);
    // 0 matches any id, as with hidapi.
    const bool vendorMatches = vendorId == 0 || vendorId == bridge::kBridgeVendorId;
    const bool productMatches = productId == 0 || productId == bridge::kBridgeProductId;
    if (!m_board->plugged || !vendorMatches || !productMatches)
        return {};
    return {bridge::HidDeviceInfo{m_board->options.path, bridge::kBridgeVendorId, bridge::kBridgeProductId}};
}

std::unique_ptr<bridge::HidDevice> SimulatedBridge::open(const QString& path, QString* error)
{
    std::lock_guard lock(m_board->mutex);
    if (!m_board->plugged || path != m_board->options.path) {
        if (error)
            *error = QStringLiteral("设备不存在：%1").arg(path);
        return nullptr;
    }
    auto queue = std::make_shared<detail::DeviceQueue>();
    queue->generation = m_board->generation;
    m_board->queues.push_back(queue);
    ++m_board->opens;
    return std::make_unique<detail::SimulatedDevice>(m_board, std::move(queue));
}

// Raising the generation kills the open handles, which stay in the list until their owners delete
// them. A half-gathered frame is lost, and waiting reads wake to fail.
void SimulatedBridge::unplug()
{
    std::lock_guard lock(m_board->mutex);
    if (!m_board->plugged)
        return;
    m_board->plugged = false;
    ++m_board->generation;
    m_board->assembly.clear();
    m_board->changed.notify_all();
}

void SimulatedBridge::plug()
{
    std::lock_guard lock(m_board->mutex);
    if (m_board->plugged)
        return;
    m_board->plugged = true;
    m_board->powerOn();
    m_board->changed.notify_all();
}

bool SimulatedBridge::plugged() const
{
    std::lock_guard lock(m_board->mutex);
    return m_board->plugged;
}

void SimulatedBridge::setAcknowledgements(const Acknowledgements& acks)
{
    std::lock_guard lock(m_board->mutex);
    m_board->acks = acks;
}

SimulatedBridge::Acknowledgements SimulatedBridge::acknowledgements() const
{
    std::lock_guard lock(m_board->mutex);
    return m_board->acks;
}

void SimulatedBridge::setAckDelayMs(int ms)
{
    std::lock_guard lock(m_board->mutex);
    m_board->acks.delayMs = std::max(0, ms);
}

void SimulatedBridge::setAckPaceMs(int ms)
{
    std::lock_guard lock(m_board->mutex);
    m_board->acks.paceMs = std::max(0, ms);
}

void SimulatedBridge::setSilent(bool silent)
{
    std::lock_guard lock(m_board->mutex);
    m_board->acks.never = silent;
}

void SimulatedBridge::setAcknowledgesLastReports(bool acknowledges)
{
    std::lock_guard lock(m_board->mutex);
    m_board->acks.lastReports = acknowledges;
}

qint64 SimulatedBridge::nowMs() const
{
    std::lock_guard lock(m_board->mutex);
    return m_board->now();
}

// Time jumps in one step and never goes back. Codes the chip makes on the way are stamped with the
// new time, so a test that needs finer times has to advance in smaller steps.
void SimulatedBridge::advanceClock(qint64 ms)
{
    std::lock_guard lock(m_board->mutex);
    if (!m_board->options.manualClock || ms <= 0)
        return;
    m_board->manualNow += ms;
    m_board->pump(m_board->manualNow);
    m_board->changed.notify_all();
}

// f must not call the bridge or its devices, as the mutex it runs under is not recursive. The pump
// afterwards sends on what f made the chip say.
void SimulatedBridge::withChip(const std::function<void(VirtualChip&)>& f)
{
    std::lock_guard lock(m_board->mutex);
    f(m_board->chip);
    m_board->pump(m_board->now());
    m_board->changed.notify_all();
}

// The state as of the last pump; asking does not run the chip on.
VirtualChip::State SimulatedBridge::chipState() const
{
    std::lock_guard lock(m_board->mutex);
    return m_board->chip.state();
}

QList<QByteArray> SimulatedBridge::reportsReceived() const
{
    std::lock_guard lock(m_board->mutex);
    return m_board->reports;
}

QList<QByteArray> SimulatedBridge::framesToChip() const
{
    std::lock_guard lock(m_board->mutex);
    return m_board->frames;
}

// Frames handed to the chip are in events() but left out here.
QStringList SimulatedBridge::traffic() const
{
    std::lock_guard lock(m_board->mutex);
    QStringList traffic;
    for (const Event& e : m_board->events) {
        if (e.kind == Event::Kind::Written)
            traffic << QStringLiteral("W ") +
                           QString::fromLatin1(
                               e.bytes.first(std::min<qsizetype>(2, e.bytes.size())).toHex(' ').toUpper());
        else if (e.kind == Event::Kind::Read)
            traffic << QStringLiteral("R ") + QString::fromLatin1(e.bytes.toHex().toUpper());
    }
    return traffic;
}

QList<SimulatedBridge::Event> SimulatedBridge::events() const
{
    std::lock_guard lock(m_board->mutex);
    return m_board->events;
}

// Counts handles not yet deleted, those killed by an unplug included.
int SimulatedBridge::openDevices() const
{
    std::lock_guard lock(m_board->mutex);
    return int(m_board->queues.size());
}

int SimulatedBridge::opens() const
{
    std::lock_guard lock(m_board->mutex);
    return m_board->opens;
}

} // namespace sim
