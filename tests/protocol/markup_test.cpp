// The chip's markup grammar: tags, prompt-tone names, and where a cut keeps them whole.

#include "protocol/markup.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(Markup, TagsAndPromptToneNamesAtTheStartOfAText)
{
    struct Case {
        const char* text;
        qsizetype tag;
        qsizetype tone;
    };
    const Case cases[] = {
        {"[v5]abc", 4, 0},
        {"[p500]", 6, 0},
        {"[m51]", 5, 0},
        {"[d]", 3, 0},
        {"[abcdefghij]", 12, 0}, // ten characters between the brackets
        {"[abcdefghijk]", 0, 0}, // eleven: text
        {"[]", 0, 0},            // empty: text
        {"[v 5]", 0, 0},         // a space: text
        {"[[v5]", 0, 0},         // a bracket inside: text
        {"[v5", 0, 0},           // unclosed: text
        {"v5]", 0, 0},
        {"", 0, 0},
        {"msga", 0, 4},
        {"msgn", 0, 4},
        {"msgo", 0, 0}, // msga..msgn only
        {"sound101x", 0, 8},
        {"sound124", 0, 8},
        {"sound125", 0, 0},
        {"sound219", 0, 8},
        {"sound319", 0, 8},
        {"sound408", 0, 8},
        {"sound409", 0, 0},
        {"sound507", 0, 8},
        {"sound602", 0, 8},
        {"sound999", 0, 0}, // looks like a name, is none
        {"sound1", 0, 0},
        {"sounda", 0, 6},
        {"soundy", 0, 6},
        {"sounds", 0, 0}, // the one letter that is no name
        {"soundz", 0, 0},
        {"Sound101", 0, 0},
        {"soun", 0, 0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(markup::tagLength(text), c.tag) << c.text;
        EXPECT_EQ(markup::promptToneLength(text), c.tone) << c.text;
    }
    EXPECT_EQ(markup::tagLength(QStringLiteral("[v５]")), 0) << "a wide digit is no ASCII";
}

TEST(Markup, TheHundredAndSeventeenNamesInTheirOrder)
{
    const QStringList& names = markup::promptToneNames();
    ASSERT_EQ(names.size(), 117);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 117);
    EXPECT_EQ(names.first(), QStringLiteral("msga"));
    EXPECT_EQ(names[14], QStringLiteral("sound101"));
    EXPECT_EQ(names[92], QStringLiteral("sound602"));
    EXPECT_EQ(names.last(), QStringLiteral("soundy"));
    for (const QString& name : names)
        EXPECT_EQ(markup::promptToneLength(name), name.size()) << name.toStdString();
}

TEST(Markup, ACutMovesBackToTheStartOfTheTagOrNameItFallsInside)
{
    struct Case {
        const char* text;
        qsizetype cut;
        qsizetype kept;
    };
    const Case cases[] = {
        {"ab[v5]cd", 4, 2},     {"ab[v5]cd", 6, 6},   // after the tag
        {"ab[v5]cd", 2, 2},                           // before it
        {"absound101", 5, 2},   {"absound999", 5, 5}, // no name: text
        {"[v5]sound101", 6, 4}, {"[p500]", 3, 3},     // the tag starts the text: nowhere else to cut
        {"sound101", 4, 4},     {"a[v 5]", 3, 3},     {"ab[v5", 4, 4}, // unclosed: text
        {"[v5][s3]x", 5, 4},    {"a[[v5]", 4, 2},                      // "[" is text, the tag starts at 2
        {"abc", 10, 10},                                               // a cut beyond the text stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(markup::keepMarkupWhole(QString::fromLatin1(c.text), c.cut), c.kept)
            << c.text << " cut at " << c.cut;
}

} // namespace
