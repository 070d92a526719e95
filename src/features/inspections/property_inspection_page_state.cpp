/*
 * Holds one common-area inspection while it is filled in, then stores it and offers its PDF. The
 * constructor fills the areas from the catalogue, and open fixes the identifier under which both
 * the record and its photos are kept. Photos come from the file picker or from the camera session
 * in m_session, and both ways end in attach. runSave writes a snapshot made by buildRecord and
 * keeps it in m_saved, which savePdf and share need and without which they do nothing. Items are
 * addressed by area and position, and the coroutines look them up again after waiting.
 */
#include "property_inspection_page_state.h"

#include "core/directory/property_settings_service.h"
#include "core/inspections/inspection_terms.h"
#include "core/inspections/property_inspection_catalogue.h"
#include "core/inspections/property_inspection_pdf_service.h"
#include "core/inspections/property_inspection_schedule_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/localization/app_strings.h"
#include "core/store/record_id.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "property_inspection_history_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QVideoSink>

// Serves both as the order of the choices on screen and as the list of values setStatus accepts.
QStringList PropertyInspectionPageState::statuses()
{
    return {PropertyInspectionRecord::Satisfactory, PropertyInspectionRecord::Issue,
            PropertyInspectionRecord::NotApplicable};
}

QVariantList PropertyInspectionPageState::statusChoices()
{
    const AppStrings strings = stringsOf();
    QVariantList choices;
    // The value is what gets stored and compared; the label is its wording for the screen, so a
    // change of language leaves records alone.
    for (const QString& status : statuses())
        choices.append(QVariantMap{{QStringLiteral("value"), status},
                                   {QStringLiteral("label"), InspectionTerms::shown(status, strings)}});
    return choices;
}

// The checklist exists from the start, so that QML reads the areas with their items at once.
PropertyInspectionPageState::PropertyInspectionPageState(QObject* parent) : PageState(parent)
{
    // setSaving emits workChanged as well, so one signal covers both the base class's busy flag
    // and m_saving.
    connect(this, &PageState::busyChanged, this, &PropertyInspectionPageState::workChanged);
    for (const PropertyInspectionArea& area : PropertyInspectionCatalogue::areas()) {
        QList<Item> items;
        // Items start as Satisfactory, so an untouched checklist is stored as one without issues.
        for (const QString& name : area.items)
            items.append({name, PropertyInspectionRecord::Satisfactory, QString(), {}});
        // The order is kept in a list of its own, which expandedAreas and buildRecord follow.
        m_areaOrder.append(area.name);
        m_items.insert(area.name, items);
        m_expanded.insert(area.name);
    }
}

// Dropping the session releases the camera.
PropertyInspectionPageState::~PropertyInspectionPageState() = default;

void PropertyInspectionPageState::componentComplete()
{
    open();
}

void PropertyInspectionPageState::open()
{
    // Runs once per page: a second identifier would make the next save a new record and part it
    // from the photos already copied under the first. runSave calls this too, so a save has an
    // identifier even if componentComplete has not run.
    if (!m_inspectionId.isEmpty())
        return;
    m_inspectionId = QStringLiteral("PI-") + newRecordId();
    emit fieldsChanged();
    loadProperty();
}

QCoro::Task<void> PropertyInspectionPageState::loadProperty()
{
    PropertySettings settings;
    const auto read = [&]() -> QCoro::Task<void> {
        PropertySettingsService service;
        settings = co_await service.load();
    };
    // Without the settings the field stays empty and the record names "Property".
    const PageWork how{.busy = false};
    // The building's name is no input of the user's.
    if (co_await work(read, how) && m_property != settings.buildingName) {
        m_property = settings.buildingName;
        emit fieldsChanged();
    }
}

void PropertyInspectionPageState::setInspector(const QString& text)
{
    // Text equal to the present one is ignored, so a field that writes back what it was given
    // neither marks the page as unsaved nor sets off another signal.
    if (m_inspector == text)
        return;
    m_inspector = text;
    setUnsavedInput(true);
    emit fieldsChanged();
}

void PropertyInspectionPageState::setPropertyName(const QString& text)
{
    if (m_property == text)
        return;
    m_property = text;
    setUnsavedInput(true);
    emit fieldsChanged();
}

QString PropertyInspectionPageState::discardQuestion() const
{
    return stringsOf().discardUnsavedInspection();
}

void PropertyInspectionPageState::touch()
{
    // Counted up before the signal, so whoever is woken by itemsChanged already reads the new
    // number.
    ++m_revision;
    setUnsavedInput(true);
    emit itemsChanged();
}

