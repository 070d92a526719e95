#pragma once

#include "core/inspections/property_inspection_record.h"
#include "core/page_state.h"
#include "platform/camera/camera_service.h"

#include <QHash>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// One common-area inspection being recorded: the 19 areas of the catalogue with their items
// (the inspector may add items), a status, notes and photos per item, the save through the
// common-area store with the schedule's completion, and the PDF report of the last save. The
// record identifier is fixed when the page opens, so every save of the page replaces the same
// record.
//
// Items are addressed by area name and position in the area; items are only ever appended, so
// a position keeps naming the same item. The photo dialog's camera is open only while the
// dialog is shown (cameraOpen).
//
// The page is busy while a PDF is made or shared; a save runs beside it with its own flag
// (saving), since the save button and SAVE PDF each show their own work. Failures are notices; a
// failed photo pick or building-name read only goes to the error text, which the page does not
// show.
class PropertyInspectionPageState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString inspector READ inspector WRITE setInspector NOTIFY fieldsChanged)
    // The inspector as shown (the stored default in the screen's language).
    Q_PROPERTY(QString inspectorShown READ inspectorShown NOTIFY fieldsChanged)
    Q_PROPERTY(QString propertyName READ propertyName WRITE setPropertyName NOTIFY fieldsChanged)
    Q_PROPERTY(QString inspectionId READ inspectionId NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList areaNames READ areaNames CONSTANT)
    // The statuses an item may take: {value, label}, the label as shown.
    Q_PROPERTY(QVariantList statusChoices READ statusChoices CONSTANT)
    // Changes with every change of items, statuses and photos (not of notes).
    Q_PROPERTY(int revision READ revision NOTIFY itemsChanged)
    Q_PROPERTY(int areaCount READ areaCount CONSTANT)
    Q_PROPERTY(int itemTotal READ itemTotal NOTIFY itemsChanged)
    Q_PROPERTY(int satisfactoryCount READ satisfactoryCount NOTIFY itemsChanged)
    Q_PROPERTY(int issueCount READ issueCount NOTIFY itemsChanged)
    Q_PROPERTY(int naCount READ naCount NOTIFY itemsChanged)
    Q_PROPERTY(int photoCount READ photoCount NOTIFY itemsChanged)
    Q_PROPERTY(QStringList expandedAreas READ expandedAreas NOTIFY expandedChanged)
    // For bindings on isExpanded(): changes whenever an area opens or closes.
    Q_PROPERTY(int expandedCount READ expandedCount NOTIFY expandedChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY workChanged)
    Q_PROPERTY(bool hasSavedRecord READ hasSavedRecord NOTIFY workChanged)
    // The app bar's SAVE PDF: a record saved on this page, no save and no PDF running.
    Q_PROPERTY(bool canSavePdf READ canSavePdf NOTIFY workChanged)
    Q_PROPERTY(bool cameraOpen READ cameraOpen NOTIFY cameraChanged)
    Q_PROPERTY(bool capturing READ capturing NOTIFY cameraChanged)
    // The camera is being found and opened: the dialog shows once it is open.
    Q_PROPERTY(bool cameraStarting READ cameraStarting NOTIFY cameraChanged)
