#include "demo/prompt_tones.h"

#include <QStringList>

namespace demo {

namespace {

// The lines as the catalogue has always shown them, irregular column padding and trailing
// spaces included; nothing here is generated, so nothing drifts from that layout.
const QStringList kLines = {
    QString(),
    QStringLiteral("【和弦提示音类型】：14首"),
    QStringLiteral("msga      msgb      msgc      msgd      msge"),
    QStringLiteral("msgf      msgg      msgh      msgi       msgj"),
    QStringLiteral("msgk      msgl       msgm     msgn       "),
    QString(),
    QStringLiteral("【普通提示音类型】：24首"),
    QStringLiteral("sound101  sound102  sound103  sound104  sound105  "),
    QStringLiteral("sound106  sound107  sound108  sound109  sound110  "),
    QStringLiteral("sound111  sound112  sound113  sound114  sound115    "),
    QStringLiteral("sound116  sound117  sound118  sound119  sound120  "),
    QStringLiteral("sound121  sound122  sound123  sound124  "),
    QString(),
    QStringLiteral("【铃声类型】：19首"),
    QStringLiteral("sound201  sound202  sound203  sound204  sound205  "),
    QStringLiteral("sound206  sound207  sound208  sound209  sound210 "),
    QStringLiteral("sound211  sound212  sound213  sound214  sound215  "),
    QStringLiteral("sound216  sound217  sound218  sound219 "),
    QString(),
    QStringLiteral("【警报类型】：19首"),
    QStringLiteral("sound301  sound302  sound303  sound304  sound305   "),
    QStringLiteral("sound306  sound307  sound308  sound309  sound310  "),
    QStringLiteral("sound311  sound312  sound313  sound314  sound315    "),
    QStringLiteral("sound316  sound317  sound318  sound319      "),
    QString(),
    QStringLiteral("【刷卡成功类型】：8首"),
    QStringLiteral("sound401  sound402  sound403  sound404  sound405    "),
    QStringLiteral("sound406  sound407  sound408  "),
    QString(),
    QStringLiteral("【特殊声类型】：7首"),
    QStringLiteral("sound501  sound502  sound503  sound504  sound505   "),
    QStringLiteral("sound506  sound507 "),
    QString(),
    QStringLiteral("【客户声类型】：2首"),
    QStringLiteral("sound601  sound602 "),
    QString(),
    QStringLiteral("【兼容名称提示音】：24首"),
    QStringLiteral("sounda    soundb    soundc    soundd    sounde  "),
    QStringLiteral("soundf    soundg    soundh    soundi     soundj  "),
    QStringLiteral("soundk    soundl     soundm   soundn    soundo   "),
    QStringLiteral("soundp    soundq    soundr    soundt     soundu    "),
    QStringLiteral("soundv    soundw    soundx   soundy       "),
};

} // namespace

QString promptToneCatalogue()
{
    QString text;
    for (const QString& line : kLines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QStringList promptToneNames()
{
    QStringList names;
    for (const QString& line : kLines) {
        if (!line.startsWith(QChar(u'【')))
            names += line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return names;
}

} // namespace demo
