/*
 * Uploads vehicle documents for parking assignments, from a picked file or a camera still, and
 * saves stored ones to disk. The invokables start coroutines and return at once. An upload first
 * gathers the bytes and a file name, then emits expiryRequested and waits for answerExpiry to emit
 * expiryAnswered; nothing goes to the cloud before that. The user may leave the page or choose
 * another building while a dialog is open, so the upload goes on only if the panel still exists
 * and the choice it started with still holds.
 */
#include "features/parking/parking_documents_panel_state.h"

#include "core/localization/app_strings.h"
#include "core/parking/parking_rules.h"
#include "core/store/json_text.h"
#include "core/store/record_id.h"
#include "features/parking/parking_garage_manager_page_state.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files/file_picker.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {

// A vehicle document is a scan or a phone photo; anything larger is no document.
constexpr qint64 MaxParkingDocumentBytes = 50LL * 1024 * 1024;

// Passes a date as plain numbers, so no time zone can shift the day. Months count from 1 as in
// QDate: 1 March 2025 becomes year 2025, month 3, day 1, and answerExpiry expects the same
// numbering.
QVariantMap parkingDateMap(const QDate& d)
{
    return {{QStringLiteral("year"), d.year()},
            {QStringLiteral("month"), d.month()},
            {QStringLiteral("day"), d.day()}};
}

} // namespace

ParkingDocumentsPanelState::ParkingDocumentsPanelState(ParkingGarageManagerPageState& page)
    : ParkingPanelState(page)
{
    // A document photo that cannot be taken ends the photo step with the camera let go.
    m_camera.setFailedPictureEndsThePhoto(true);
}

ParkingDocumentsPanelState::~ParkingDocumentsPanelState() = default;

void ParkingDocumentsPanelState::uploadDocument(const QString& assignmentId, const QString& typeKey,
                                                bool capture)
{
    runUpload(assignmentId, typeKey, capture);
}

// The strings are taken by value because the coroutine outlives the call in uploadDocument, whose
// references may be gone after the first wait.
QCoro::Task<void> ParkingDocumentsPanelState::runUpload(QString assignmentId, QString typeKey, bool capture)
{
    QPointer<ParkingDocumentsPanelState> self(this);
    if (!scope())
        co_return;
    const auto assignment = page().garage().assignment(assignmentId);
    if (!assignment)
        co_return;
    // The assignment is the shown building's: its document goes there or nowhere.
    const quint64 shown = choiceMark();
    // Read before the first wait, while the assignment is known to be the one just looked up.
    const QString spaceId = jsonText(assignment->value(QStringLiteral("parking_space_id")));
    const AppStrings s = stringsOf();
    QByteArray bytes;
    QString fileName;
    if (capture) {
        const std::optional<QByteArray> photo = co_await cameraPhoto();
        if (!self || !photo)
            co_return;
        bytes = *photo;
        fileName = ParkingRules::photoName(typeKey, Environment::current().clock().now().toMSecsSinceEpoch());
    } else {
        const OpenFileRequest request{
            s.parkPickDocumentTitle(), {s.parkPickDocumentFilter()}, {}, OpenFileRequest::Start::Documents};
        const std::optional<QString> path =
            co_await Environment::current().filePicker().pickOpenFile(request);
        // A cancelled pick ends the upload silently; it is not an error.
        if (!self || !path || path->isEmpty())
            co_return;
        // Only the name is kept, without its folder. It is stored with the document and also
        // supplies the extension, from which the content type is chosen.
        fileName = QFileInfo(*path).fileName();
        const QString from = *path;
        const auto reading = [&]() -> QCoro::Task<void> {
            bytes = co_await readFileInBackground(from, MaxParkingDocumentBytes);
        };
        const PageWork how{.busy = false, .failure = s.parkUpdateFailed(), .forChoice = true};
        if (!co_await run(reading, how))
            co_return;
    }
    // An empty file or picture ends here, before the user is asked for an expiry.
    if (bytes.isEmpty())
        co_return;

    // The range runs from today to 3650 days ahead, with 365 days ahead preselected. For 1 January
    // 2025 that offers dates up to 30 December 2034 and starts at 1 January 2026.
    const QDate now = page().today();
    // The picker opens on the next turn of the event loop, once the wait for its answer is set.
    const QVariantMap range{{QStringLiteral("firstDate"), parkingDateMap(now)},
                            {QStringLiteral("lastDate"), parkingDateMap(now.addDays(3650))},
                            {QStringLiteral("initialDate"), parkingDateMap(now.addDays(365))}};
    QTimer::singleShot(0, this, [this, range] { emit expiryRequested(range); });
    const auto [chosen, day] = co_await qCoro(this, &ParkingDocumentsPanelState::expiryAnswered);
    // An impossible date counts as a cancel: 30 February gives an invalid QDate. The building mark
    // taken at the start is compared last, as the choice may have changed while the file or expiry
    // dialog was open.
    if (!self || !chosen || !day.isValid() || !choiceHolds(shown))
        co_return;

    const QString ext =
        ParkingRules::extension(fileName, capture ? QStringLiteral("jpg") : QStringLiteral("pdf"));
    // The one id generator's clock: two uploads never share a path, which is never replaced.
    const qint64 ms = nextRecordMicros() / 1000;
    const QString contentType = ParkingRules::documentContentType(ext);
    const QJsonValue by = signedInUserId();
    const QDate expires = day;
    // Run by change(), which supplies the repository, organisation and building. It captures
    // locals by reference, which holds because this coroutine stays suspended in change() while it
    // runs.
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString& org,
                           const QString& building) -> QCoro::Task<void> {
        const NewParkingDocument document{
            spaceId,  assignmentId,
            typeKey,  ParkingRules::documentPath(org, building, assignmentId, typeKey, ms, ext),
            fileName, ParkingRules::dateOnly(expires)};
        // The file goes up before its record is added. If the upload throws, addDocument is not
        // reached, so no record points to a file that was never stored.
        co_await cloud.upload(document.filePath, bytes, contentType);
        co_await cloud.addDocument(org, building, document, by);
    };
    co_await change(write);
}

