/*
 * Holds a new incident report while the user fills it in and turns it into a map once the required
 * fields pass. The constructor fixes the report's id, and the attachment folder is derived from
 * that id. Picked files are copied into that folder at once, on a worker thread, so the form keeps
 * the paths of the copies and not of the originals. Changes to fields, date or attachments mark
 * the input as unsaved, and a save that passes its checks clears the mark.
 */
#include "features/incidents/incident_report_form_state.h"

#include "core/localization/app_strings.h"
#include "core/localization/choice_items.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/store/record_id.h"
#include "features/incidents/incident_presentation.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files/durable_file.h"
#include "platform/run_on_worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// Copies a file on a worker thread, never over an existing file: false when it failed.
QCoro::Task<bool> copyInBackground(QString from, QString to)
{
    // Named, not a temporary in the co_await expression: g++ 12 destroys those twice.
    std::function<bool()> copying = [from, to] { return DurableFile::copy(from, to); };
    co_return co_await runOnWorker<bool>(std::move(copying));
}

// Copies the chosen files into the folder, each under a new name, skipping those over the size
// limit; the first copy that fails ends it. The copies made.
QCoro::Task<QStringList> copyAttachments(QStringList chosen, QString folder)
{
    // Both parameters are taken by value because the coroutine outlives the call's temporaries
    // while it waits for each copy.
    QStringList copies;
    for (const QString& path : chosen) {
        if (path.isEmpty())
            continue;
        const QFileInfo source(path);
        // A file of exactly 26,214,400 bytes is still taken; one byte more and it is left out
        // without ending the loop. A file that no longer exists reports size 0, so it gets past
        // this check and is left to the copy.
        if (source.size() > IncidentReportFormState::MaxAttachmentBytes)
            continue;
        const QString safe = OrganizationMediaStorage::safeSegment(source.fileName());
        QString target;
        // Each try draws a new id, so two chosen files both called leak.jpg, from different
        // folders, get different targets.
        do {
            target = QDir::toNativeSeparators(QDir(folder).filePath(newRecordId() + QLatin1Char('_') + safe));
        } while (QFileInfo::exists(target));
        if (!co_await copyInBackground(path, target))
            break;
        copies.append(target);
    }
    co_return copies;
}

// An empty result means the field passed, which is how save() reads it, so the message given must
// not be empty. Text of spaces alone counts as missing, matching the trimming in report().
QString required(const QString& text, const QString& message)
{
    return text.trimmed().isEmpty() ? message : QString();
}

} // namespace

// These spellings are what a report stores, and termShown() looks them up letter for letter. One
// changed only here would be shown untranslated. The first is the form's default type.
const QStringList IncidentReportFormState::Types{
    QStringLiteral("Resident / Safety Incident"), QStringLiteral("Property Damage"),
    QStringLiteral("Water Leak / Flood"),         QStringLiteral("Fire / Smoke"),
    QStringLiteral("Security Incident"),          QStringLiteral("Noise / Disturbance"),
    QStringLiteral("Medical Emergency"),          QStringLiteral("Other"),
};

const QStringList IncidentReportFormState::Statuses{IncidentReport::Open, IncidentReport::UnderReview,
                                                    IncidentReport::Closed};

namespace {
// Only the label is translated; the value stays the stored term, so a report is saved alike in
// every language.
QVariantList incidentChoices(const QStringList& stored)
{
    const AppStrings s = stringsOf();
    return choiceItems(stored,
                       [&s](const QString& value) { return IncidentPresentation::termShown(value, s); });
}
} // namespace

QVariantList IncidentReportFormState::typeItems() const
{
    return incidentChoices(Types);
}

QVariantList IncidentReportFormState::statusItems() const
{
    return incidentChoices(Statuses);
}

// The defaults are set before any signal is connected, so a form just opened has no unsaved input.
// The location starts as the apartment label, so it passes its required check unless the user
// clears it.
IncidentReportFormState::IncidentReportFormState(QObject* parent)
    : PageState(parent), m_type(Types.first()), m_status(IncidentReport::Open),
      m_location(stringsOf().apartmentLabel())
{
    m_reportId = newRecordId();
    // Kept in local time because setDateAndTime() builds local times and the hour and minute
    // properties are read straight from this value.
    m_dateTime = Environment::current().clock().now().toLocalTime();
    // Fields change only by the user's hand once the form is made.
    const auto edited = [this] { setUnsavedInput(true); };
    // Setting the apartment number is left out on purpose of these connections: it has its own
    // signal and does not count as the user's input.
    connect(this, &IncidentReportFormState::fieldsChanged, this, edited);
    connect(this, &IncidentReportFormState::dateTimeChanged, this, edited);
    connect(this, &IncidentReportFormState::attachmentsChanged, this, edited);
}

QString IncidentReportFormState::discardQuestion() const
{
    return stringsOf().discardUnsavedIncident();
}

void IncidentReportFormState::setApartmentNumber(const QString& number)
{
    if (m_apartmentNumber == number)
        return;
    m_apartmentNumber = number;
    emit apartmentNumberChanged();
}

QString IncidentReportFormState::title() const
{
    return stringsOf().incidentFormTitle().arg(m_apartmentNumber);
}

QString IncidentReportFormState::dateTimeText() const
{
    return IncidentPresentation::whenText(m_dateTime, stringsOf());
}

