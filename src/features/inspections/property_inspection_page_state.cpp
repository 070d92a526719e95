#include "property_inspection_page_state.h"

#include "core/directory/property_settings_service.h"
#include "core/inspections/property_inspection_catalogue.h"
#include "core/inspections/property_inspection_pdf_service.h"
#include "core/inspections/property_inspection_schedule_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/localization/app_strings.h"
#include "core/pdf/document_file_writer.h"
#include "core/pdf/pdf_worker.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "property_inspection_history_state.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QVideoSink>

QStringList PropertyInspectionPageState::statuses()
{
    return {PropertyInspectionRecord::Satisfactory, PropertyInspectionRecord::Issue,
            PropertyInspectionRecord::NotApplicable};
}

// The checklist exists from the start, so that QML reads the areas with their items at once.
PropertyInspectionPageState::PropertyInspectionPageState(QObject* parent) : QObject(parent)
{
    for (const PropertyInspectionArea& area : PropertyInspectionCatalogue::areas()) {
        QList<Item> items;
        for (const QString& name : area.items)
            items.append({name, PropertyInspectionRecord::Satisfactory, QString(), {}});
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
    if (!m_inspectionId.isEmpty())
        return;
    m_inspectionId =
        QStringLiteral("PI-") + QString::number(Environment::current().clock().now().toMSecsSinceEpoch());
    emit fieldsChanged();
    loadProperty();
}

QCoro::Task<void> PropertyInspectionPageState::loadProperty()
{
    const QPointer<PropertyInspectionPageState> self(this);
    PropertySettingsService service;
    PropertySettings settings;
    try {
        settings = co_await service.load();
    } catch (...) {
        co_return;
    }
    if (self)
        setPropertyName(settings.buildingName);
}

void PropertyInspectionPageState::setInspector(const QString& text)
{
    if (m_inspector == text)
        return;
    m_inspector = text;
    emit fieldsChanged();
}

void PropertyInspectionPageState::setPropertyName(const QString& text)
{
    if (m_property == text)
        return;
    m_property = text;
    emit fieldsChanged();
}

void PropertyInspectionPageState::touch()
{
    ++m_revision;
    emit itemsChanged();
}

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
    for (const QString& area : m_areaOrder)
        if (m_expanded.contains(area))
            list.append(area);
    return list;
}

void PropertyInspectionPageState::setExpanded(const QString& area, bool expanded)
{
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
    return item ? item->name : QString();
}

QString PropertyInspectionPageState::status(const QString& area, int position) const
{
    const Item* item = itemAt(area, position);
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
    return urls;
}

QString PropertyInspectionPageState::photoLabel(const QString& area, int position) const
{
    const Item* item = itemAt(area, position);
    if (!item || item->photos.isEmpty())
        return {};
    const int n = int(item->photos.size());
    const AppStrings strings = stringsOf();
    return (n == 1 ? strings.piPhotoOne() : strings.piPhotoMany()).arg(n);
}

QString PropertyInspectionPageState::areaLine(const QString& area) const
{
    int issues = 0;
    const QList<Item> items = m_items.value(area);
    for (const Item& item : items)
        if (item.status == PropertyInspectionRecord::Issue)
            ++issues;
    return stringsOf().piAreaLine().arg(items.size()).arg(issues);
}

void PropertyInspectionPageState::setStatus(const QString& area, int position, const QString& status)
{
    Item* item = itemAt(area, position);
    const QString chosen = status.isEmpty() ? PropertyInspectionRecord::Satisfactory : status;
    if (!item || !statuses().contains(chosen) || item->status == chosen)
        return;
    item->status = chosen;
    touch();
}

void PropertyInspectionPageState::setNotes(const QString& area, int position, const QString& text)
{
    if (Item* item = itemAt(area, position))
        item->notes = text;
}

void PropertyInspectionPageState::addItem(const QString& area, const QString& name)
{
    const QString trimmed = name.trimmed();
    auto it = m_items.find(area);
    if (trimmed.isEmpty() || it == m_items.end())
        return;
    it->append({trimmed, PropertyInspectionRecord::Satisfactory, QString(), {}});
    touch();
}

void PropertyInspectionPageState::attach(const QString& area, int position, const QStringList& photos)
{
    if (Item* item = itemAt(area, position)) {
        item->photos = photos;
        touch();
    }
}

