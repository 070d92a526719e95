#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// Moves the photo and attachment lists of records between this computer and the
// organization's storage bucket. On the computer an entry is a local file path; in the cloud
// it is a reference "org-storage://inspection-media/<object path>", the object path being
// "<organization>/<module>/<record>/<file name>". Uploads replace local files by references,
// downloads replace references by copies in a cache folder under the documents folder.
//
// A record is any nesting of JSON objects and arrays; its photo lists are the arrays under
// every member named "photos", at any depth.
//
// Objects of another organization are never uploaded over, downloaded or removed, and no
// path segment "." or ".." ever reaches the bucket or a folder path.
class OrganizationMediaStorage {
public:
    OrganizationMediaStorage() = delete;

    static inline const QString Bucket = QStringLiteral("inspection-media");
    static inline const QString ReferencePrefix = QStringLiteral("org-storage://inspection-media/");

    static inline const QString ApartmentInspectionsModule = QStringLiteral("apartment-inspections");
    static inline const QString PropertyInspectionsModule = QStringLiteral("property-inspections");
    static inline const QString IncidentsModule = QStringLiteral("incidents");
    static inline const QString InventoryModule = QStringLiteral("inventory");

    // True when the text begins with the reference prefix (exactly; nothing trimmed).
    static bool isCloudReference(const QString& text);
    static QString referenceForObjectPath(const QString& objectPath);
    // The object path of a reference; none for another text or a reference with nothing after
    // the prefix.
    static std::optional<QString> objectPathFromReference(const QString& text);
    // The path begins with "<organization>/" and has no "." or ".." segment.
    static bool belongsToOrganization(const QString& objectPath, const QString& organizationId);

    // Uploads the local files among the entries; keeps the organization's references. Throws
    // AppError (format: no retry takes it) for a reference of another organization or a file
    // type other than JPG, PNG, WebP or PDF; AppError (state) for a missing backend client;
    // BackendError when an upload fails. Earlier uploads stay in place when a later one fails.
    static QCoro::Task<QStringList> uploadPhotoList(QString module, QString organizationId,
                                                    QStringList entries, QString recordId);
    // A copy of the record with every photo list replaced by uploadPhotoList's result.
    static QCoro::Task<QJsonValue> uploadPhotoFields(QString module, QString organizationId, QString recordId,
                                                     QJsonValue record);

    // Replaces the organization's references by cached local copies. Never throws: a failed
    // download keeps an earlier copy, else the reference. Local paths stay only when the file
    // exists inside the application's own photo or cache folders.
    static QCoro::Task<QStringList> downloadPhotoList(QString module, QString organizationId,
                                                      QStringList entries, QString recordId);
    static QCoro::Task<QJsonValue> downloadPhotoFields(QString module, QString organizationId,
                                                       QString recordId, QJsonValue record);

    // Some photo list holds an entry that is not a reference and names an existing file.
    static bool hasLocalPhotos(const QJsonValue& record);
    // The entry is one of the entries, or a local file holding the same object as one of them: a
    // cached copy or reference whose name carries the hash of this file's content. A photo the
    // cloud holds thus counts once, though this computer names it by its original path too.
    static bool holdsSameFile(const QStringList& entries, const QString& entry);
    // Every reference of every photo list, without duplicates, in the order met.
    static QStringList cloudPhotoReferences(const QJsonValue& record);

    // Removes the objects (given as references or object paths) that belong to the
    // organization, in one request. Nothing without a backend client. BackendError passes.
    static QCoro::Task<void> removeObjectPaths(QStringList referencesOrPaths, QString organizationId);

    // The folder under the documents folder where downloads of one record are kept; none when
    // a segment would be "." or "..".
    static std::optional<QString> cacheFolder(const QString& module, const QString& organizationId,
                                              const QString& recordId);
    // The folders whose files a downloaded record may name: the photo folders of the stores and
    // the download cache.
    static QStringList applicationMediaFolders();
    // An existing file inside one of those folders.
    static bool isApplicationMediaFile(const QString& path);

    // Every character outside A-Z, a-z, 0-9, "_", "." and "-" becomes "_".
    static QString safeSegment(const QString& text);
    // "image/jpeg", "image/png", "image/webp", "application/pdf" by the path's ending; empty
    // for another type.
    static QString contentType(const QString& localPath);
    // The last segment of a path, backslashes read as slashes.
    static QString fileName(const QString& path);
    // How this system's file paths compare: without case on Windows.
    static Qt::CaseSensitivity pathCase();
    // The object name of a local file with these bytes: its sanitised name with a short hash
    // of the content before the extension, so that two files of one name in a record stay two
    // objects, and a cached copy is known to be the same object by its content.
    static QString objectFileName(const QString& localPath, const QByteArray& bytes);
    // "<organization>/<module>/<record>/<object file name>", each segment sanitised; none when a
    // segment is empty, "." or "..".
    static std::optional<QString> objectPath(const QString& organizationId, const QString& module,
                                             const QString& recordId, const QString& objectFileName);

private:
    static QCoro::Task<QString> uploadEntry(QString module, QString organizationId, QString entry,
                                            QString recordId);
    static QCoro::Task<QString> downloadEntry(QString module, QString organizationId, QString entry,
                                              QString recordId);
    static QCoro::Task<QString> downloadReference(QString module, QString organizationId, QString reference,
                                                  QString recordId);
};

// The content hashes of cached media files, remembered while a file's size and time stamp stay
// the same; held by the application's home (AppContext).
struct MediaHashCache {
    struct Entry {
        qint64 size;
        QDateTime modified;
        QString hash;
    };
    QHash<QString, Entry> entries; // by absolute path
};
