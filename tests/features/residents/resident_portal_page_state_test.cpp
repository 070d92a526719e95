/*
 * Checks, without a cloud, how the portal state words dates, titles, bodies and notices, and how
 * it files rows that arrive live. The wording functions are static and read the application's
 * current language, so each case sets the language first and then calls them on a notification
 * built by hand. The list tests pass rows to receiveLive() themselves and follow the list, the
 * unread count and the notices. A fixed time zone keeps the expected times the same on any
 * computer.
 */
#include "features/residents/resident_portal_page_state.h"

#include "core/app_context.h"
#include "core/front_desk/package_test_support.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/saas_test_support.h"
#include "support/event_wait.h"

namespace {

// An unread note with an English and a Spanish body and no Spanish title. An empty body empties
// the Spanish one too, and the fixed time lets two notes differ just in what the caller passes.
ResidentNotification note(const QString& id, bool read = false,
                          const QString& body = QStringLiteral("A parcel"))
{
    ResidentNotification n;
    n.id = id;
    n.title = QStringLiteral("New parcel at the front desk");
    n.body = body;
    n.bodyEs = body.isEmpty() ? QString() : QStringLiteral("Un paquete");
    n.isRead = read;
    n.createdAt = QDateTime(QDate(2026, 12, 3), QTime(18, 5), Qt::LocalTime);
    return n;
}

// Local mode: no cloud, so nothing is read or sent; live rows are handed to the state directly.
struct ResidentPortalPageStateTest : SaasFixture {
    // Five hours behind UTC with no summer time, so 23:05 UTC becomes 18:05 here and is written as
    // 6:05 PM.
    LocalZone zone{"EST5"};
    QStringList notices;
    QList<int> durations;

    void listen(ResidentPortalPageState& page)
    {
        QObject::connect(&page, &ResidentPortalPageState::notice, [this](const QString& text, int ms) {
            notices.append(text);
            durations.append(ms);
        });
    }
    void spanish() { runTask(AppContext::current().locale().setLanguage(QStringLiteral("es"))); }
};

} // namespace

