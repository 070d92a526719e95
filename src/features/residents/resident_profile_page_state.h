#pragma once

#include "core/directory/resident.h"
#include "core/localization/app_strings.h"
#include "core/page_state.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// One resident's profile: the record shown, its photo (downloaded from the cloud for display
// when only the cloud holds it), a new photo and the edit, each saved in the local directory
// and pushed to the cloud when it is ready. A push that fails leaves the resident waiting for
// the next one.
class ResidentProfilePageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    // Set once by the opener; the shown record afterwards.
    Q_PROPERTY(QVariantMap resident READ resident WRITE setResident NOTIFY residentChanged)
    Q_PROPERTY(bool occupied READ occupied NOTIFY residentChanged)
    // The occupancy status in the screen's language.
    Q_PROPERTY(QString statusText READ statusText NOTIFY residentChanged)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY residentChanged)
public:
    explicit ResidentProfilePageState(QObject* parent = nullptr);

    QVariantMap resident() const;
    void setResident(const QVariantMap& resident);
    const Resident& shown() const { return m_resident; }
    bool occupied() const { return m_resident.status == Resident::Occupied; }
    QString statusText() const { return Resident::shownStatus(m_resident.status, stringsOf()); }
    bool hasPhoto() const { return !m_resident.photoBase64.isEmpty(); }

    // The page opened: the cloud photo download runs.
    Q_INVOKABLE void start();
    Q_INVOKABLE void changePhoto();
    // The edit dialog's result.
    Q_INVOKABLE void saveEdit(const QVariantMap& edited);

    QCoro::Task<void> loadCloudPhoto();
    QCoro::Task<void> runChangePhoto();
    QCoro::Task<void> runSaveEdit(Resident edited);

signals:
    void residentChanged();

private:
    void show(const Resident& resident);

    Resident m_resident;
};
