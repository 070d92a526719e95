#pragma once

#include "app_strings_names.h"

#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

class AppLocaleController;

// The translated texts of the application (the table app_strings.tsv), made for one lookup in the locale of
// the screen that asked. Only some texts are translated; everything else is English in both languages.
class AppStrings {
public:
    // The example address that completes enterValidWebsite.
    static inline const QString ExampleWebsite = QStringLiteral("https://www.example-property.com");

    explicit AppStrings(const QLocale& locale);

    QLocale locale() const { return m_locale; }
    // True when the locale's language is Spanish.
    bool es() const { return m_es; }

    // One accessor per line of app_strings.tsv, e.g. dashboard(); defined in app_strings.cpp.
#define KORVALINDE_TEXT_ACCESSOR(name) QString name() const;
    KORVALINDE_APP_STRING_NAMES(KORVALINDE_TEXT_ACCESSOR)
#undef KORVALINDE_TEXT_ACCESSOR

    // One sentence ending with ExampleWebsite.
    QString enterValidWebsite() const;

    // A time of day in the locale's short form ("8:00 AM" in English), and whether that form
    // counts 24 hours (the time picker's wheels follow it).
    QString timeOfDay(const QTime& time) const;
    bool uses24HourClock() const;
    // The same time as the screens that follow the computer's clock show it: on the 24-hour clock
    // ("15:05") when the computer's settings ask for it, else timeOfDay().
    QString systemTimeOfDay(const QTime& time) const;
    // Whether the computer's settings ask for the 24-hour clock: its locale's short time has no
    // AM/PM. A system without a locale of its own (C, POSIX) asks for nothing.
    static bool systemAsks24Hour();
    // The computer's locale as systemAsks24Hour() reads it; tests put another in its place
    // (none: the computer's again).
    static QLocale systemLocale();
    static void setSystemLocale(std::optional<QLocale> locale);

    // A failure's text as a screen shows it in this language. Services raise their sentences in
    // English (and logs keep them so); in Spanish a sentence that is the English of a table row reads
    // as its Spanish, the kind words "Exception: " and "FormatException: " are dropped, "Bad state: "
    // is translated, a sentence that fits a row with values ("Could not read %1.") reads as that
    // row's Spanish with each value read the same way, and "<fixed text>: <detail>" is taken apart
    // where the fixed text is a row, its detail read the same way. Anything else stays as it is.
    QString failure(const QString& text) const;
    // The English of a text that is a row's Spanish, whole; any other text as it is. A sentence a
    // screen took in one language reads back to the English that failure() reads in another.
    static QString englishOf(const QString& text);

private:
    QString pick(const char16_t* english, const char16_t* spanish) const;

    QLocale m_locale;
    bool m_es;
};

// The texts in the locale of the root application (the process-wide controller's), or of the
// given controller. Cheap: screens call it on every rebuild.
AppStrings stringsOf();
AppStrings stringsOf(const AppLocaleController& controller);
