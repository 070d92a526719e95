/*
 * Checks that translated texts reach QML in the language in use, first through the boot screen's
 * line and then for the whole string table. The controller comes from the environment's
 * application context, and a language chosen on it must show both in the loaded screen and in the
 * current AppText object.
 */
#include "app/app_text.h"
#include "app_strings_table.h"
#include "core/localization/app_locale_controller.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/qml_harness.h"
#include "support/test_env.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

const QString English = QStringLiteral("Preparing your workspace…");
const QString Spanish = QStringLiteral("Preparando su espacio de trabajo…");

struct AppTextTest : ::testing::Test {
    TestEnv env;
    // Bound from env, which therefore has to stay declared before it.
    AppLocaleController& controller = env.context().locale();
};

TEST_F(AppTextTest, BootLineShowsTheStoredLanguage)
{
    env.env().prefs().setString(AppLocaleController::LanguageKey, QStringLiteral("es"));
    runTask(controller.initialize());
    QmlHarness qml;
    ASSERT_NE(qml.load(QStringLiteral("BootScreen")), nullptr);
    QObject* line = qml.findObject(QStringLiteral("bootLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), Spanish);
}

TEST_F(AppTextTest, BootLineFollowsALanguageChange)
{
    runTask(controller.initialize());
    QmlHarness qml;
    ASSERT_NE(qml.load(QStringLiteral("BootScreen")), nullptr);
    QObject* line = qml.findObject(QStringLiteral("bootLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), English);

    // The line object found above is kept, so its text must be read anew by the binding, not by
    // loading the screen again.
    runTask(controller.setLanguage(QStringLiteral("es")));
    EXPECT_EQ(line->property("text").toString(), Spanish);
    runTask(controller.setLanguage(QStringLiteral("en")));
    EXPECT_EQ(line->property("text").toString(), English);
}

// The name is the table's identifier turned into a string by the macro's # operator, and it is
// looked up as a property name below.
struct TableText {
    const char* name;
    const char16_t* english;
    const char16_t* spanish;
};

// Every line of the text table, as the generated QML properties must show it.
const TableText TableTexts[] = {
#define KORVALINDE_TABLE_TEXT(name, english, spanish) {#name, english, spanish},
    KORVALINDE_APP_STRINGS(KORVALINDE_TABLE_TEXT)
#undef KORVALINDE_TABLE_TEXT
};

TEST_F(AppTextTest, EveryTableTextIsANotifyingPropertyInBothLanguages)
{
    runTask(controller.initialize());
    AppText* text = AppText::current();
    for (const auto& [code, spanish] : {std::pair{"en", false}, std::pair{"es", true}}) {
        runTask(controller.setLanguage(QString::fromLatin1(code)));
        for (const TableText& row : TableTexts) {
            SCOPED_TRACE(row.name);
            const QMetaProperty property =
                text->metaObject()->property(text->metaObject()->indexOfProperty(row.name));
            // An unknown name gives index -1 and with it an invalid property, so a table row
            // without its property stops here.
            ASSERT_TRUE(property.isValid());
            // Without a notify signal a QML binding would keep the old text after a language
            // change.
            EXPECT_TRUE(property.hasNotifySignal());
            EXPECT_EQ(property.read(text).toString(),
                      QString::fromUtf16(spanish ? row.spanish : row.english));
        }
    }
}

} // namespace
