/*
 * Turns a line of the work log into English by matching it against templates. On the first call
 * each template in kMeanings becomes an anchored regular expression with a capture group for each
 * placeholder; after that the table is only read. englishMeaning takes the time stamp off the
 * front, tries the expressions in table order, translates the captured values, fills them into the
 * English text and puts the stamp back. A line that fits no template gives an empty string.
 */
#include "ui/log_line_meaning.h"

#include "tools/record_reason.h"

#include <QRegularExpression>

#include <vector>

namespace ui {
namespace {

// Each line the console writes, as its writer builds it (%N: what it fills in), and its
// English. The first whose whole shape matches gives the meaning.
struct Meaning {
    const char* chinese;
    const char* english;
};

// Order matters: a row must stand above a more general one that would match the same lines. "<----
// 返回：%1" takes everything after the colon, so if it stood above the 芯片空闲 row, an idle reply would
// come out as one value with its Chinese still in it. For the same reason the version row with a
// byte count stands above the plain one, and 被其他程序占用 above the row with a free reason.
constexpr Meaning kMeanings[] = {
    {"发出一帧，字节数 %1", "A frame was sent: %1 bytes"},
    {"----> %1", "----> The frame's bytes: %1"},
    {"<---- 返回：%1  接收成功", "<---- Reply %1: the chip received the frame"},
    {"<---- 返回：%1  接收失败", "<---- Reply %1: the chip could not receive the frame"},
    {"<---- 返回：%1  初始化成功回传", "<---- Reply %1: the chip started up (initialised)"},
    {"<---- 返回：%1  芯片正在播音", "<---- Reply %1: the chip is speaking"},
    {"<---- 返回：%1  芯片空闲", "<---- Reply %1: the chip is idle"},
    {"<---- 返回：%1  软件版本号：%2…（共%3字节）",
     "<---- Reply %1: software version: %2… (%3 bytes in all)"},
    {"<---- 返回：%1  软件版本号：%2", "<---- Reply %1: software version: %2"},
    {"<---- 返回：%1  软件版本号", "<---- Reply %1: software version"},
    {"<---- 返回：%1", "<---- Reply: %1"},
    {"<-%1  接收成功", "<- Bridge reply %1: the chip received the frame"},
    {"<-%1  接收失败", "<- Bridge reply %1: the chip could not receive the frame"},
    {"<-%1  初始化成功回传", "<- Bridge reply %1: the chip started up (initialised)"},
    {"<-%1  芯片正在播音", "<- Bridge reply %1: the chip is speaking"},
    {"<-%1  芯片空闲", "<- Bridge reply %1: the chip is idle"},
    {"<-%1接收成功，芯片原状态空闲", "<- Bridge reply %1: received; the chip was idle"},
    {"<-%1接收成功，芯片原状态暂停", "<- Bridge reply %1: received; the chip was paused"},
    {"<-%1接收成功，芯片原状态播音", "<- Bridge reply %1: received; the chip was speaking"},
    {"<-硬件查询，2740处于播音状态", "<- Hardware query: the TQX2740 is speaking"},
    {"操作失败请先联接", "The operation failed: connect first"},
    {"USB桥已断开，本帧余下部分已放弃", "The USB bridge went away; the rest of this frame was given up"},
    {"USB桥写入失败（%1），本帧余下部分已放弃",
     "Writing to the USB bridge failed (%1); the rest of this frame was given up"},
    {"USB桥 %1 在 %2 毫秒内没有应答帧（字节数 %3：%4）的第 %5 个报告，本帧余下的 %6 个报告已不等应答写出",
     "The USB bridge %1 did not answer report %5 of a frame (%3 bytes: %4) within %2 ms; the frame's "
     "other %6 reports were written without waiting for an answer"},
    {"串口设备已断开：COM%1（%2），串口已关闭：%3",
     "The serial device went away: COM%1 (%2); the port was closed: %3"},
    {"COM%1（%2）不是可识别的USB串口设备，重新出现时无法确认是同一设备，不会自动重新打开；请重新选择端口",
     "COM%1 (%2) is not a USB serial device that can be recognised: when it comes back it cannot be "
     "known to be the same device, so it is not opened again by itself; choose the port again"},
    {"串口设备已恢复：COM%1（%2），串口已重新打开",
     "The serial device is back: COM%1 (%2); the port was opened again"},
    {"串口%1无访问权限（%2）。解决方法：把当前用户加入 dialout 组（sudo usermod -aG dialout "
     "$USER），重新登录后再"
     "选择端口。",
     "No permission to use the serial port %1 (%2). To mend it: add the user to the dialout group (sudo "
     "usermod -aG dialout $USER), log in again, then choose the port."},
    {"（无应答：%1）", "(No answer to the frame sent at %1)"},
    {"（本帧未发出：串口未打开（COM%1 无对应设备））",
     "(This frame was not sent: the serial port is not open (COM%1 has no device))"},
    {"（本帧未发出：串口未打开（设备已断开：%1））",
     "(This frame was not sent: the serial port is not open (the device went away: %1))"},
    {"（本帧未发出：串口未打开（%1：被其他程序占用））",
     "(This frame was not sent: the serial port is not open (%1: another program is using it))"},
    {"（本帧未发出：串口未打开（%1：%2））",
     "(This frame was not sent: the serial port is not open (%1: %2))"},
    {"（本帧未发出：串口未打开）", "(This frame was not sent: the serial port is not open)"},
    {"内部测试已结束：测试被停止", "The internal test ended: it was stopped"},
    {"内部测试已结束：%1未成功，其余步骤不再执行",
     "The internal test ended: %1 did not succeed; the remaining steps are not run"},
};

// The internal test's steps, as its lines name them.
constexpr Meaning kSteps[] = {
    {"载入演示文本", "loading the demonstration text"},
    {"合成", "synthesizing"},
    {"等待", "waiting"},
    {"发送欢迎语句", "sending the welcome sentence"},
    {"发送多音字语句", "sending the sentence of characters with more than one reading"},
    {"发送混合语句", "sending the mixed sentence"},
    {"发送停止命令", "sending the stop command"},
    {"发送暂停命令", "sending the pause command"},
    {"发送恢复命令", "sending the resume command"},
    {"发送待机命令", "sending the standby command"},
    {"发送唤醒命令", "sending the wake-up command"},
};

// One row of kMeanings made ready for matching. Group n of shape, counted from 1, holds the value
// for the placeholder numbered order[n - 1], so the English may use the values in another order
// than the Chinese does.
struct Compiled {
    QRegularExpression shape;
    std::vector<int> order; // the placeholder's number for each captured group
    QString english;
};

const std::vector<Compiled>& compiled()
{
    // Built on the first call and kept until the program ends: the returned reference stays valid,
    // and no expression is compiled again for a later line.
    static const std::vector<Compiled> table = [] {
        std::vector<Compiled> out;
        static const QRegularExpression placeholder(QStringLiteral("%(\\d)"));
        for (const Meaning& m : kMeanings) {
            const QString chinese = QString::fromUtf8(m.chinese);
            QString pattern = QStringLiteral("^");
            std::vector<int> order;
            qsizetype from = 0;
            for (auto it = placeholder.globalMatch(chinese); it.hasNext();) {
                const QRegularExpressionMatch hit = it.next();
                // The literal text must be escaped: the dialout row holds $USER, whose $ would
                // otherwise act as an end anchor.
                pattern += QRegularExpression::escape(chinese.mid(from, hit.capturedStart() - from));
                pattern += QStringLiteral("(.*?)");
                order.push_back(hit.captured(1).toInt());
                // Going on from the end of the hit keeps %N itself out of the pattern. In
                // "发出一帧，字节数 %1" the hit starts at 9 and ends at 11, so nine literal characters are
                // copied and the tail is empty.
                from = hit.capturedEnd();
            }
            pattern += QRegularExpression::escape(chinese.mid(from)) + QStringLiteral("$");
            // The dot must match line breaks too, or a value with a break in it would keep its
            // line from matching.
            out.push_back({QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption),
                           std::move(order), QString::fromUtf8(m.english)});
        }
        return out;
    }();
    return table;
}

// A step that is not known comes back unchanged, so the sentence around it is still given in
// English.
QString stepInEnglish(const QString& step)
{
    for (const Meaning& m : kSteps)
        if (step == QString::fromUtf8(m.chinese))
            return QString::fromUtf8(m.english);
    // Exactly one digit: 发送阶段标记3 gives "sending phase marker 3", while a name with two digits
    // falls through to the unchanged return.
    static const QRegularExpression marker(QStringLiteral("^发送阶段标记(\\d)$"));
    if (const QRegularExpressionMatch hit = marker.match(step); hit.hasMatch())
        return QStringLiteral("sending phase marker ") + hit.captured(1);
    return step;
}

} // namespace

