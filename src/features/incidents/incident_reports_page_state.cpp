/*
 * Keeps the list of one apartment's incident reports together with the reasons the cloud gave for
 * refusing some of them. The apartment number has to be set before start(), which creates the
 * watch and makes the first load; later changes seen by the watch run the same load. A new report
 * goes through saveNew() to the service and is then placed in the list without a reload. Loading
 * and saving both end in show(), which replaces list and reasons together and signals once. Row
 * texts and details are worked out on request from that state.
 */
#include "features/incidents/incident_reports_page_state.h"

#include "core/incidents/incident_report_service.h"
#include "core/localization/app_strings.h"
#include "core/saas/data/organization_realtime_watch.h"
#include "features/incidents/incident_presentation.h"

#include <QFileInfo>

IncidentReportsPageState::IncidentReportsPageState(QObject* parent) : PageState(parent) {}

// Runs before QObject deletes its children, so the watch is released while it still exists. The
// pointer is null when start() was never called.
IncidentReportsPageState::~IncidentReportsPageState()
{
    if (m_watch)
        OrganizationRealtimeWatch::release(m_watch);
}

// Does not load by itself: load() reads the number when it begins.
void IncidentReportsPageState::setApartmentNumber(const QString& number)
{
    if (m_apartmentNumber == number)
        return;
    m_apartmentNumber = number;
    emit apartmentNumberChanged();
}

QString IncidentReportsPageState::title() const
{
    return stringsOf().incidentReportsTitle().arg(m_apartmentNumber);
}

QString IncidentReportsPageState::apartmentLine() const
{
    return stringsOf().apartmentNumbered().arg(m_apartmentNumber);
}

QString IncidentReportsPageState::countLine() const
{
    const AppStrings s = stringsOf();
    // The singular is used for exactly 1; an empty list takes the plural form with 0.
    return (m_reports.size() == 1 ? s.incidentCountOne() : s.incidentCountMany()).arg(m_reports.size());
}

// Pairs the shown reports with the reasons in m_parked, which is keyed by report id, and leaves
// the wording of each sentence to the lambda.
QString IncidentReportsPageState::sharingProblem() const
{
    const AppStrings s = stringsOf();
    return notSharedSentences(m_reports, m_parked, [&s](const IncidentReport& r, const QString& reason) {
        return IncidentPresentation::notSharedSentence(r, reason, s);
    });
}

// Rows keep the order of m_reports, so a row's position can be given to detailsAt(). The type and
// status are translated, while statusKind comes from the stored status, so the colour does not
// depend on the language.
QVariantList IncidentReportsPageState::reportRows() const
{
    const AppStrings strings = stringsOf();
    QVariantList rows;
    rows.reserve(m_reports.size());
    for (const IncidentReport& r : m_reports) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), r.id},
            {QStringLiteral("type"), IncidentPresentation::termShown(r.type, strings)},
            {QStringLiteral("when"), IncidentPresentation::whenText(r.dateTime, strings)},
            {QStringLiteral("location"), r.location},
            {QStringLiteral("description"), r.description},
            {QStringLiteral("status"), IncidentPresentation::termShown(r.status, strings)},
            {QStringLiteral("statusKind"), IncidentPresentation::statusKind(r.status)},
        });
    }
    return rows;
}

void IncidentReportsPageState::start()
{
    // A second call would otherwise create a second watch and load again.
    if (m_started)
        return;
    m_started = true;
    // The timers are read here, so setWatchTimers() has an effect only before start(). A change
    // under either name leads to load().
    m_watch = new OrganizationRealtimeWatch(
        QStringList{QStringLiteral("incidents"), QStringLiteral("incident_photos")},
        OrganizationRealtimeWatch::reloadOf(this, &IncidentReportsPageState::load), m_watchTimers, this);
    m_watch->start();
    load();
}

void IncidentReportsPageState::reload()
{
    load();
}

// The map must use the keys toMap() writes, as the one from the form's save() does. The report is
// moved into the coroutine, which needs its own copy after this call returns.
void IncidentReportsPageState::saveNew(const QVariantMap& report)
{
    IncidentReport made = IncidentPresentation::fromMap(report);
    runSave(std::move(made));
}

QCoro::Task<void> IncidentReportsPageState::load()
{
    // Only the first load shows busy; later ones leave the list on screen.
    const bool first = !m_loadStarted;
    // Set before the first wait, so a load that begins while the first is still running is not
    // taken for the first.
    m_loadStarted = true;
    // Copied before waiting, so the request keeps to the apartment set when this load began.
    const QString apartment = m_apartmentNumber;
    IncidentReportService::Listing listed;
    const PageWork how{.busy = first, .asNotice = true, .failure = stringsOf().incidentsNotRead()};
    const bool done = co_await work(
        [&]() -> QCoro::Task<void> {
            IncidentReportService store;
            listed = co_await store.listing(apartment);
        },
        how);
    // After a failure the old list and reasons stay as they were.
    if (done)
        show(std::move(listed.records), std::move(listed.parked));
}