bool IncidentReportFormState::use24Hour() const
{
    return stringsOf().uses24HourClock();
}

// Rows follow the order of m_attachments, so a row's position is the index removeAttachment()
// expects.
QVariantList IncidentReportFormState::attachmentRows() const
{
    QVariantList rows;
    for (const QString& path : m_attachments) {
        rows.append(QVariantMap{{QStringLiteral("name"), IncidentPresentation::attachmentName(path)},
                                {QStringLiteral("pdf"), IncidentPresentation::isPdf(path)}});
    }
    return rows;
}

QString IncidentReportFormState::attachButtonText() const
{
    const AppStrings s = stringsOf();
    return m_attachments.isEmpty() ? s.incidentAddFiles()
                                   : s.incidentFilesAttached().arg(m_attachments.size());
}

// Works out the path only; runPick() creates the folder, and only once files have been chosen.
QString IncidentReportFormState::attachmentFolder() const
{
    const QDir documents(Environment::current().documentsDir());
    return QDir::toNativeSeparators(documents.filePath(QStringLiteral("Korvalinde/incidents/") + m_reportId));
}

void IncidentReportFormState::setDateAndTime(int year, int month, int day, int hour, int minute)
{
    const QDateTime chosen(QDate(year, month, day), QTime(hour, minute, 0), Qt::LocalTime);
    // An impossible date such as February 30 leaves the old value in place. The opening time
    // carries seconds, so choosing 14:20 on a form opened at 14:20:35 is still a change, to
    // 14:20:00.
    if (!chosen.isValid() || chosen == m_dateTime)
        return;
    m_dateTime = chosen;
    emit dateTimeChanged();
}

void IncidentReportFormState::pickAttachments()
{
    if (!busy())
        runPick();
}

void IncidentReportFormState::removeAttachment(int index)
{
    if (index < 0 || index >= m_attachments.size())
        return;
    m_attachments.removeAt(index); // the copied file stays where it is
    emit attachmentsChanged();
}

// Runs in two stages, choosing and then copying, each in its own work() call because only the
// second makes the form busy. The lambdas capture locals by reference, which holds because each
// work() is awaited before this coroutine goes on.
QCoro::Task<void> IncidentReportFormState::runPick()
{
    const AppStrings s = stringsOf();
    OpenFileRequest request;
    request.title = s.incidentPickFilesTitle();
    request.nameFilters = {s.incidentPickFilesFilter()};
    request.startIn = OpenFileRequest::Start::Pictures;
    std::optional<QStringList> chosen;
    // Choosing is not busy; copying is.
    const PageWork how{.busy = false, .asNotice = true};
    const bool answered = co_await work(
        [&]() -> QCoro::Task<void> {
            chosen = co_await Environment::current().filePicker().pickOpenFiles(request);
        },
        how);
    // The form was not busy while the dialog was open, so another pick may be copying by now; in
    // that case this choice is dropped.
    if (!answered || !chosen || busy())
        co_return;
    const QString folder = attachmentFolder();
    if (!DurableFile::makeFolder(folder))
        co_return;
    QStringList copies;
    const PageWork waiting{.asNotice = true};
    const bool done = co_await work(
        [&]() -> QCoro::Task<void> { copies = co_await copyAttachments(*chosen, folder); }, waiting);
    // Nothing was copied when every file was too large or the first copy failed. Leaving here
    // avoids marking the form as changed for no new attachment.
    if (!done || copies.isEmpty())
        co_return;
    m_attachments.append(copies); // those made before a failed copy stay attached
    emit attachmentsChanged();
}

// Does no checks of its own; save() makes them first. Type and status go in as the stored terms,
// not as their labels.
IncidentReport IncidentReportFormState::report() const
{
    IncidentReport r;
    r.id = m_reportId;
    r.apartmentNumber = m_apartmentNumber;
    r.dateTime = m_dateTime;
    r.type = m_type;
    r.location = m_location.trimmed();
    r.peopleInvolved = m_peopleInvolved.trimmed();
    r.witnesses = m_witnesses.trimmed();
    r.securityInvolved = m_securityInvolved;
    r.police911 = m_police911;
    r.incidentNumber = m_incidentNumber.trimmed();
    r.description = m_description.trimmed();
    r.actionsTaken = m_actionsTaken.trimmed();
    r.followUp = m_followUp.trimmed();
    r.status = m_status;
    r.attachments = m_attachments;
    return r;
}

QVariantMap IncidentReportFormState::save()
{
    const AppStrings s = stringsOf();
    // All four checks run before any return, so every missing field shows its message at once.
    m_locationError = required(m_location, s.incidentLocationRequired());
    m_peopleError = required(m_peopleInvolved, s.incidentPeopleRequired());
    m_descriptionError = required(m_description, s.incidentDescriptionRequired());
    m_actionsError = required(m_actionsTaken, s.incidentActionsRequired());
    // Sent on success too, so messages from an earlier failed save disappear.
    emit errorsChanged();
    if (!m_locationError.isEmpty() || !m_peopleError.isEmpty() || !m_descriptionError.isEmpty() ||
        !m_actionsError.isEmpty())
        return {};
    // Cleared only after the checks pass, so a refused save still asks before the form is
    // discarded.
    setUnsavedInput(false);
    return IncidentPresentation::toMap(report());
}