void PropertyInspectionPageState::addPhotos(const QString& area, int position)
{
    runAddPhotos(area, position);
}

QCoro::Task<void> PropertyInspectionPageState::runAddPhotos(QString area, int position)
{
    if (!itemAt(area, position))
        co_return;
    const QPointer<PropertyInspectionPageState> self(this);
    const AppStrings strings = stringsOf();
    OpenFileRequest request;
    request.title = strings.piPickPhotosTitle();
    request.nameFilters = {strings.piPickPhotosFilter()};
    const QString recordId = m_inspectionId;
    std::optional<QStringList> picked;
    QStringList photos;
    try {
        picked = co_await Environment::current().filePicker().pickOpenFiles(request);
        if (!self || !picked)
            co_return;
        photos = itemAt(area, position)->photos;
        for (const QString& path : *picked) {
            const QString source = path;
            photos.append(co_await PropertyInspectionService::instance().copyPhoto(recordId, source));
        }
    } catch (...) {
        // A failed copy attaches none of this pick's photos, without a message.
        co_return;
    }
    if (self)
        attach(area, position, photos);
}

void PropertyInspectionPageState::setPreviewSink(QObject* sink)
{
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
    const QPointer<PropertyInspectionPageState> self(this);
    m_cameraStarting = true;
    QString failure;
    bool none = false;
    try {
        QList<CameraInfo> cameras = co_await Environment::current().camera().listCameras();
        if (!self)
            co_return;
        if (cameras.isEmpty()) {
            none = true;
        } else {
            const CameraInfo first = cameras.first();
            const CameraPreset preset = CameraPreset::Medium;
            std::unique_ptr<CameraSession> session =
                co_await Environment::current().camera().open(first, preset);
            if (!self)
                co_return; // the session goes with this frame, which releases it
            m_session = std::move(session);
            m_photoArea = area;
            m_photoPosition = position;
            if (m_sink)
                m_session->setPreviewSink(qobject_cast<QVideoSink*>(m_sink.data()));
        }
    } catch (...) {
        failure = currentErrorText();
    }
    if (!self)
        co_return;
    m_cameraStarting = false;
    if (none) {
        emit notice(stringsOf().piNoCamera());
        co_return;
    }
    if (!failure.isEmpty()) {
        co_await closeCamera();
        if (self)
            emit notice(stringsOf().piCameraFailed().arg(failure));
        co_return;
    }
    emit cameraChanged();
}

QCoro::Task<void> PropertyInspectionPageState::closeCamera()
{
    std::unique_ptr<CameraSession> session = std::move(m_session);
    m_capturing = false;
    emit cameraChanged();
    if (!session)
        co_return;
    session->setPreviewSink(nullptr);
    try {
        co_await session->release();
    } catch (...) {
        // The device goes with the session anyway.
    }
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
    if (!m_session || m_capturing)
        co_return;
    const QPointer<PropertyInspectionPageState> self(this);
    m_capturing = true;
    emit cameraChanged();
    QString picture;
    try {
        picture = co_await m_session->takePicture();
    } catch (...) {
        const QString failure = currentErrorText();
        if (!self)
            co_return;
        m_capturing = false;
        emit cameraChanged();
        emit notice(stringsOf().piCaptureFailed().arg(failure));
        co_return;
    }
    if (!self)
        co_return;
    const QString area = m_photoArea;
    const int position = m_photoPosition;
    const QString recordId = m_inspectionId;
    QString failure;
    QString copied;
    try {
        co_await closeCamera();
        if (!self)
            co_return;
        copied = co_await PropertyInspectionService::instance().copyPhoto(recordId, picture);
    } catch (...) {
        failure = currentErrorText();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        emit notice(stringsOf().piCameraFailed().arg(failure));
        co_return;
    }
    if (const Item* item = itemAt(area, position)) {
        QStringList photos = item->photos;
        photos.append(copied);
        attach(area, position, photos);
    }
}