// Gives null for an unknown area or a position outside its list, which the callers take as "do
// nothing". The pointer leads into the list and may dangle once the list grows, so don't hold it
// across a co_await; look the item up again.
PropertyInspectionPageState::Item* PropertyInspectionPageState::itemAt(const QString& area, int position)
{
    auto it = m_items.find(area);
    if (it == m_items.end() || position < 0 || position >= it->size())
        return nullptr;
    return &(*it)[position];
}

const PropertyInspectionPageState::Item* PropertyInspectionPageState::itemAt(const QString& area,
                                                                             int position) const
{
    // constFind and the const list keep a mere read from detaching Qt's shared data.
    auto it = m_items.constFind(area);
    if (it == m_items.cend() || position < 0 || position >= it->size())
        return nullptr;
    return &(*it)[position];
}

int PropertyInspectionPageState::itemTotal() const
{
    int total = 0;
    for (const QList<Item>& items : m_items)
        total += int(items.size());
    return total;
}

int PropertyInspectionPageState::countOf(const QString& status) const
{
    int count = 0;
    for (const QList<Item>& items : m_items)
        for (const Item& item : items)
            if (item.status == status)
                ++count;
    return count;
}

int PropertyInspectionPageState::photoCount() const
{
    int count = 0;
    for (const QList<Item>& items : m_items)
        for (const Item& item : items)
            count += int(item.photos.size());
    return count;
}

QStringList PropertyInspectionPageState::expandedAreas() const
{
    QStringList list;
    // Goes through m_areaOrder and not through the set, so the result keeps the checklist's order
    // whatever order the areas were opened in.
    for (const QString& area : m_areaOrder)
        if (m_expanded.contains(area))
            list.append(area);
    return list;
}

void PropertyInspectionPageState::setExpanded(const QString& area, bool expanded)
{
    // An unknown area must not enter the set, and a call that changes nothing sends no signal.
    if (!m_items.contains(area) || m_expanded.contains(area) == expanded)
        return;
    if (expanded)
        m_expanded.insert(area);
    else
        m_expanded.remove(area);
    emit expandedChanged();
}

QString PropertyInspectionPageState::itemName(const QString& area, int position) const
{
    const Item* item = itemAt(area, position);
    // The translated name is for the screen; buildRecord writes item.name as it is held.
    return item ? InspectionTerms::shown(item->name) : QString();
}

QString PropertyInspectionPageState::inspectorShown() const
{
    return InspectionTerms::shown(m_inspector);
}

QString PropertyInspectionPageState::areaTitle(const QString& area) const
{
    return InspectionTerms::shown(area);
}

QString PropertyInspectionPageState::status(const QString& area, int position) const
{
    const Item* item = itemAt(area, position);
    // An empty string means there is no such item, since an item's own status is one of the three
    // values.
    return item ? item->status : QString();
}

QString PropertyInspectionPageState::notes(const QString& area, int position) const
{
    const Item* item = itemAt(area, position);
    return item ? item->notes : QString();
}

QStringList PropertyInspectionPageState::photoUrls(const QString& area, int position) const
{
    QStringList urls;
    if (const Item* item = itemAt(area, position))
        for (const QString& path : item->photos)
            urls.append(QUrl::fromLocalFile(path).toString());
    // Photos are held as local paths, the form the record stores, and become file URLs just for
    // QML.
    return urls;
}

QString PropertyInspectionPageState::photoLabel(const QString& area, int position) const
{
    const Item* item = itemAt(area, position);
    if (!item || item->photos.isEmpty())
        return {};
    const int n = int(item->photos.size());
    const AppStrings strings = stringsOf();
    // Both wordings get the number, so the singular may show it too; no photos gives an empty
    // label.
    return (n == 1 ? strings.piPhotoOne() : strings.piPhotoMany()).arg(n);
}

QString PropertyInspectionPageState::areaLine(const QString& area) const
{
    int issues = 0;
    // An unknown area gives an empty list and so a line with 0 items and 0 issues. An area of 12
    // items, 2 of them with the status Issue, fills in 12 and 2.
    const QList<Item> items = m_items.value(area);
    for (const Item& item : items)
        if (item.status == PropertyInspectionRecord::Issue)
            ++issues;
    return stringsOf().piAreaLine().arg(items.size()).arg(issues);
}

void PropertyInspectionPageState::setStatus(const QString& area, int position, const QString& status)
{
    Item* item = itemAt(area, position);
    // An empty choice falls back to Satisfactory, so an item is not left without a status. Other
    // unknown values are refused below, and choosing the present status again does not mark the
    // page as unsaved.
    const QString chosen = status.isEmpty() ? PropertyInspectionRecord::Satisfactory : status;
    if (!item || !statuses().contains(chosen) || item->status == chosen)
        return;
    item->status = chosen;
    touch();
}

