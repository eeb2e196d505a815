// The prompt-tone catalogue.

#include "demo/prompt_tones.h"
#include "text/gbk.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Each test gets its own copy of the catalogue, whole and cut at its line breaks, and the tests
// look at the exact characters, the groups under their headings, and the letters of the last
// group. The member text has to stay declared before lines, because members are initialised in
// that order and lines is cut from text.
class Catalogue : public ::testing::Test {
protected:
    const QString text = demo::promptToneCatalogue();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
};

TEST_F(Catalogue, ExactText)
{
    EXPECT_EQ(text.size(), 1341);
    // The text begins and ends with a line break, so 42 breaks give 43 entries, the first and last
    // of them empty.
    EXPECT_EQ(lines.size(), 43);
    EXPECT_TRUE(text.startsWith(QStringLiteral("\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("soundy       \r\n")));
    // The digest of the catalogue's 43 lines, spaces included, in code page 936.
    EXPECT_EQ(QCryptographicHash::hash(text::toGbk(text), QCryptographicHash::Sha256).toHex(),
              "83b25aa039537871a4381f0418d9851e3402d3be0de04ead0e0dc4aa6ce53e04");
}

TEST_F(Catalogue, GroupsAndTheirCounts)
{
    struct Group {
        QString heading;
        QStringList names;
    };
    QList<Group> groups;
    const QRegularExpression heading(QStringLiteral("^【(.+)】：(\\d+)首$"));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        if (heading.match(line).hasMatch()) {
            // Entry 0 is empty because the text opens with a line break, so a heading has an entry
            // before it.
            EXPECT_TRUE(lines[i - 1].isEmpty()) << "an empty line before " << line.toStdString();
            groups << Group{line, {}};
        } else {
            // Names ahead of the first heading would have no group; stopping here keeps last() off
            // an empty list.
            ASSERT_FALSE(groups.isEmpty());
            groups.last().names << line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
    }
    const QStringList headings = {
        QStringLiteral("【和弦提示音类型】：14首"), QStringLiteral("【普通提示音类型】：24首"),
        QStringLiteral("【铃声类型】：19首"),       QStringLiteral("【警报类型】：19首"),
        QStringLiteral("【刷卡成功类型】：8首"),    QStringLiteral("【特殊声类型】：7首"),
        QStringLiteral("【客户声类型】：2首"),      QStringLiteral("【兼容名称提示音】：24首"),
    };
    // Fatal, because the fixed indexes below, up to groups[6], need these groups to exist.
    ASSERT_EQ(groups.size(), headings.size());
    int total = 0;
    for (int g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].heading, headings[g]);
        // The number in the heading must equal the names found under it: 14首 needs 14.
        EXPECT_EQ(QString::number(groups[g].names.size()), heading.match(groups[g].heading).captured(2));
        QStringList sorted = groups[g].names;
        sorted.sort();
        EXPECT_EQ(sorted, groups[g].names) << "ascending in " << headings[g].toStdString();
        total += int(groups[g].names.size());
    }
    EXPECT_EQ(total, 117);

    // Both ends are included, so 101 to 124 gives the 24 names its heading announces.
    const auto range = [](const QString& stem, int first, int last) {
        QStringList names;
        for (int n = first; n <= last; ++n)
            names << stem + QString::number(n);
        return names;
    };
    QString chords;
    for (const QString& name : groups[0].names)
        chords += name.mid(3);
    EXPECT_EQ(chords, QStringLiteral("abcdefghijklmn"));
    EXPECT_EQ(groups[1].names, range(QStringLiteral("sound"), 101, 124));
    EXPECT_EQ(groups[2].names, range(QStringLiteral("sound"), 201, 219));
    EXPECT_EQ(groups[3].names, range(QStringLiteral("sound"), 301, 319));
    EXPECT_EQ(groups[4].names, range(QStringLiteral("sound"), 401, 408));
    EXPECT_EQ(groups[5].names, range(QStringLiteral("sound"), 501, 507));
    EXPECT_EQ(groups[6].names, range(QStringLiteral("sound"), 601, 602));
}

TEST_F(Catalogue, CompatibilityNamesSkipTheLettersSAndZ)
{
    // If the heading were missing, indexOf would give -1 and from would be 0; the whole catalogue
    // would then be read and the letters would not match.
    const int from = int(lines.indexOf(QStringLiteral("【兼容名称提示音】：24首"))) + 1;
    QString letters;
    for (const QString& line : lines.mid(from))
        for (const QString& name : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            letters += name.mid(5);
    EXPECT_EQ(letters, QStringLiteral("abcdefghijklmnopqrtuvwxy"));
}

} // namespace
