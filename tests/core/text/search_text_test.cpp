#include "core/text/search_text.h"

#include <gtest/gtest.h>

// A query typed on any keyboard finds the name as it is stored, and nothing else.
TEST(SearchText, MatchesNamesWithoutCaseOrAccents)
{
    const struct {
        const char* stored;
        const char* typed;
        bool found;
    } cases[] = {
        {"Ångström", "angstrom", true},
        {"Ångström", "ÅNGSTRÖM", true},
        {"angstrom", "Ångström", true}, // the accent may also be in the query alone
        {"José Peña", "jose pena", true},
        {"Zoë Ørsted", "zoe orsted", true},
        {"Straße 12", "strasse", true},
        {"Łukasz Dąbrowski", "lukasz dabrowski", true},
        {"Ægir Þórsson", "aegir thorsson", true},
        {"François", "FRANC", true},
        {"ＡＰＴ 4", "apt 4", true}, // full-width letters as typed by some input methods
        {"Ångström", "angstrem", false},
        {"Pena", "peña", true},
        {"Jordan", "", true},
    };
    for (const auto& c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(SearchText::matches(SearchText::folded(stored), SearchText::folded(typed)), c.found)
            << c.stored << " / " << c.typed;
    }
}

// A list's search texts are made once, at the first search, and follow the list: an entry put at
// its head once they are made takes the first text, and a list changed before any search is made
// from the list as it then stands.
TEST(SearchTexts, AreMadeAtTheFirstSearchAndFollowTheListsHead)
{
    QStringList list{QStringLiteral("B"), QStringLiteral("C")};
    int made = 0;
    const auto textOf = [&](qsizetype i) {
        ++made;
        return SearchText::folded(list[i]);
    };
    SearchTexts texts;
    texts.prepend(QStringLiteral("ignored")); // nothing made yet: the list is read at the search
    list.prepend(QStringLiteral("A"));
    EXPECT_FALSE(texts.made());
    EXPECT_EQ(texts.at(0, list.size(), textOf), QStringLiteral("a"));
    EXPECT_EQ(texts.at(2, list.size(), textOf), QStringLiteral("c"));
    EXPECT_EQ(made, 3);

    list.prepend(QStringLiteral("Z"));
    texts.prepend(SearchText::folded(list.front()));
    EXPECT_EQ(texts.at(0, list.size(), textOf), QStringLiteral("z"));
    EXPECT_EQ(texts.at(3, list.size(), textOf), QStringLiteral("c"));
    EXPECT_EQ(made, 3);

    texts.clear();
    list = {QStringLiteral("Q")};
    EXPECT_EQ(texts.at(0, list.size(), textOf), QStringLiteral("q"));
    EXPECT_EQ(made, 4);
}