void ParkingDocumentsPanelState::answerExpiry(bool chosen, int year, int month, int day)
{
    // A cancel still emits, with a null date, because runUpload stays suspended until this signal
    // arrives.
    emit expiryAnswered(chosen, chosen ? QDate(year, month, day) : QDate());
}

// Takes a still into a file, reads it into memory and deletes the file, so callers get bytes and
// have nothing to clean up.
QCoro::Task<std::optional<QByteArray>> ParkingDocumentsPanelState::cameraPhoto()
{
    QPointer<ParkingDocumentsPanelState> self(this);
    const AppStrings s = stringsOf();
    StillCamera::Words words{
        .noCamera = s.parkNoCamera(), .openFailed = s.piCameraFailed(), .pictureFailed = s.piCameraFailed()};
    const StillCamera::Notice notice = [this](const QString& text) { showNotice(text); };
    // The camera is the panel's: it goes with the page.
    const StillCamera::StillWanted wanted = [] { return true; };
    const std::optional<QString> path = co_await m_camera.take(CameraPreset::High, words, notice, wanted);
    if (!self || !path)
        co_return std::nullopt;
    std::optional<QByteArray> picture;
    const auto reading = [&]() -> QCoro::Task<void> {
        picture = co_await readFileInBackground(*path, MaxParkingDocumentBytes);
    };
    const PageWork how{.busy = false, .asNotice = true, .failure = s.piCameraFailed()};
    const bool read = co_await work(reading, how);
    // Removed before the result of the read is looked at, so the picture file does not stay on
    // disk after a failed read either.
    QFile::remove(*path);
    if (!read)
        co_return std::nullopt;
    co_return picture;
}

void ParkingDocumentsPanelState::downloadDocument(const QString& documentId)
{
    runDownload(documentId);
}

// Saves one stored document where the user chooses. It ends silently when there is no current
// repository or the garage does not hold the id.
QCoro::Task<void> ParkingDocumentsPanelState::runDownload(QString documentId)
{
    const std::optional<SupabaseParkingRepository> cloud = SupabaseParkingRepository::current();
    if (!cloud)
        co_return;
    const auto document = page().garage().document(documentId);
    if (!document)
        co_return;
    const QString path = jsonText(document->value(QStringLiteral("file_path")));
    const QString name = ParkingRules::suggestedName(jsonText(document->value(QStringLiteral("file_name"))));
    const AppStrings s = stringsOf();
    // A change like any other: the error line clears as it starts and tells its failure.
    clearError();
    clearPageError();
    const DocumentSave words{.title = s.parkSaveDocumentTitle(),
                             .suggestedName = name,
                             .failed = s.parkUpdateFailed(),
                             .failedAsError = true,
                             .extension = ParkingRules::extension(name, QStringLiteral("pdf"))};
    // The document is read before the save dialog asks: the controls stay held until it is written.
    const SupabaseParkingRepository from = *cloud;
    // Passed as a function so that saveDocument decides when the download runs. `from` and `path`
    // are captured by reference and live in this coroutine's frame, which lasts until saveDocument
    // is done.
    const auto reading = [&]() -> QCoro::Task<QByteArray> { co_return co_await from.download(path); };
    const std::optional<QString> written = co_await saveDocument(words, reading);
    // The notice appears only when a path came back, so a save that wrote nothing is not reported
    // as saved.
    if (written)
        showNotice(s.parkDocumentSaved());
}
