/*
 * Runs the incident list page in local mode over reports kept in the test's preferences. Reports
 * get there either through IncidentReportService before open(), to be found by the first load, or
 * through the page's own runSave() afterwards. open() makes the page, collects its notices and
 * waits until it is idle, so a test has to prepare the store first. The checks then compare the
 * order of shown(), the rows and details built for display, and the notices.
 */
#include "features/incidents/incident_reports_page_state.h"

#include "core/incidents/incident_report_service.h"
#include "core/saas/saas_test_support.h"
#include "features/incidents/incident_presentation.h"
#include "support/event_wait.h"
#include "support/local_zone.h"

#include <QDir>
#include <QFile>

namespace {

// The day of February 2026 is what sets reports apart in date order. Type, status, witnesses,
// incident number and follow-up keep their defaults, which the tests for "open" and for left-out
// lines rely on.
IncidentReport dayReport(const QString& id, int day)
{
    IncidentReport r;
    r.id = id;
    r.apartmentNumber = QStringLiteral("4B");
    r.dateTime = QDateTime(QDate(2026, 2, day), QTime(14, 30));
    r.location = QStringLiteral("Lobby");
    r.peopleInvolved = QStringLiteral("Ana");
    r.description = QStringLiteral("Slipped on wet floor");
    r.actionsTaken = QStringLiteral("First aid");
    return r;
}

// Keeps only the labels, so a comparison covers which lines are present and in what order, not
// their values.
QVariantList lineLabels(const QVariantList& lines)
{
    QVariantList result;
    for (const QVariant& line : lines)
        result.append(line.toMap().value("label"));
    return result;
}

struct IncidentPageTest : SaasFixture {
    LocalZone zone{"America/New_York"};
    std::unique_ptr<IncidentReportsPageState> page;
    QStringList notices;

    void open()
    {
        page = std::make_unique<IncidentReportsPageState>();
        page->setApartmentNumber(QStringLiteral("4B"));
        // Connected before start(), because the first load can already send a notice, as it does
        // for an unreadable store.
        QObject::connect(page.get(), &IncidentReportsPageState::notice,
                         [this](const QString& text) { notices.append(text); });
        page->start();
        // start() is not a task to run to its end, so the page's busy flag tells when the first
        // load is over.
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    }
    QStringList shownIds() const
    {
        QStringList ids;
        for (const IncidentReport& r : page->shown())
            ids.append(r.id);
        return ids;
    }
};

} // namespace

// An apartment without reports counts "0 incidents"; a saved report shows at once with "1
// incident", and in local mode the message promises no cloud retry.
TEST_F(IncidentPageTest, TheFirstReportIsCountedInTheSingular)
{
    open();
    EXPECT_TRUE(page->shown().isEmpty());
    EXPECT_EQ(page->countLine(), QStringLiteral("0 incidents recorded"));
    EXPECT_EQ(page->title(), QStringLiteral("Incident Reports • Apt 4B"));
    runTask(page->runSave(dayReport("a", 3)));
    // No load runs in between: the count must follow from runSave() alone.
    EXPECT_EQ(page->countLine(), QStringLiteral("1 incident recorded"));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Incident saved on this device.")});
    const QVariantMap row = page->reportRows().value(0).toMap();
    EXPECT_EQ(row.value("when").toString(), QStringLiteral("2/3/2026 • 2:30 PM"));
    // dayReport() sets no status, so this is the kind shown for a report's default one.
    EXPECT_EQ(row.value("statusKind").toString(), QStringLiteral("open"));
}

// A new report stands on top until the next load puts it in date order.
TEST_F(IncidentPageTest, ANewOlderReportStaysOnTopUntilTheNextLoad)
{
    // Stored before the page exists, so the first load must order them: day 10, then day 5.
    runTask(IncidentReportService().save(dayReport("newer", 10)));
    runTask(IncidentReportService().save(dayReport("middle", 5)));
    open();
    EXPECT_EQ(shownIds(), (QStringList{"newer", "middle"}));
    // Day 1 is the oldest, yet it goes above days 10 and 5; only the load below moves it to the
    // end.
    runTask(page->runSave(dayReport("older", 1)));
    EXPECT_EQ(shownIds(), (QStringList{"older", "newer", "middle"}));
    runTask(page->load());
    EXPECT_EQ(shownIds(), (QStringList{"newer", "middle", "older"}));
}

