/*
 * Builds the demonstration text for the speech chip from a table of sections, as lines or as one
 * string. sections() holds the wording and each section's layout, and its last entry takes the
 * news report cut into numbered segments by newsSegments(). buildLines() flattens the table into
 * lines, adding indents and blank lines. demoTextLines() keeps that list from its first call on,
 * and demoText() joins it once with CR LF. The result is fixed for the run, so the functions can
 * be called in any order.
 */
#include "demo/demo_text.h"

#include "protocol/frame.h"
#include "text/gbk.h"

#include <QList>

namespace demo {

namespace {

const QString kIndent = QStringLiteral("    ");
// Two characters, as view::TextBox counts a line break, so positions in the joined text agree with
// positions in the box.
const QString kLineBreak = QStringLiteral("\r\n");

// The segmented report: eleven slices of 122 GBK bytes and the rest, 116. The cuts go by byte
// count, not by sentence, so a word may run on into the next segment; the news text is all
// double-byte characters, so every cut falls between two of them.
constexpr int kSegmentCount = 12;
// Counts the news text only. The label "(01/12)：" adds 9 GBK bytes, seven single-byte characters
// and one double-byte colon, so a full segment line takes 131.
constexpr int kSegmentBytes = 122;

// An invented, harmless local event.
const QString kNewsText =
    QStringLiteral("本报讯昨天上午，青禾县柳溪镇的河滩公园里人头攒动，首届“柳溪风筝节”在这里正式开"
                   "幕。来自周边十二个乡镇的两百多支队伍带着亲手扎制的风筝前来参加，一时间，蓝天上燕"
                   "子、蝴蝶、金鱼、长龙等各式风筝争奇斗艳，引得围观群众阵阵喝彩。据了解，柳溪镇扎制"
                   "风筝的手艺已有一百多年的历史，镇上不少老人年轻时都以此为业。近年来，随着外出务工"
                   "的年轻人越来越多，这门手艺一度面临无人传承的局面。为了让老手艺重新焕发生机，镇文"
                   "化站从去年春天起开办了免费的风筝制作培训班，请镇上的老艺人每周两次为孩子们和返乡"
                   "青年授课，从选竹、劈篾、扎架到糊纸、彩绘，一步一步手把手地教。一年下来，培训班先"
                   "后培养了三百多名学员，其中年纪最小的只有八岁。开幕式上，七十六岁的老艺人周长顺带"
                   "着他和孙女共同完成的一只长达三十米的蜈蚣风筝登场，风筝升空的那一刻，全场响起了热"
                   "烈的掌声。周老先生告诉记者：“看到这么多年轻人愿意学，我心里比什么都高兴。”本届"
                   "风筝节为期三天，除了放飞比赛以外，还设有风筝制作体验区、民间手工艺展示区和农产品"
                   "展销区。镇里的小学生们在体验区里跟着老师学扎小风筝。展销区里，当地农户带来的新鲜"
                   "蔬菜、土蜂蜜和手工米糕很受欢迎，不到中午就卖出大半。镇党委负责人介绍，举办风筝节"
                   "的初衷，是希望借助传统手艺把人气聚起来，让更多人了解柳溪、走进柳溪。下一步，镇里"
                   "还计划把风筝制作纳入中小学的课外活动，并与县里的职业学校合作，开设相关的手工艺课"
                   "程。前来观看的游客王女士说，她是专程带着孩子从市区赶来的，孩子第一次亲手放飞风筝"
                   "，玩得特别开心，明年还想再来。据组委会统计，开幕当天共有一万多人次入园参观，公园"
                   "周边的道路交通和公共秩序保持良好。组委会同时提醒，放飞风筝时请远离电线和道路，注"
                   "意安全，文明观赛。");

// A section: its heading, its lines in groups with one blank line between groups, and the
// blank lines that close it.
struct Section {
    QString heading;
    // Each inner list is one group. Most sections have a single group, hence the doubled braces in
    // the table; the control tag section has one group for each tag family.
    QList<QStringList> groups;
    // The table's entries are filled in by position, so an entry that sets blankLinesAfter has to
    // give its indent too, even when it is the usual one.
    QString indent = kIndent;
    int blankLinesAfter = 1;
};

// Cuts by GBK byte count; a character that would straddle a cut goes to the next slice.
QStringList sliceByGbkBytes(const QString& text, int sliceBytes, int sliceCount)
{
    QStringList slices;
    QString current;
    int bytes = 0;
    for (const QChar c : text) {
        const int size = text::charSize(c, int(frame::Encoding::Gbk));
        // With 122 bytes and double-byte text, the 61st character brings the count to exactly 122
        // and still fits; the 62nd would make 124 and starts a new slice. Once sliceCount - 1
        // slices are closed the test fails for good, so the last slice takes all that remains,
        // whatever its size, and no text is lost.
        if (bytes + size > sliceBytes && slices.size() < sliceCount - 1) {
            slices << current;
            current.clear();
            bytes = 0;
        }
        current += c;
        bytes += size;
    }
    // Closes the slice in progress, which the loop never does at the end of the text. An empty
    // text therefore gives one empty slice, and a short one gives fewer than sliceCount.
    slices << current;
    return slices;
}

// Makes each slice a group of its own with one line, so that buildLines() puts a blank line
// between segments.
QList<QStringList> newsSegments()
{
    const QStringList slices = sliceByGbkBytes(kNewsText, kSegmentBytes, kSegmentCount);
    QList<QStringList> segments;
    // The number is padded to two digits: "(01/12)：" to "(12/12)：". The total is the constant and
    // not slices.size(), so the two agree only while the text needs all twelve slices, that is,
    // while it is longer than 11 × 122 = 1342 bytes. At 134 bytes a slice, the 1458 bytes would
    // fill only eleven, still labelled as twelve.
    for (int i = 0; i < slices.size(); ++i)
        segments << QStringList{
            QStringLiteral("(%1/%2)：").arg(i + 1, 2, 10, QLatin1Char('0')).arg(kSegmentCount) + slices[i]};
    return segments;
}

QList<Section> sections()
{
    // The bracketed tags are part of the text and are sent as they stand. Many lines end in [d],
    // described below as restoring the defaults, so that a setting shown in one line does not
    // carry over into the next. Keep it when adding a line that changes a setting.
    return {
        {QStringLiteral("【多音字演示】"),
         {{
             QStringLiteral("当前工作的重中之重，是要在重重困难中，保证重庆市的重点工程的顺利进行！"),
             QStringLiteral("银行行长穿过人行道向骑着自行车的银行职员行走过去。"),
             QStringLiteral(
                 "他好像不着急，一边看着电视，一边打着电话：“高，这一着真高，我们马上就着手准备。"),
             QStringLiteral("本店清仓折本出售，优惠多多。双休日穿着类商品5-8折，会员可以再享受95折优惠。"),
         }}},
        {QStringLiteral("【智能数字符号处理】"),
         {{
             QStringLiteral("今天的最低气温为：-18℃，这座大桥长1.5km。"),
             QStringLiteral("我们的咨询电话是:010-12345678，传真是:010-87654321 。"),
             QStringLiteral("新规定生效时间：2011-11-01，22:01:03；"),
             QStringLiteral("长沙方向开来的K186次列车将会在7:56到达北京西客站。"),
             QStringLiteral("火车的速度是622km/h。 公交车的行驶速度是5m/s 。"),
             QStringLiteral("分别下降了37.5%和67.7%。"),
             QStringLiteral("按“#”字键返回，或按“*”字键返回。返回上级菜单请按*号键。"),
             demoWebHost() + QStringLiteral("。UTF-16。-0.02。-0.17%。-12.6℃。"),
             QStringLiteral("65%-70%。12-23-2008。手机：135-0000-246。"),
         }}},
        {QStringLiteral("【姓氏识别】"),
         {{
             QStringLiteral("我单位的单小东和解小东都是解放后出生的员工。"),
             QStringLiteral("他是一位姓朴的朴素的韩国艺人。"),
         }}},
        {QStringLiteral("【自动变声调识别】"),
         {{
             QStringLiteral("进入二十一世纪。五一节。同一账户或同一控制人控制的多个账户。"),
             QStringLiteral("买一个送一个。一帆一桨一渔舟。"),
             QStringLiteral("不折不扣。不卑不亢。不三不四。"),
             QStringLiteral("展览馆里有好几百种纸雨伞。请你给我打桶洗脚水。"),
         }}},
        {QStringLiteral("【提示音识别】"),
         {{
             QStringLiteral("msgd，  您有来电，来电号码：13800001111。"),
             QStringLiteral("soundb  soundi  soundk  soundm  soundt  soundu。"),
         }}},
        {QStringLiteral("【音量调节】"),
         {{
             QStringLiteral("[v1]这是音量最小的效果。[d]"),
             QStringLiteral("[v3]这是音量较小的效果。[d]"),
             QStringLiteral("[v5]这是默认音量的效果。[d]"),
             QStringLiteral("[v8]这是音量较大的效果。[d]"),
             QStringLiteral("[v10]这是音量最大的效果。[d]"),
         }}},
        {QStringLiteral("【语速调节】"),
         {{
             QStringLiteral("[s0]这是语速最慢的效果；[d]"),
             QStringLiteral("[s2]这是语速较慢的效果；[d]"),
             QStringLiteral("[s5]这是正常语速的效果；[d]"),
             QStringLiteral("[s8]这是语速较快的效果；[d]"),
             QStringLiteral("[s10]这是语速最快的效果；[d]"),
         }}},
        {QStringLiteral("【语调调节】"),
         {{
             QStringLiteral("[t0]这是语调设置最低的效果；[d]"),
             QStringLiteral("[t2]这是语调设置较低的效果；[d]"),
             QStringLiteral("[t5]这是默认语调的效果；[d]"),
             QStringLiteral("[t8]这是语调设置较高的效果；[d]"),
             QStringLiteral("[t10]这是语调设置最高的效果；[d]"),
         }}},
        {QStringLiteral("【发音风格演示】"),
         {{
             QStringLiteral("[f0]这是发音风格为一字一顿的效果；[d]"),
             QStringLiteral("[f1]这是发音风格正常，平铺直叙的效果；[d]"),
         }}},
        {QStringLiteral("【发音人演示】"),
         {{
             QStringLiteral("[m3]我是Mirin；[m3][d]"),
             QStringLiteral("[m51]我是Talvo；[m3][d]"),
             QStringLiteral("[m52]我是Kesta；[m3][d]"),
             QStringLiteral("[m53]我是Ondri；[m3][d]"),
             QStringLiteral("[m54]我是Quaxo；[m3][d]"),
             QStringLiteral("[m55]我是Velli；[m3][d]"),
         }}},
        // A line naming a tag family, then a line using it.
        {QStringLiteral("【其它控制标记演示】"),
         {
             {QStringLiteral("[i*]强制读拼音。"),
              QStringLiteral("欢迎麓小东。[i0]欢迎lu4小东。[i1]欢迎lu4xiao3dong1。[d]")},
             {QStringLiteral("[n*]读数字处理。"),
              QStringLiteral("12345678。[n2]12345678[d]。有123公斤。[n1]有123公斤。[d]")},
             {QStringLiteral("[p*]停顿控制。"),
              QStringLiteral("例如：msgd您有来电。msgd[p500]您有来电。msgd，您有来电。")},
             {QStringLiteral("[r*]姓氏强制。"),
              QStringLiteral("例如：那雪。那小东。[r1]那雪。[r1]那小东。[d]")},
             {QStringLiteral("[x*]提示音处理。"),
              QStringLiteral("例如：[x0]sounda msga。[x1]sounda msga。[d]")},
             {QStringLiteral("[y*]号码1的读法。"),
              QStringLiteral("例如：010-12345678。[y1]010-12345678[d]。")},
             {QStringLiteral("[z*]韵律强制。"),
              QStringLiteral("偶记前天在庭树下看见的一件事。[z1]偶记前天#在庭树下#看见的一件事。[d]")},
             {QStringLiteral("[=*]强制拼音。"), QStringLiteral("银行行长。银行行[=xing2]长[=chang2]。")},
             {QStringLiteral("[b*]读标点开关。"),
              QStringLiteral("例如：欢迎光临，请进！。[b1]欢迎光临，请进！[d] ")},
             {QStringLiteral("[d] 恢复默认。"),
              QStringLiteral("[y1][n2][b1]来电：010-12345678。[d]。来电：010-12345678。")},
         }},
        {QStringLiteral("【英文字母混读】"),
         {{
             QStringLiteral("联通3G，精彩在“沃”。"),
             QStringLiteral("一名村民称他在自家的房前看到了UFO。"),
             QStringLiteral("这是一个处处充满PK的时代。"),
             QStringLiteral("网址：") + demoWebAddress() + QStringLiteral("。"),
         }}},
        // Five blank lines set the report apart from the rest.
        {QStringLiteral("【行业应用】"),
         {{
             QStringLiteral("前方600米接近目的地：上地城铁站。"),
             QStringLiteral("行驶2.5公里右前方行驶到上地信息路。 "),
             QStringLiteral("欢迎乘坐申新巴士四十九路无人售票车。"),
             QStringLiteral("您的消费总额是：475.25元。收您500元，找零24.75元。"),
             QStringLiteral("您有新来电，电话来自：解晓南。 "),
             QStringLiteral("您有新消息，新消息来自：13700002222。"),
             QStringLiteral("刷卡成功，时间：8:25。 "),
             QStringLiteral("请0029号到13号窗口办理卡储蓄业务。"),
             QStringLiteral("请0301号就诊者到二楼东侧11号诊室就诊。 "),
             QStringLiteral("变压器箱门非法打开。"),
             QStringLiteral("冰雹天气预警：未来几天将会出现冰雹天气，请大家提前做好劳作计划。"),
         }},
         kIndent,
         5},
        // Segment lines stand unindented, and nothing follows the last one.
        {QStringLiteral("【短信等乱序接收后的正常播报】 -- 此功能为特殊应用"), newsSegments(), QString(), 0},
    };
}

// For the first section this gives the greeting at index 0, a blank line, the heading at 2, a
// blank line, four sentences at 4 to 7 and a closing blank line at 8, so the next heading stands
// at 9.
QStringList buildLines()
{
    QStringList lines{QStringLiteral("欢迎观看语音合成系统的演示！"), QString()};
    for (const Section& section : sections()) {
        lines << section.heading << QString();
        for (qsizetype g = 0; g < section.groups.size(); ++g) {
            // The blank line goes before each group but the first, so none is left after the last
            // group; what follows a section is set by blankLinesAfter alone.
            if (g > 0)
                lines << QString();
            for (const QString& line : section.groups[g])
                lines << section.indent + line;
        }
        for (int i = 0; i < section.blankLinesAfter; ++i)
            lines << QString();
    }
    return lines;
}

} // namespace

// The bare host, without a scheme, for the section on numbers and symbols. That section puts the
// Chinese full stop directly behind it.
QString demoWebHost()
{
    return QStringLiteral("cn.example.com");
}

// The full address with its scheme, for the section that mixes English letters into Chinese.
QString demoWebAddress()
{
    return QStringLiteral("https://www.example.org/");
}

// The report in one piece, without segment labels, cuts or line breaks.
QString demoNewsText()
{
    return kNewsText;
}

QStringList demoTextLines()
{
    // Built at the first call; C++ makes this initialization happen once even when threads race
    // for it. Callers get a QStringList that shares its data until one of them changes its own
    // copy.
    static const QStringList lines = buildLines();
    return lines;
}

QString demoText()
{
    // The break goes between lines only. As the last section closes with no blank lines, the text
    // ends with the twelfth segment's last character and not with CR LF.
    static const QString text = demoTextLines().join(kLineBreak);
    return text;
}

} // namespace demo
