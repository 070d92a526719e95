/*
 * Checks the text shown for activity entries: dates, author names, timestamps and the sentences
 * made from audit actions, in English and Spanish. Most tests run a table of stored values and
 * expected strings through one formatting function. Timestamps depend on two things outside their
 * arguments, the local time zone and the system locale, so those tests fix both. The system locale
 * is shared between tests and is put back at the end of each test that sets it.
 */
#include "core/activity/activity_text.h"
#include "core/activity/shift_log_repository.h"

#include "core/localization/app_strings.h"
#include "support/local_zone.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Metadata from literal text. Only an object or an array can come out: text that does not parse
// gives an empty array, and a bare string has to be built as a QJsonValue directly.
QJsonValue json(const char* text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

} // namespace

TEST(ActivityTextTest, DatesAreStoredPaddedAndShownWithoutLeadingZeros)
{
    EXPECT_EQ(activityDateString(QDate(2026, 3, 7)), QStringLiteral("2026-03-07"));
    // The year is padded to four digits as well, so 987 is stored as "0987".
    EXPECT_EQ(activityDateString(QDate(987, 12, 31)), QStringLiteral("0987-12-31"));
    EXPECT_EQ(activityDateText(QDate(2026, 3, 7)), QStringLiteral("3/7/2026"));
    EXPECT_EQ(activityDateText(QDate(2026, 11, 27)), QStringLiteral("11/27/2026"));

    // A timestamp shows the date written in it. No zone is fixed here, and a conversion to local
    // time would turn 22:15 UTC into 8 March in zones two hours or more ahead. Text that is no
    // real date, such as 30 February, comes back unchanged.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"2026-03-07", "3/7/2026"},       {"2026-03-07T22:15:00Z", "3/7/2026"},
        {"next Tuesday", "next Tuesday"}, // as stored
        {"2026-02-30", "2026-02-30"},     {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(activityFormatDate(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown)) << c.stored;

    // The four values an entry writes, and nothing else (an update keeps author and organization).
    const QJsonObject columns =
        ShiftLogValues{QDate(2026, 3, 7), QStringLiteral("Evening"), QStringLiteral("Lobby door fixed"), true}
            .columns();
    // QJsonObject keeps its keys sorted, so the expected text lists them alphabetically, not in
    // the order of the struct's fields. The final `true` is what becomes "manager_instruction".
    EXPECT_EQ(QJsonDocument(columns).toJson(QJsonDocument::Compact),
              QByteArray(R"({"entry":"Lobby door fixed","entry_type":"manager_instruction",)"
                         R"("shift_date":"2026-03-07","shift_label":"Evening"})"));
}

TEST(ActivityTextTest, ProfileNamesAreTrimmedAndBlankOrMissingOnesAreNone)
{
    EXPECT_EQ(activityProfileName(json(R"({"full_name":"  Ana Ruiz "})")), QStringLiteral("Ana Ruiz"));
    EXPECT_EQ(activityProfileName(json(R"({"full_name":"   "})")), std::nullopt);
    EXPECT_EQ(activityProfileName(json(R"({"full_name":null})")), std::nullopt);
    // A value that is not an object has no name to give, just like the null value below.
    EXPECT_EQ(activityProfileName(json(R"(["Ana"])")), std::nullopt);
    EXPECT_EQ(activityProfileName(QJsonValue()), std::nullopt);
}

// A cloud time in the local zone, in the language asked for; an unparsable one is empty.
TEST(ActivityTextTest, TimestampsAreLocalInEnglishAndSpanish)
{
    LocalZone zone("America/New_York");
    // The English result depends on this: under a system locale with a 24-hour clock the same call
    // gives 15:05.
    AppStrings::setSystemLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const AppStrings en(QLocale(QLocale::English, QLocale::UnitedStates));
    const AppStrings es(QLocale(QLocale::Spanish, QLocale::Spain));
    // 20:05 UTC is 3:05 PM in New York on that Saturday.
    EXPECT_EQ(activityTimestamp(QStringLiteral("2026-03-07T20:05:00+00:00"), en),
              QStringLiteral("Sat, Mar 7 at 3:05 PM"));
    // Fractions of a second are accepted and do not show.
    EXPECT_EQ(activityTimestamp(QStringLiteral("2026-03-07T20:05:00.123456+00:00"), en),
              QStringLiteral("Sat, Mar 7 at 3:05 PM"));
    const QString spanish = activityTimestamp(QStringLiteral("2026-03-07T20:05:00Z"), es);
    // The pieces are checked separately, which leaves open the punctuation that the locale data
    // puts around the weekday and month abbreviations.
    EXPECT_TRUE(spanish.startsWith(QStringLiteral("sáb"))) << spanish.toStdString();
    EXPECT_TRUE(spanish.contains(QStringLiteral("7 mar"))) << spanish.toStdString();
    EXPECT_TRUE(spanish.endsWith(QStringLiteral(" a las 15:05"))) << spanish.toStdString();
    EXPECT_EQ(activityTimestamp(QStringLiteral("yesterday"), en), QString());
    EXPECT_EQ(activityTimestamp(QString(), en), QString());
    // Back to no override, so that later tests do not inherit this locale. The EXPECT checks above
    // do not leave the test on failure, so this line is still reached.
    AppStrings::setSystemLocale(std::nullopt);
}

// The time follows the computer's clock: 24-hour when its settings ask for it, in English too.
TEST(ActivityTextTest, TimestampsFollowTheComputersTwentyFourHourClock)
{
    LocalZone zone("America/New_York");
    const AppStrings en(QLocale(QLocale::English, QLocale::UnitedStates));
    const AppStrings es(QLocale(QLocale::Spanish, QLocale::Spain));
    // The system locale changes the clock alone: with a German system the weekday and month stay
    // English. Under the C locale English keeps its 12-hour form.
    const struct {
        QLocale system;
        const char* english;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "Sat, Mar 7 at 15:05"},
        {QLocale(QLocale::German, QLocale::Germany), "Sat, Mar 7 at 15:05"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Sat, Mar 7 at 3:05 PM"},
        {QLocale::c(), "Sat, Mar 7 at 3:05 PM"},
    };
    for (const auto& c : cases) {
        // `en` and `es` were built before this call, yet their output must follow it, so the clock
        // setting has to be looked up when the time is formatted and not stored at construction.
        AppStrings::setSystemLocale(c.system);
        EXPECT_EQ(activityTimestamp(QStringLiteral("2026-03-07T20:05:00Z"), en), QString::fromUtf8(c.english))
            << c.system.name().toStdString();
        const QString spanish = activityTimestamp(QStringLiteral("2026-03-07T20:05:00Z"), es);
        // Spanish stays at 15:05 for all four systems, including the United States one with its
        // 12-hour clock.
        EXPECT_TRUE(spanish.endsWith(QStringLiteral(" a las 15:05"))) << spanish.toStdString();
    }
    AppStrings::setSystemLocale(std::nullopt);
}

// Known actions have fixed wording and fall back to "a company member" when no name is given. An
// unknown action is shown as its own words, with underscores turned into blanks and the ends
// trimmed: "_member_note_" reads "member note". If nothing is left, as with "___", the sentence is
// "Organization updated".
TEST(ActivityTextTest, EveryAuditActionReadsAsItsSentence)
{
    const AppStrings en(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::optional<QString> ana = QStringLiteral("Ana Ruiz");
    const std::optional<QString> nobody;
    // Metadata adds a phrase only when its values are usable. A role or status change needs both
    // ends: "front_desk" with an empty `role_to` gives just "Changed Ana Ruiz access". Staff names
    // are trimmed, and blank ones drop the colon too. For schedules `schedule_date` wins over
    // `shift_date`, which serves when the first is absent, and dates are printed as stored, so
    // "03/10" stays as it is. A blank shift label removes "during" but keeps the date.
    const struct {
        const char* action;
        const char* metadata;
        bool named;
        const char* sentence;
    } cases[] = {
        {"access_suspended", "{}", true, "Suspended access for Ana Ruiz"},
        {"access_restored", "{}", true, "Restored access for Ana Ruiz"},
        {"member_invited", "{}", false, "Invited a company member"},
        {"member_added", "{}", true, "Added Ana Ruiz"},
        {"member_removed", "{}", true, "Removed Ana Ruiz"},
        {"member_role_changed", R"({"role_from":"front_desk","role_to":"manager"})", false,
         "Changed a company member access from front_desk to manager"},
        {"member_role_changed", R"({"role_from":"front_desk"})", true, "Changed Ana Ruiz access"},
        {"member_status_changed", R"({"status_from":"active","status_to":"removed"})", true,
         "Changed Ana Ruiz status from active to removed"},
        {"member_status_changed", "{}", false, "Changed a company member status"},
        {"member_role_changed", R"({"role_from":"front_desk","role_to":""})", true,
         "Changed Ana Ruiz access"},
        {"maintenance_staff_added", R"({"staff_name":" Bo Chen "})", false,
         "Added maintenance staff: Bo Chen"},
        {"maintenance_staff_added", R"({"staff_name":"  "})", false, "Added maintenance staff"},
        {"maintenance_staff_updated", R"({"staff_name":"Bo"})", false, "Updated maintenance staff: Bo"},
        {"maintenance_staff_deactivated", "{}", false, "Deactivated maintenance staff"},
        {"maintenance_staff_deleted", R"({"staff_name":"Bo"})", false, "Removed maintenance staff: Bo"},
        {"maintenance_schedule_created", R"({"schedule_date":"2026-03-09"})", false,
         "Created a maintenance schedule on 2026-03-09"},
        {"maintenance_schedule_updated", R"({"schedule_date":"2026-03-09","shift_date":"2026-03-10"})", false,
         "Updated a maintenance schedule on 2026-03-09"},
        {"maintenance_schedule_deleted", R"({"shift_date":"03/10"})", false,
         "Deleted a maintenance schedule on 03/10"},
        {"maintenance_schedule_deleted", "{}", false, "Deleted a maintenance schedule"},
        {"shift_log_added", R"({"shift_label":"Evening","shift_date":"2026-03-07"})", false,
         "Logged building activity during Evening on 2026-03-07"},
        {"shift_log_updated", R"({"shift_label":" ","shift_date":"2026-03-07"})", false,
         "Updated building activity on 2026-03-07"},
        {"shift_log_added", "{}", false, "Logged building activity"},
        {"vendor_contact_added", "{}", false, "vendor contact added"},
        {"_member_note_", "{}", false, "member note"},
        {"Member_Added", "{}", true, "Member Added"}, // compared exactly
        {"", "{}", false, "Organization updated"},
        {"___", "{}", false, "Organization updated"},
        {"maintenance_staff_added", R"(["staff_name"])", false, "Added maintenance staff"}, // not an object
    };
    // `named` chooses between a known person and none. Actions that do not concern a member leave
    // the name out of the sentence.
    for (const auto& c : cases) {
        EXPECT_EQ(
            auditActivitySentence(QString::fromUtf8(c.action), json(c.metadata), c.named ? ana : nobody, en),
            QString::fromUtf8(c.sentence))
            << c.action << " " << c.metadata;
    }
    // Metadata that is a plain string, which json() cannot produce, counts as having no details;
    // the name still appears because it is passed separately.
    EXPECT_EQ(
        auditActivitySentence(QStringLiteral("member_added"), QJsonValue(QStringLiteral("text")), ana, en),
        QStringLiteral("Added Ana Ruiz"));
}

// In Spanish the sentence is Spanish whole: the verb, "a company member", the shift and the date
// around the stored values; an action this build does not know keeps its own words.
TEST(ActivityTextTest, AuditSentencesReadInSpanish)
{
    const AppStrings es(QLocale(QLocale::Spanish, QLocale::Spain));
    const std::optional<QString> ana = QStringLiteral("Ana Ruiz");
    // Stored values such as "front_desk", "active" and "Evening" stay untranslated inside the
    // Spanish sentence. The empty action has a Spanish text of its own, unlike the unknown
    // "vendor_contact_added", which reads the same as in English.
    const struct {
        const char* action;
        const char* metadata;
        bool named;
        const char* sentence;
    } cases[] = {
        {"access_suspended", "{}", true, "Suspendió el acceso de Ana Ruiz"},
        {"member_invited", "{}", false, "Invitó a un miembro de la empresa"},
        {"member_role_changed", R"({"role_from":"front_desk","role_to":"manager"})", true,
         "Cambió el acceso de Ana Ruiz de front_desk a manager"},
        {"member_status_changed", R"({"status_from":"active","status_to":"removed"})", true,
         "Cambió el estado de Ana Ruiz de active a removed"},
        {"maintenance_staff_deleted", R"({"staff_name":"Bo"})", false, "Quitó personal de mantenimiento: Bo"},
        {"maintenance_schedule_created", R"({"schedule_date":"2026-03-09"})", false,
         "Creó un horario de mantenimiento el 2026-03-09"},
        {"shift_log_added", R"({"shift_label":"Evening","shift_date":"2026-03-07"})", false,
         "Registró actividad del edificio durante Evening el 2026-03-07"},
        {"vendor_contact_added", "{}", false, "vendor contact added"},
        {"", "{}", false, "Organización actualizada"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(auditActivitySentence(QString::fromUtf8(c.action), json(c.metadata),
                                        c.named ? ana : std::nullopt, es),
                  QString::fromUtf8(c.sentence))
            << c.action;
    }
}
