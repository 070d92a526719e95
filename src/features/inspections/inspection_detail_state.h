#pragma once

#include "core/inspections/inspection_record.h"
#include "core/page_state.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// One saved inspection: its details, counts and every checklist item by section, with the two
// commands that make its PDF report, SAVE PDF (the save dialog) and PRINT (the print dialog).
// While one runs the page is busy and neither can start again. A list's entry (no payload) is
// read whole once, busy meanwhile; a whole record is shown as given.
class InspectionDetailPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    // The record as the history gives it (SavedInspectionPresentation::toMap).
    Q_PROPERTY(QVariantMap record READ recordMap WRITE setRecordMap NOTIFY recordChanged)
    Q_PROPERTY(QString title READ title NOTIFY recordChanged)
    // [{label, value}]
    Q_PROPERTY(QVariantList meta READ meta NOTIFY recordChanged)
    // [{text, colour}]
    Q_PROPERTY(QVariantList chips READ chips NOTIFY recordChanged)
    // [{name, items: [{item, status, colour, description, action, photos: [{source, exists}]}]}]
    Q_PROPERTY(QVariantList sections READ sections NOTIFY recordChanged)
public:
    explicit InspectionDetailPageState(QObject* parent = nullptr);

    QVariantMap recordMap() const { return m_recordMap; }
    void setRecordMap(const QVariantMap& map);
    void setRecord(const InspectionRecord& record);
    const InspectionRecord& record() const { return m_record; }

    QString title() const;
    QVariantList meta() const;
    QVariantList chips() const;
    QVariantList sections() const;

    // "Inspection_Apt_<apartment>_<Eastern yyyy-MM-dd>.pdf"; path separators in the apartment
    // number become "-".
    static QString suggestedFileName(const InspectionRecord& record);

    // Reads the whole record of the entry given (no checklist) from the saved inspections.
    QCoro::Task<void> loadWhole();

    Q_INVOKABLE void savePdf();
    QCoro::Task<void> runSavePdf();
    Q_INVOKABLE void printReport();
    QCoro::Task<void> runPrint();

signals:
    void recordChanged();

private:
    QVariantMap m_recordMap;
    InspectionRecord m_record;
};