PropertyInspectionRecord PropertyInspectionPageState::buildRecord() const
{
    PropertyInspectionRecord record;
    record.id = m_inspectionId;
    record.inspectedAt = InspectionDateTime::instant(Environment::current().clock().now());
    const QString inspector = m_inspector.trimmed();
    record.inspector = inspector.isEmpty() ? DefaultInspector : inspector;
    const QString property = m_property.trimmed();
    record.propertyName = property.isEmpty() ? DefaultProperty : property;
    for (const QString& area : m_areaOrder) {
        QJsonArray list;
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
    emit busyChanged();
}

void PropertyInspectionPageState::setPdfBusy(bool busy)
{
    if (m_pdfBusy == busy)
        return;
    m_pdfBusy = busy;
    emit busyChanged();
}

void PropertyInspectionPageState::save()
{
    runSave();
}

QCoro::Task<void> PropertyInspectionPageState::runSave()
{
    if (m_saving)
        co_return;
    open();
    const QPointer<PropertyInspectionPageState> self(this);
    setSaving(true);
    const PropertyInspectionRecord record = buildRecord();
    PropertyInspectionService::Saved saved;
    QString failure;
    try {
        saved = co_await PropertyInspectionService::instance().saveRecord(record);
        co_await PropertyInspectionScheduleService::instance().markCompleted();
    } catch (...) {
        failure = currentErrorText();
    }
    if (!self)
        co_return;
    if (failure.isEmpty())
        m_saved = record;
    setSaving(false);
    emit busyChanged();
    const AppStrings strings = stringsOf();
    if (!failure.isEmpty()) {
        emit notice(strings.piSaveFailed().arg(failure));
        co_return;
    }
    // A refusal no retry cures is told as such: the cloud will not take it as it is.
    if (saved.outcome == CloudOutcome::Parked)
        emit notice(PropertyInspectionHistoryState::notSharedSentence(record, saved.refusal));
    else if (saved.outcome == CloudOutcome::Queued)
        emit notice(strings.piSyncLater());
    emit completed();
}

void PropertyInspectionPageState::savePdf()
{
    runSavePdf();
}

QCoro::Task<void> PropertyInspectionPageState::runSavePdf()
{
    if (!m_saved || m_pdfBusy)
        co_return;
    const QPointer<PropertyInspectionPageState> self(this);
    setPdfBusy(true);
    const PropertyInspectionRecord record = *m_saved;
    QString written;
    QString failure;
    try {
        const QByteArray bytes = co_await PropertyInspectionPdfService::buildPdf(record);
        if (!self)
            co_return;
        SaveFileRequest request;
        request.title = stringsOf().piSaveDialogTitle();
        request.suggestedName = pdfFileName(record);
        request.extensions = {QStringLiteral("pdf")};
        const std::optional<QString> path =
            co_await Environment::current().filePicker().pickSaveFile(request);
        if (path && !path->isEmpty()) {
            const QString chosen = *path;
            std::function<bool()> write = [chosen, bytes] {
                DocumentFileWriter::write(chosen, bytes);
                return true;
            };
            co_await runDocumentWork<bool>(std::move(write));
            written = QDir::toNativeSeparators(chosen);
        }
    } catch (...) {
        failure = currentErrorText();
    }
    if (!self)
        co_return;
    setPdfBusy(false);
    const AppStrings strings = stringsOf();
    if (!failure.isEmpty())
        emit notice(strings.piPdfFailed().arg(failure));
    else if (!written.isEmpty())
        emit notice(strings.piPdfSaved() + u'\n' + written);
}

void PropertyInspectionPageState::share()
{
    runShare();
}

QCoro::Task<void> PropertyInspectionPageState::runShare()
{
    if (!m_saved || m_pdfBusy)
        co_return;
    const QPointer<PropertyInspectionPageState> self(this);
    setPdfBusy(true);
    const PropertyInspectionRecord record = *m_saved;
    QString failure;
    try {
        QByteArray bytes = co_await PropertyInspectionPdfService::buildPdf(record);
        if (!self)
            co_return;
        QString name = pdfFileName(record);
        co_await Environment::current().printer().share(bytes, name);
    } catch (...) {
        failure = currentErrorText();
    }
    if (!self)
        co_return;
    setPdfBusy(false);
    if (!failure.isEmpty())
        emit notice(stringsOf().piShareUnavailable() + u'\n' + failure);
}

void PropertyInspectionPageState::done()
{
    emit finished(true);
}