// Stores the report first and touches the list only if that worked, so a failed save leaves the
// page unchanged apart from the notice.
QCoro::Task<void> IncidentReportsPageState::runSave(IncidentReport report)
{
    const AppStrings s = stringsOf();
    IncidentReportService::Saved saved;
    const PageWork how{.busy = false, .asNotice = true, .failure = s.incidentNotSaved()};
    const bool done = co_await work(
        [&]() -> QCoro::Task<void> {
            IncidentReportService store;
            saved = co_await store.saveReport(report);
        },
        how);
    if (!done)
        co_return;
    // Taken after the wait, so it includes whatever a reload brought in while the save was
    // running.
    QList<IncidentReport> next = m_reports;
    // Such a reload may already hold the new report. Removing by id before prepending keeps one
    // row for it: with A and B listed, saving B gives B, A.
    next.removeIf([&](const IncidentReport& r) { return r.id == report.id; });
    next.prepend(report);
    QMap<QString, QString> parked = m_parked;
    // An old refusal is dropped first and set again only if this save was refused too, so a report
    // now accepted no longer appears in sharingProblem.
    parked.remove(report.id);
    if (saved.outcome == CloudOutcome::Parked)
        parked.insert(report.id, saved.refusal);
    show(std::move(next), std::move(parked));
    switch (saved.outcome) {
    case CloudOutcome::Shared:
        showNotice(s.incidentSavedCloud());
        break;
    case CloudOutcome::Queued:
        showNotice(s.incidentSavedPending());
        break;
    case CloudOutcome::Parked:
        // No retry cures it: the cloud will not take the report as it is.
        showNotice(IncidentPresentation::notSharedSentence(report, saved.refusal, s));
        break;
    case CloudOutcome::LocalOnly:
        showNotice(s.incidentSavedLocal());
        break;
    }
}

// Builds the dialog's content afresh on each call. A position outside the list, such as one kept
// from before the list shrank, gives an empty map.
QVariantMap IncidentReportsPageState::detailsAt(int position) const
{
    if (position < 0 || position >= m_reports.size())
        return {};
    const IncidentReport& r = m_reports[position];
    const AppStrings s = stringsOf();
    QVariantList lines;
    const auto line = [&](const QString& label, const QString& value) {
        lines.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    };
    line(s.incidentDetailDateTime(), IncidentPresentation::whenText(r.dateTime, s));
    line(s.incidentDetailLocation(), r.location);
    line(s.incidentDetailPeople(), r.peopleInvolved);
    // Witnesses, incident number and follow-up are optional in the form, so they are left out when
    // empty; the other lines and sections are added regardless.
    if (!r.witnesses.isEmpty())
        line(s.incidentDetailWitnesses(), r.witnesses);
    line(s.incidentDetailSecurity(), r.securityInvolved ? s.incidentYes() : s.incidentNo());
    line(s.incidentDetailPolice(), r.police911 ? s.incidentYes() : s.incidentNo());
    if (!r.incidentNumber.isEmpty())
        line(s.incidentDetailNumber(), r.incidentNumber);

    QVariantList sections;
    const auto section = [&](const QString& heading, const QString& text) {
        sections.append(QVariantMap{{QStringLiteral("heading"), heading}, {QStringLiteral("text"), text}});
    };
    section(s.descriptionLabel(), r.description);
    section(s.incidentActionsHeading(), r.actionsTaken);
    if (!r.followUp.isEmpty())
        section(s.incidentFollowUpHeading(), r.followUp);

    QVariantList attachments;
    for (const QString& entry : r.attachments) {
        attachments.append(QVariantMap{
            {QStringLiteral("name"), IncidentPresentation::attachmentName(entry)},
            {QStringLiteral("pdf"), IncidentPresentation::isPdf(entry)},
            {QStringLiteral("missing"), !QFileInfo(entry).isFile()},
        });
    }
    return QVariantMap{{QStringLiteral("type"), IncidentPresentation::termShown(r.type, s)},
                       {QStringLiteral("lines"), lines},
                       {QStringLiteral("sections"), sections},
                       {QStringLiteral("attachments"), attachments}};
}

// Both members change before the one signal, because the rows, the count and the sharing problem
// are all read again on it and must see matching data.
void IncidentReportsPageState::show(QList<IncidentReport> reports, QMap<QString, QString> parked)
{
    m_reports = std::move(reports);
    m_parked = std::move(parked);
    emit reportsChanged();
}