QString englishMeaning(const QString& line)
{
    // Digits, colons, dots, hyphens and spaces in brackets, then one space. "[12:34:56.789] " is
    // 15 characters, so matching starts at index 15; without a stamp, time is empty and the whole
    // line is matched.
    static const QRegularExpression stamp(QStringLiteral("^\\[[0-9:.\\- ]+\\] "));
    const QRegularExpressionMatch stamped = stamp.match(line);
    const QString time = stamped.hasMatch() ? stamped.captured(0) : QString();
    const QString rest = line.mid(time.size());
    for (const Compiled& c : compiled()) {
        const QRegularExpressionMatch hit = c.shape.match(rest);
        if (!hit.hasMatch())
            continue;
        QString english = c.english;
        // From the highest number down, so that %1 never eats the start of %10.
        for (int group = int(c.order.size()); group >= 1; --group) {
            QString value = hit.captured(group);
            // Asked of the row's own template, not of the copy being filled in. In this row %1 is
            // a step of the internal test, which has its own table; values of the other rows go
            // through tools::reasonInEnglish.
            if (c.english.startsWith(QStringLiteral("The internal test ended: %1")))
                value = stepInEnglish(value);
            else
                value = tools::reasonInEnglish(value);
            english.replace(QStringLiteral("%") + QString::number(c.order[std::size_t(group - 1)]), value);
        }
        return time + english;
    }
    return QString();
}

} // namespace ui