TEST_F(ResidentPortalPageStateTest, DatesAreWrittenOnTheTwelveHourClock)
{
    // The edges of the twelve-hour clock: hour 0 is 12 AM, hour 12 stays 12 but turns PM, and 18
    // becomes 6. Minutes keep two digits (12:05) while the hour gets no leading zero (9:00).
    const struct {
        QTime time;
        const char* text;
    } cases[] = {
        {QTime(0, 5), "12/3/2026 12:05 AM"},
        {QTime(12, 30), "12/3/2026 12:30 PM"},
        {QTime(18, 5), "12/3/2026 6:05 PM"},
        {QTime(9, 0), "12/3/2026 9:00 AM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResidentPortalPageState::formatDate(QDateTime(QDate(2026, 12, 3), c.time, Qt::LocalTime)),
                  QLatin1String(c.text));
    // An instant from the server is shown in local time (EST5 here).
    EXPECT_EQ(ResidentPortalPageState::formatDate(QDateTime(QDate(2026, 12, 3), QTime(23, 5), Qt::UTC)),
              QStringLiteral("12/3/2026 6:05 PM"));
}

// Titles fall back from the Spanish title to the English one to "Front Desk Parcel"; the body
// from the Spanish body to the English one.
TEST_F(ResidentPortalPageStateTest, TitlesAndBodiesFollowTheLanguageWithTheirFallbacks)
{
    // Each row takes one step of the fallback. With Spanish chosen and no Spanish title, "Parcel"
    // wins over the Spanish stock title, which appears once both titles are empty. With English
    // chosen, filled Spanish fields are ignored.
    const struct {
        bool es;
        const char* title;
        const char* titleEs;
        const char* body;
        const char* bodyEs;
        const char* shownTitle;
        const char* shownBody;
    } cases[] = {
        {false, "", "", "", "", "Front Desk Parcel", ""},
        {true, "", "", "Body", "", "Paquete en Recepción", "Body"},
        {true, "Parcel", "", "Body", "Cuerpo", "Parcel", "Cuerpo"},
        {true, "Parcel", "Paquete", "Body", "Cuerpo", "Paquete", "Cuerpo"},
        {false, "Parcel", "Paquete", "Body", "Cuerpo", "Parcel", "Body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownTitle);
        runTask(
            AppContext::current().locale().setLanguage(c.es ? QStringLiteral("es") : QStringLiteral("en")));
        ResidentNotification n;
        n.title = QString::fromUtf8(c.title);
        n.titleEs = QString::fromUtf8(c.titleEs);
        n.body = QString::fromUtf8(c.body);
        n.bodyEs = QString::fromUtf8(c.bodyEs);
        n.createdAt = QDateTime(QDate(2026, 12, 3), QTime(18, 5), Qt::LocalTime);
        EXPECT_EQ(ResidentPortalPageState::titleOf(n), QString::fromUtf8(c.shownTitle));
        EXPECT_EQ(ResidentPortalPageState::bodyOf(n), QString::fromUtf8(c.shownBody));
        // The label follows the language, but the date keeps the same form in both.
        EXPECT_EQ(ResidentPortalPageState::footerOf(n),
                  (c.es ? QStringLiteral("Recibido: ") : QStringLiteral("Received: ")) +
                      QStringLiteral("12/3/2026 6:05 PM"));
    }
}

// A live row whose id is listed takes the top place, the old entry goes, and it is announced
// again for 6 seconds, whatever its type.
TEST_F(ResidentPortalPageStateTest, ALiveDuplicateMovesToTheTopAndIsAnnouncedAgain)
{
    ResidentPortalPageState page;
    listen(page);
    page.receiveLive(note(QStringLiteral("a")));
    // Already read when it arrives, yet announced like the others; it just does not count as
    // unread.
    page.receiveLive(note(QStringLiteral("b"), true));
    ResidentNotification again = note(QStringLiteral("a"), false, QStringLiteral("Second word"));
    again.type = QStringLiteral("general");
    // The list was b, a. The new row goes on top and the old a is dropped, which gives a, b and
    // still two entries.
    page.receiveLive(again);

    ASSERT_EQ(page.notifications().size(), 2);
    // Compared as a whole, so the entry must be the new row with its new body and type, not the
    // old one moved up.
    EXPECT_EQ(page.notifications().at(0), again);
    EXPECT_EQ(page.notifications().at(1).id, QStringLiteral("b"));
    EXPECT_EQ(notices, (QStringList{"New parcel received: A parcel", "New parcel received: A parcel",
                                    "New parcel received: Second word"}));
    EXPECT_EQ(durations, (QList<int>{6000, 6000, 6000}));
    // One unread is left: the new a. The replaced a no longer counts, and b was read from the
    // start.
    EXPECT_EQ(page.unread(), 1);
    EXPECT_EQ(page.unreadPill(), QStringLiteral("1 new"));

    spanish();
    // Adds a second unread row after the switch, so the pill reads 2 in Spanish and the notice
    // takes the Spanish body.
    page.receiveLive(note(QStringLiteral("c")));
    EXPECT_EQ(notices.last(), QStringLiteral("Nuevo paquete recibido: Un paquete"));
    EXPECT_EQ(page.unreadPill(), QStringLiteral("2 nuevas"));
}

// Without a cloud: the list stays empty, the chip keeps waiting and a tap sends nothing.
TEST_F(ResidentPortalPageStateTest, WithoutACloudTheListIsEmptyAndTheChipWaits)
{
    ResidentPortalPageState page;
    listen(page);
    page.start();
    // Waits for the load alone: without a cloud the chip never turns, so waiting for a connection
    // would run into the time limit.
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    EXPECT_TRUE(page.tiles().isEmpty());
    EXPECT_FALSE(page.connected());
    EXPECT_EQ(page.unread(), 0);

    page.receiveLive(note(QStringLiteral("a"), true));
    // The row was announced when it was handed in; clearing the list leaves it to show what the
    // taps do.
    notices.clear();
    runTask(page.markReadNow(QStringLiteral("a")));
    // An id that is not listed must be passed over quietly, without a notice or a change to the
    // list.
    runTask(page.markReadNow(QStringLiteral("missing")));
    EXPECT_TRUE(page.notifications().first().isRead);
    EXPECT_TRUE(notices.isEmpty());
    const QVariantMap tile = page.tiles().first().toMap();
    EXPECT_EQ(tile.value("source").toString(), QStringLiteral("Korvalinde App Notification"));
    EXPECT_FALSE(tile.value("unread").toBool());
}