void PropertyInspectionPageState::setNotes(const QString& area, int position, const QString& text)
{
    Item* item = itemAt(area, position);
    if (item && item->notes != text) {
        item->notes = text;
        // Unlike the other edits this does not go through touch(): m_revision stays and no
        // itemsChanged is sent, so typing does not refresh whatever is bound to them.
        setUnsavedInput(true);
    }
}

void PropertyInspectionPageState::addItem(const QString& area, const QString& name)
{
    const QString trimmed = name.trimmed();
    auto it = m_items.find(area);
    if (trimmed.isEmpty() || it == m_items.end())
        return;
    // Appended at the end, so the positions held by an open camera dialog or a running photo pick
    // still mean the same item. A name already in the area makes a second item, as items are told
    // apart by position.
    it->append({trimmed, PropertyInspectionRecord::Satisfactory, QString(), {}});
    touch();
}

void PropertyInspectionPageState::attach(const QString& area, int position, const QStringList& photos)
{
    if (Item* item = itemAt(area, position)) {
        // Replaces the whole list, so callers pass the photos to keep along with the new ones.
        item->photos = photos;
        touch();
    }
}

void PropertyInspectionPageState::addPhotos(const QString& area, int position)
{
    runAddPhotos(area, position);
}

// Area is taken by value because the coroutine outlives the call that started it, and a reference
// could dangle after the first wait.
QCoro::Task<void> PropertyInspectionPageState::runAddPhotos(QString area, int position)
{
    if (!itemAt(area, position))
        co_return;
    const AppStrings strings = stringsOf();
    OpenFileRequest request;
    request.title = strings.piPickPhotosTitle();
    request.nameFilters = {strings.piPickPhotosFilter()};
    request.startIn = OpenFileRequest::Start::Pictures;
    const QString recordId = m_inspectionId;
    QStringList photos = itemAt(area, position)->photos;
    // A dismissed picker ends the work without an error, so work() still reports success; this
    // flag is what keeps attach, and with it the unsaved mark, from following a cancel.
    bool picked = false;
    const auto copy = [&]() -> QCoro::Task<void> {
        const std::optional<QStringList> files =
            co_await Environment::current().filePicker().pickOpenFiles(request);
        if (!files)
            co_return;
        // Copied one after another, so the photos keep the order in which the picker returned
        // them.
        for (const QString& path : *files) {
            const QString source = path;
            photos.append(co_await PropertyInspectionService::instance().copyPhoto(recordId, source));
        }
        picked = true;
    };
    // A failed copy attaches none of this pick's photos and tells nothing.
    const PageWork how{.busy = false};
    if (co_await work(copy, how) && picked)
        attach(area, position, photos);
}

void PropertyInspectionPageState::setPreviewSink(QObject* sink)
{
    // The sink may come before or after the camera. It is remembered for runTakePhoto and handed
    // at once to a session already open; an object that is no QVideoSink is passed on as null.
    m_sink = sink;
    if (m_session)
        m_session->setPreviewSink(qobject_cast<QVideoSink*>(m_sink.data()));
}

void PropertyInspectionPageState::takePhoto(const QString& area, int position)
{
    runTakePhoto(area, position);
}

QCoro::Task<void> PropertyInspectionPageState::runTakePhoto(QString area, int position)
{
    // One photo dialog at a time.
    if (m_session || m_cameraStarting || !itemAt(area, position))
        co_return;
    // m_session stays empty while the camera is being opened, so this flag is what turns away a
    // second call during that time.
    m_cameraStarting = true;
    emit cameraChanged();
    std::unique_ptr<CameraSession> session;
    bool none = false;
    const auto open = [&]() -> QCoro::Task<void> {
        CameraService& cameras = Environment::current().camera();
        const QList<CameraInfo> listed = co_await cameras.listCameras();
        if (listed.isEmpty()) {
            // Having no camera is not an error of the work: it ends normally, and the flag leads
            // to a notice of its own further down in place of the general camera failure.
            none = true;
            co_return;
        }
        const CameraInfo first = listed.first();
        const CameraPreset preset = CameraPreset::Medium;
        session = co_await cameras.open(first, preset);
    };
    const PageWork how{
        .busy = false, .asNotice = true, .failure = stringsOf().piCameraFailed(), .ended = [this](bool) {
            // Runs after a failure as well; otherwise the flag would stay set and block later
            // photos.
            m_cameraStarting = false;
            emit cameraChanged();
        }};
    // A camera opened for a page closed meanwhile goes with this frame, which releases it.
    if (!co_await work(open, how))
        co_return;
    if (none) {
        showNotice(stringsOf().piNoCamera());
        co_return;
    }
    m_session = std::move(session);
    // The picture is taken in a later call, runCapture, which learns from these two which item it
    // belongs to.
    m_photoArea = area;
    m_photoPosition = position;
    // Passes the session's own state changes on to the page's bindings; takeCamera undoes this.
    connect(m_session.get(), &CameraSession::stateChanged, this, &PropertyInspectionPageState::cameraChanged);
    if (m_sink)
        m_session->setPreviewSink(qobject_cast<QVideoSink*>(m_sink.data()));
    emit cameraChanged();
}