// The details leave out empty witnesses, incident number and follow-up; an attachment without a
// file here says the cloud file will load when online.
TEST_F(IncidentPageTest, DetailsShowOptionalLinesOnlyWhenFilled)
{
    // Day 2 against day 1 puts this report at index 0 and the full one at index 1, the indexes
    // given to detailsAt() below.
    IncidentReport bare = dayReport("bare", 2);
    IncidentReport full = dayReport("full", 1);
    full.witnesses = QStringLiteral("Doorman");
    full.incidentNumber = QStringLiteral("NYPD-88");
    full.followUp = QStringLiteral("Call the insurer");
    full.police911 = true;
    const QString folder =
        QDir(env.env().documentsDir()).filePath(QStringLiteral("Korvalinde/incidents/full"));
    QDir().mkpath(folder);
    // An empty file is enough, since only its presence decides "missing".
    QFile here(QDir(folder).filePath(QStringLiteral("1_floor.JPG")));
    ASSERT_TRUE(here.open(QIODevice::WriteOnly));
    here.close();
    // One path that exists on this computer and one cloud reference without a file here, to get
    // both values of "missing".
    full.attachments = {QDir::toNativeSeparators(here.fileName()),
                        QStringLiteral("org-storage://inspection-media/org/incidents/full/report_abc.PDF")};
    runTask(IncidentReportService().save(bare));
    runTask(IncidentReportService().save(full));
    open();

    const QVariantMap b = page->detailsAt(0);
    EXPECT_EQ(
        lineLabels(b.value("lines").toList()),
        (QVariantList{"Date & time: ", "Location: ", "People involved: ", "Security: ", "Police / 911: "}));
    // Two sections without a follow-up; a filled one adds a third, read at index 2 below.
    EXPECT_EQ(b.value("sections").toList().size(), 2);
    EXPECT_TRUE(b.value("attachments").toList().isEmpty());

    const QVariantMap f = page->detailsAt(1);
    EXPECT_EQ(lineLabels(f.value("lines").toList()),
              (QVariantList{"Date & time: ", "Location: ", "People involved: ", "Witnesses: ", "Security: ",
                            "Police / 911: ", "Incident #: "}));
    // Index 5 is "Police / 911: " only because the witnesses line is present; without it the line
    // would stand at 4.
    EXPECT_EQ(f.value("lines").toList().value(5).toMap().value("value").toString(), QStringLiteral("Yes"));
    EXPECT_EQ(f.value("sections").toList().value(2).toMap().value("heading").toString(),
              QStringLiteral("Follow-up"));
    const QVariantList files = f.value("attachments").toList();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toMap(), (QVariantMap{{"name", "1_floor.JPG"}, {"pdf", false}, {"missing", false}}));
    // The name is the last part of the reference, and the ending counts as a PDF in capitals too.
    EXPECT_EQ(files[1].toMap(), (QVariantMap{{"name", "report_abc.PDF"}, {"pdf", true}, {"missing", true}}));
}

// A stored list that is not JSON is left alone: the page says in one sentence that the report
// was not saved and shows nothing new.
TEST_F(IncidentPageTest, AnUnreadableStoreSaysTheReportWasNotSaved)
{
    const QString key = IncidentReportService::LocalKey;
    // An array cut off after its first brace, so parsing fails instead of giving an empty list.
    prefs().setString(key, QStringLiteral("[{"));
    open();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("The incident reports could not be read: ")))
        << notices[0].toStdString();
    // Saving has to read the list before adding to it, so it fails on the same text and sends a
    // second notice.
    runTask(page->runSave(dayReport("a", 3)));
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[1].startsWith(QStringLiteral("The incident report was not saved: ")))
        << notices[1].toStdString();
    EXPECT_TRUE(page->shown().isEmpty());
    // The stored text must stay as it was: treating it as an empty list would replace whatever it
    // held with this one report.
    EXPECT_EQ(prefs().stringOr(key), QStringLiteral("[{"));
}