public:
    static inline const QString DefaultInspector = QStringLiteral("Current User");
    static inline const QString DefaultProperty = QStringLiteral("Property");
    static QStringList statuses();

    struct Item {
        QString name;
        QString status;
        QString notes;
        QStringList photos;
    };

    explicit PropertyInspectionPageState(QObject* parent = nullptr);
    ~PropertyInspectionPageState() override;

    QString inspector() const { return m_inspector; }
    void setInspector(const QString& text);
    QString propertyName() const { return m_property; }
    QString inspectorShown() const;
    void setPropertyName(const QString& text);
    QString inspectionId() const { return m_inspectionId; }
    // Unsaved input: an item added, a status, note or photo, the inspector or property typed,
    // since the page opened or its last save.
    QString discardQuestion() const override;
    QStringList areaNames() const { return m_areaOrder; }
    static QVariantList statusChoices();
    int revision() const { return m_revision; }
    int areaCount() const { return int(m_areaOrder.size()); }
    int itemTotal() const;
    int satisfactoryCount() const { return countOf(QStringLiteral("Satisfactory")); }
    int issueCount() const { return countOf(QStringLiteral("Issue")); }
    int naCount() const { return countOf(QStringLiteral("N/A")); }
    int photoCount() const;
    QStringList expandedAreas() const;
    int expandedCount() const { return int(m_expanded.size()); }
    bool saving() const { return m_saving; }
    bool hasSavedRecord() const { return m_saved.has_value(); }
    bool canSavePdf() const { return m_saved && !m_saving && !busy(); }
    bool cameraOpen() const { return m_session != nullptr; }
    bool capturing() const { return m_session && m_session->isTakingPicture(); }
    bool cameraStarting() const { return m_cameraStarting; }
    const std::optional<PropertyInspectionRecord>& savedRecord() const { return m_saved; }
    QList<Item> items(const QString& area) const { return m_items.value(area); }

    Q_INVOKABLE int itemCount(const QString& area) const { return int(m_items.value(area).size()); }
    // The area's and the item's names as shown; areas and items are named as stored.
    Q_INVOKABLE QString areaTitle(const QString& area) const;
    Q_INVOKABLE QString itemName(const QString& area, int position) const;
    Q_INVOKABLE QString status(const QString& area, int position) const;
    Q_INVOKABLE QString notes(const QString& area, int position) const;
    // The item's photos as file URLs, in order.
    Q_INVOKABLE QStringList photoUrls(const QString& area, int position) const;
    // "2 photos attached"; empty without photos.
    Q_INVOKABLE QString photoLabel(const QString& area, int position) const;
    // "8 inspection items • 0 issues".
    Q_INVOKABLE QString areaLine(const QString& area) const;
    Q_INVOKABLE bool isExpanded(const QString& area) const { return m_expanded.contains(area); }
    Q_INVOKABLE void setExpanded(const QString& area, bool expanded);

    // An empty choice sets "Satisfactory"; unknown items and statuses are ignored.
    Q_INVOKABLE void setStatus(const QString& area, int position, const QString& status);
    // Every edit of the item's notes, kept as typed.
    Q_INVOKABLE void setNotes(const QString& area, int position, const QString& text);
    // ADD ITEM's dialog closed with this name: appended when not blank, trimmed.
    Q_INVOKABLE void addItem(const QString& area, const QString& name);

    // ADD PHOTOS: the file picker for several pictures, each copied into the record's folder.
    Q_INVOKABLE void addPhotos(const QString& area, int position);
    QCoro::Task<void> runAddPhotos(QString area, int position);
    // TAKE PHOTO: opens the first camera for the photo dialog (cameraOpen), or says there is none.
    Q_INVOKABLE void takePhoto(const QString& area, int position);
    QCoro::Task<void> runTakePhoto(QString area, int position);
    // The dialog's CAPTURE: one still picture; the dialog closes and the picture joins the item.
    // A failed picture leaves the dialog open.
    Q_INVOKABLE void capture();
    QCoro::Task<void> runCapture();
    // The dialog's CANCEL: the camera is released, nothing is attached.
    Q_INVOKABLE void cancelCamera();
    // The dialog's preview (a VideoOutput's videoSink, a QVideoSink); typed as QObject so that
    // users of this header need no Qt Multimedia headers.
    Q_INVOKABLE void setPreviewSink(QObject* sink);

    // SAVE INSPECTION; ignored while a save runs. Ends with completed() after a save.
    Q_INVOKABLE void save();
    QCoro::Task<void> runSave();
    // SAVE PDF of the last saved record; ignored without one or while a PDF is being made.
    Q_INVOKABLE void savePdf();
    QCoro::Task<void> runSavePdf();
    // SHARE WITH STAFF of the last saved record.
    Q_INVOKABLE void share();
    QCoro::Task<void> runShare();
    // The completion dialog's DONE.
    Q_INVOKABLE void done();

    // What a save stores, at this moment.
    PropertyInspectionRecord buildRecord() const;
    // "Property_Inspection_<name>_<Eastern yyyy-MM-dd>.pdf".
    static QString pdfFileName(const PropertyInspectionRecord& record);

    void classBegin() override {}
    void componentComplete() override;
    // Fixes the identifier and starts reading the building's name; done once
    // (componentComplete calls it).
    void open();

signals:
    void fieldsChanged();
    void itemsChanged();
    void expandedChanged();
    // saving, the saved record or busy changed.
    void workChanged();
    void cameraChanged();
    // A save succeeded: the completion dialog opens.
    void completed();
    // The page closes; true through DONE.
    void finished(bool saved);

private:
    Item* itemAt(const QString& area, int position);
    const Item* itemAt(const QString& area, int position) const;
    int countOf(const QString& status) const;
    void touch();
    void setSaving(bool saving);
    QCoro::Task<void> loadProperty();
    // The dialog's camera, no longer the page's; none when none is open.
    std::unique_ptr<CameraSession> takeCamera();
    // Releases the dialog's camera, if one is open.
    QCoro::Task<void> closeCamera();
    void attach(const QString& area, int position, const QStringList& photos);

    QString m_inspector = DefaultInspector;
    QString m_property;
    QString m_inspectionId;
    QStringList m_areaOrder;
    QHash<QString, QList<Item>> m_items;
    QSet<QString> m_expanded;
    int m_revision = 0;
    bool m_saving = false;
    std::optional<PropertyInspectionRecord> m_saved;

    std::unique_ptr<CameraSession> m_session;
    bool m_cameraStarting = false;
    QString m_photoArea;
    int m_photoPosition = -1;
    QPointer<QObject> m_sink; // a QVideoSink
};