std::unique_ptr<CameraSession> PropertyInspectionPageState::takeCamera()
{
    // Moved out before cameraChanged is sent, so those who react to the signal already see the
    // page without a camera. The caller becomes the owner, and gets null if there was no session.
    std::unique_ptr<CameraSession> session = std::move(m_session);
    if (session) {
        // Cut off first, so that state changes during the release no longer reach the page.
        session->disconnect(this);
        session->setPreviewSink(nullptr);
    }
    emit cameraChanged();
    return session;
}

QCoro::Task<void> PropertyInspectionPageState::closeCamera()
{
    // Releasing does not fail; dropping the session would release it too.
    const std::unique_ptr<CameraSession> session = takeCamera();
    if (session)
        co_await session->release();
}

void PropertyInspectionPageState::cancelCamera()
{
    closeCamera();
}

void PropertyInspectionPageState::capture()
{
    runCapture();
}

QCoro::Task<void> PropertyInspectionPageState::runCapture()
{
    if (!m_session || capturing())
        co_return;
    CameraSession* const session = m_session.get();
    // Copied now, because once the dialog has closed another photo may be started for a different
    // item while this one is still being stored.
    const QString area = m_photoArea;
    const int position = m_photoPosition;
    const QString recordId = m_inspectionId;
    QString picture;
    const auto take = [&]() -> QCoro::Task<void> { picture = co_await session->takePicture(); };
    // A failed picture leaves the dialog open.
    const PageWork taking{.busy = false, .asNotice = true, .failure = stringsOf().cameraCaptureFailed()};
    if (!co_await work(take, taking))
        co_return;
    // With the picture made, the dialog can close; releasing the camera and copying the file go on
    // without it.
    const std::unique_ptr<CameraSession> closing = takeCamera();
    QString copied;
    const auto keep = [&]() -> QCoro::Task<void> {
        // Null if the dialog was closed while the picture was being taken; the picture is kept all
        // the same.
        if (closing)
            co_await closing->release();
        copied = co_await PropertyInspectionService::instance().copyPhoto(recordId, picture);
    };
    const PageWork keeping{.busy = false, .asNotice = true, .failure = stringsOf().piCameraFailed()};
    if (!co_await work(keep, keeping))
        co_return;
    // The item and its photos are read afresh after the waits, so photos attached in the meantime
    // stay: with 2 there by now, attach gets 3.
    if (const Item* item = itemAt(area, position)) {
        QStringList photos = item->photos;
        photos.append(copied);
        attach(area, position, photos);
    }
}

// Makes a snapshot of the present input. The time is that of the call and not of the page's
// opening, while the identifier stays the same, so a second save carries a later time under the
// same identifier.
PropertyInspectionRecord PropertyInspectionPageState::buildRecord() const
{
    PropertyInspectionRecord record;
    record.id = m_inspectionId;
    record.inspectedAt = InspectionDateTime::instant(Environment::current().clock().now());
    const QString inspector = m_inspector.trimmed();
    // Names of blanks alone count as empty and give way to the defaults, so the record names an
    // inspector and a property.
    record.inspector = inspector.isEmpty() ? DefaultInspector : inspector;
    const QString property = m_property.trimmed();
    record.propertyName = property.isEmpty() ? DefaultProperty : property;
    for (const QString& area : m_areaOrder) {
        QJsonArray list;
        // Names and statuses go in as held, not as translated for the screen. An area without
        // items is still written, as an empty array.
        for (const Item& item : m_items.value(area))
            list.append(QJsonObject{{QStringLiteral("name"), item.name},
                                    {QStringLiteral("status"), item.status},
                                    {QStringLiteral("notes"), item.notes},
                                    {QStringLiteral("photos"), QJsonArray::fromStringList(item.photos)}});
        record.areas.insert(area, list);
    }
    return record;
}

