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
