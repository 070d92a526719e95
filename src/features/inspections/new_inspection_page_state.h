#pragma once

#include "core/page_state.h"

#include <QHash>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

struct InspectionDraft;

// One apartment inspection being recorded: a status per checklist item, defect texts, photos
// per item, the inspector's name, and the save through the inspection store. The record
// identifier is fixed when the page opens (componentComplete), so every save of this page
// writes the same record. Busy while the save runs; failures are notices.
class NewInspectionPageState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString apartmentNumber READ apartmentNumber WRITE setApartmentNumber NOTIFY headerChanged)
    Q_PROPERTY(QString residentName READ residentName WRITE setResidentName NOTIFY headerChanged)
    Q_PROPERTY(QString inspectionType READ inspectionType WRITE setInspectionType NOTIFY headerChanged)
    // The type as shown; inspectionType is the stored value.
    Q_PROPERTY(QString typeLabel READ typeLabel NOTIFY headerChanged)
    Q_PROPERTY(QString title READ title NOTIFY headerChanged)
    Q_PROPERTY(QString residentLabel READ residentLabel NOTIFY headerChanged)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY headerChanged)
    Q_PROPERTY(QString recordId READ recordId NOTIFY headerChanged)
    Q_PROPERTY(QString inspectorName READ inspectorName NOTIFY inspectorChanged)
    // The inspector as shown (the stored default in the screen's language).
    Q_PROPERTY(QString inspectorHint READ inspectorHint NOTIFY inspectorChanged)
    // [{name, count, items: [{key, name}]}], in checklist order.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    // Item key → status; items without a status are absent.
    Q_PROPERTY(QVariantMap statuses READ statuses NOTIFY itemsChanged)
    // Item key → [file URL], in capture order; items without photos are absent.
    Q_PROPERTY(QVariantMap photoUrls READ photoUrls NOTIFY itemsChanged)
    // Section name → "1 defect", "Completed", "2 remaining".
    Q_PROPERTY(QVariantMap sectionSummaries READ sectionSummaries NOTIFY itemsChanged)
    Q_PROPERTY(int totalCount READ totalCount CONSTANT)
    Q_PROPERTY(int satisfactoryCount READ satisfactoryCount NOTIFY itemsChanged)
    Q_PROPERTY(int defectCount READ defectCount NOTIFY itemsChanged)
    Q_PROPERTY(int naCount READ naCount NOTIFY itemsChanged)
public:
    static inline const QString DefaultInspector = QStringLiteral("Current User");

    explicit NewInspectionPageState(QObject* parent = nullptr);

    QString apartmentNumber() const { return m_apartment; }
    void setApartmentNumber(const QString& number);
    QString residentName() const { return m_resident; }
    void setResidentName(const QString& name);
    QString inspectionType() const { return m_type; }
    QString typeLabel() const;
    void setInspectionType(const QString& type);

    QString title() const;
    QString residentLabel() const;
    // Today's local date, abbreviated weekday, month and day in the language in use.
    QString dateLabel() const;
    QString recordId() const { return m_recordId; }
    QString inspectorName() const { return m_inspector; }
    QString inspectorHint() const;
    // Unsaved input: a status, text, photo or inspector name given since the page opened, until
    // the save.
    QString discardQuestion() const override;

    QVariantList sections() const;
    QVariantMap statuses() const;
    QVariantMap photoUrls() const;
    QVariantMap sectionSummaries() const;
    QString sectionSummary(const QString& section) const;
    int totalCount() const;
    int satisfactoryCount() const { return countOf(QStringLiteral("Satisfactory")); }
    int defectCount() const { return countOf(QStringLiteral("Defect")); }
    int naCount() const { return countOf(QStringLiteral("N/A")); }
    int unansweredCount() const { return totalCount() - int(m_statuses.size()); }

    QStringList photosOf(const QString& key) const { return m_photos.value(key); }
    int photoTotal() const;
    Q_INVOKABLE QString description(const QString& key) const { return m_descriptions.value(key); }
    Q_INVOKABLE QString actionRequired(const QString& key) const { return m_actions.value(key); }

    // A status cannot be cleared, only replaced; unknown keys and statuses are ignored. The
    // first status of an item creates its two text fields.
    Q_INVOKABLE void setStatus(const QString& key, const QString& status);
    Q_INVOKABLE void setDescription(const QString& key, const QString& text);
    Q_INVOKABLE void setActionRequired(const QString& key, const QString& text);
    // Each edit of the Inspector field.
    Q_INVOKABLE void setInspector(const QString& text);

    // The camera page closed with this path (empty: it gave none): the picture is copied into
    // the record's photo folder and attached to the item.
    Q_INVOKABLE void attachPhoto(const QString& key, const QString& itemName, const QString& path);
    QCoro::Task<void> runAttachPhoto(QString key, QString itemName, QString path);

    // SAVE INSPECTION: asks first (confirmationNeeded) while items lack a status, else saves.
    // Ignored while a save runs.
    Q_INVOKABLE void requestSave();
    // SAVE ANYWAY, or a save with every item answered.
    Q_INVOKABLE void save();
    QCoro::Task<void> runSave();
    // "3 checklist items still need a status. You can save anyway."
    QString unansweredPrompt() const;
    // What the save writes, at this moment.
    InspectionDraft draft() const;

    void classBegin() override {}
    void componentComplete() override;
    // Fixes the record identifier (done once; componentComplete calls it).
    void open();

signals:
    void headerChanged();
    void inspectorChanged();
    void itemsChanged();
    // The page asks "Inspection not complete" with this text.
    void confirmationNeeded(const QString& text);
    // The page closes; true after a save.
    void finished(bool saved);

private:
    int countOf(const QString& status) const;
    bool knownKey(const QString& key) const;

    QString m_apartment;
    QString m_resident;
    QString m_type;
    QString m_recordId;
    QString m_inspector = DefaultInspector;
    QHash<QString, QString> m_statuses;
    QHash<QString, QString> m_descriptions;
    QHash<QString, QString> m_actions;
    QHash<QString, QStringList> m_photos;
};
