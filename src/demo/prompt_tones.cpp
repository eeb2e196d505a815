#include "demo/prompt_tones.h"

#include "protocol/markup.h"

#include <QStringList>

namespace demo {

namespace {

// The lines as 载入----提示音 puts them into the send-text box, irregular column padding and
// trailing spaces included: the catalogue is a fixed text, and a name selected in it is sent as
// it stands. Each "@" is the next prompt-tone name of the chip's markup, in order.
const QStringList kLayout = {
    QString(),
    QStringLiteral("【和弦提示音类型】：14首"),
    QStringLiteral("@      @      @      @      @"),
    QStringLiteral("@      @      @      @       @"),
    QStringLiteral("@      @       @     @       "),
    QString(),
    QStringLiteral("【普通提示音类型】：24首"),
    QStringLiteral("@  @  @  @  @  "),
    QStringLiteral("@  @  @  @  @  "),
    QStringLiteral("@  @  @  @  @    "),
    QStringLiteral("@  @  @  @  @  "),
    QStringLiteral("@  @  @  @  "),
    QString(),
    QStringLiteral("【铃声类型】：19首"),
    QStringLiteral("@  @  @  @  @  "),
    QStringLiteral("@  @  @  @  @ "),
    QStringLiteral("@  @  @  @  @  "),
    QStringLiteral("@  @  @  @ "),
    QString(),
    QStringLiteral("【警报类型】：19首"),
    QStringLiteral("@  @  @  @  @   "),
    QStringLiteral("@  @  @  @  @  "),
    QStringLiteral("@  @  @  @  @    "),
    QStringLiteral("@  @  @  @      "),
    QString(),
    QStringLiteral("【刷卡成功类型】：8首"),
    QStringLiteral("@  @  @  @  @    "),
    QStringLiteral("@  @  @  "),
    QString(),
    QStringLiteral("【特殊声类型】：7首"),
    QStringLiteral("@  @  @  @  @   "),
    QStringLiteral("@  @ "),
    QString(),
    QStringLiteral("【客户声类型】：2首"),
    QStringLiteral("@  @ "),
    QString(),
    QStringLiteral("【兼容名称提示音】：24首"),
    QStringLiteral("@    @    @    @    @  "),
    QStringLiteral("@    @    @    @     @  "),
    QStringLiteral("@    @     @   @    @   "),
    QStringLiteral("@    @    @    @     @    "),
    QStringLiteral("@    @    @   @       "),
};

} // namespace

QString promptToneCatalogue()
{
    const QStringList& names = markup::promptToneNames();
    // Runs on across lines and groups: the first row takes msga to msge, the next begins at msgf,
    // and the 117 placeholders use up the 117 names.
    qsizetype next = 0;
    QString text;
    for (const QString& line : kLayout) {
        // The bounds test precedes the lookup, so a placeholder left without a name is printed as
        // a plain "@".
        for (const QChar c : line)
            text += c == u'@' && next < names.size() ? names[next++] : QString(c);
        text += QStringLiteral("\r\n");
    }
    return text;
}

QStringList promptToneNames()
{
    return markup::promptToneNames();
}

} // namespace demo
