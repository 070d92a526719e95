/*
 * Runs withoutExceptionWord over a table of messages, some built by AppError and some written out,
 * and compares the result with the text a screen should show.
 */
#include "platform/app_error.h"

#include <gtest/gtest.h>

// Screens that show a failure without its "Exception: " word keep the words around it apart,
// whichever kind the failure had.
TEST(ExceptionWord, IsRemovedWithoutGluingTheWordsAroundIt)
{
    // The word goes together with a prefix such as Format, but "RuntimeException: " and "Bad
    // state: " stay. In the last case just the first of two occurrences is removed, giving "one
    // Exception: two".
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {AppError::format(QStringLiteral("The resident photo must be PNG, JPG, or WebP.")).text(),
         QStringLiteral("The resident photo must be PNG, JPG, or WebP.")},
        {AppError::generic(QStringLiteral("No connection.")).text(), QStringLiteral("No connection.")},
        {QStringLiteral("Sync failed: Exception: No connection."),
         QStringLiteral("Sync failed: No connection.")},
        {QStringLiteral("Sync failed: FormatException: Bad photo."),
         QStringLiteral("Sync failed: Bad photo.")},
        {AppError::state(QStringLiteral("No cloud directory data is available to download.")).text(),
         QStringLiteral("Bad state: No cloud directory data is available to download.")},
        {QStringLiteral("A RuntimeException: stays whole."),
         QStringLiteral("A RuntimeException: stays whole.")},
        {QStringLiteral("Exception: one Exception: two"), QStringLiteral("one Exception: two")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutExceptionWord(c.text), c.shown) << c.text.toStdString();
}