QString PropertyInspectionPageState::pdfFileName(const PropertyInspectionRecord& record)
{
    // A run of other characters shrinks to one underscore. "Bldg. A/B" inspected on March 7, 2025,
    // Eastern time, gives "Property_Inspection_Bldg_A_B_2025-03-07.pdf".
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_-]+"));
    QString name = record.propertyName;
    name.replace(other, QStringLiteral("_"));
    const InspectionDateTime::Eastern eastern = InspectionDateTime::toEastern(record.inspectedAt);
    return QStringLiteral("Property_Inspection_%1_%2-%3-%4.pdf")
        .arg(name)
        .arg(eastern.year, 4, 10, QChar(u'0'))
        .arg(eastern.month, 2, 10, QChar(u'0'))
        .arg(eastern.day, 2, 10, QChar(u'0'));
}

void PropertyInspectionPageState::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit workChanged();
}

void PropertyInspectionPageState::save()
{
    runSave();
}

QCoro::Task<void> PropertyInspectionPageState::runSave()
{
    // One save at a time. The check is on m_saving, since this work does not set the busy flag.
    if (m_saving)
        co_return;
    // Must come before buildRecord, which copies the identifier.
    open();
    setSaving(true);
    // Built once, so that what is stored and what m_saved later holds are the same, whatever is
    // typed while the save runs.
    const PropertyInspectionRecord record = buildRecord();
    PropertyInspectionService::Saved saved;
    const auto store = [&]() -> QCoro::Task<void> {
        saved = co_await PropertyInspectionService::instance().saveRecord(record);
        // Reached once the record is stored. If this step fails, the whole save is reported as
        // failed and m_saved keeps its former value; a retry writes under the same identifier.
        co_await PropertyInspectionScheduleService::instance().markCompleted();
    };
    // The save runs beside a PDF of the last saved record: saving is its own flag.
    const PageWork how{
        .busy = false, .asNotice = true, .failure = stringsOf().piSaveFailed(), .ended = [&](bool done) {
            if (done) {
                // Set before setSaving(false) sends workChanged, so those who react to it already
                // find the saved record.
                m_saved = record;
                setUnsavedInput(false);
            }
            setSaving(false);
        }};
    if (!co_await work(store, how))
        co_return;
    // A refusal no retry cures is told as such: the cloud will not take it as it is.
    if (saved.outcome == CloudOutcome::Parked)
        showNotice(PropertyInspectionHistoryState::notSharedSentence(record, saved.refusal));
    else if (saved.outcome == CloudOutcome::Queued)
        showNotice(stringsOf().inspectionSavedLocally());
    // Sent after a parked or queued outcome too, with the notice shown first; a store that failed
    // has returned above.
    emit completed();
}

void PropertyInspectionPageState::savePdf()
{
    runSavePdf();
}

QCoro::Task<void> PropertyInspectionPageState::runSavePdf()
{
    if (!m_saved || busy())
        co_return;
    // The PDF shows the last saved record, without edits made since. It is copied because a save
    // may run beside this work and replace m_saved.
    const PropertyInspectionRecord record = *m_saved;
    const AppStrings strings = stringsOf();
    const auto build = [&] { return PropertyInspectionPdfService::buildPdf(record); };
    // Named: a braced temporary in the co_await would be destroyed twice (g++ 12).
    const PdfSave words{.title = strings.savePropertyInspectionPdfTitle(),
                        .suggestedName = pdfFileName(record),
                        .saved = strings.pdfSaved() + QStringLiteral("\n%1"),
                        .failed = strings.pdfSaveFailed()};
    co_await PageState::savePdf(words, build);
}

void PropertyInspectionPageState::share()
{
    runShare();
}

QCoro::Task<void> PropertyInspectionPageState::runShare()
{
    // Same conditions as runSavePdf: a record must have been saved, and no other busy work may be
    // running.
    if (!m_saved || busy())
        co_return;
    const PropertyInspectionRecord record = *m_saved;
    const auto share = [&]() -> QCoro::Task<void> {
        // Bytes and name stay alive in the coroutine until the awaited share is over.
        QByteArray bytes = co_await PropertyInspectionPdfService::buildPdf(record);
        QString name = pdfFileName(record);
        co_await Environment::current().printer().share(bytes, name);
    };
    const PageWork how{.asNotice = true,
                       .failure = stringsOf().piShareUnavailable() + QStringLiteral("\n%1")};
    co_await work(share, how);
}

void PropertyInspectionPageState::done()
{
    // Apart from completed(), with which runSave ends, so a save can still be followed by savePdf
    // or share before this signal is sent.
    emit finished(true);
}
