#pragma once

#include "core/localization/app_strings.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppContext;
class QQmlEngine;
class QJSEngine;

// The translated texts for QML, one property per text. Every property notifies when the
// language changes, so bindings re-evaluate and screens show the other language. One per home
// (AppContext), which QML's singleton is.
class AppText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool es READ es NOTIFY changed)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
    Q_PROPERTY(QString preparingWorkspace READ preparingWorkspace NOTIFY changed)
    Q_PROPERTY(QString dashboard READ dashboard NOTIFY changed)
    Q_PROPERTY(QString residents READ residents NOTIFY changed)
    Q_PROPERTY(QString buildings READ buildings NOTIFY changed)
    Q_PROPERTY(QString inspections READ inspections NOTIFY changed)
    Q_PROPERTY(QString workOrders READ workOrders NOTIFY changed)
    Q_PROPERTY(QString schedulers READ schedulers NOTIFY changed)
    Q_PROPERTY(QString frontDesk READ frontDesk NOTIFY changed)
    Q_PROPERTY(QString reports READ reports NOTIFY changed)
    Q_PROPERTY(QString settings READ settings NOTIFY changed)
    Q_PROPERTY(QString residentPortal READ residentPortal NOTIFY changed)
    Q_PROPERTY(QString residentPortalDescription READ residentPortalDescription NOTIFY changed)
    Q_PROPERTY(QString yourResidentAccess READ yourResidentAccess NOTIFY changed)
    Q_PROPERTY(QString residentAccessDescription READ residentAccessDescription NOTIFY changed)
    Q_PROPERTY(QString residentProfile READ residentProfile NOTIFY changed)
    Q_PROPERTY(QString requestUpdates READ requestUpdates NOTIFY changed)
    Q_PROPERTY(QString serviceRequests READ serviceRequests NOTIFY changed)
    Q_PROPERTY(QString packageNotifications READ packageNotifications NOTIFY changed)
    Q_PROPERTY(QString packageNotificationsDescription READ packageNotificationsDescription NOTIFY changed)
    Q_PROPERTY(QString noPackageNotifications READ noPackageNotifications NOTIFY changed)
    Q_PROPERTY(QString liveNotificationsWaiting READ liveNotificationsWaiting NOTIFY changed)
    Q_PROPERTY(QString liveNotificationsConnected READ liveNotificationsConnected NOTIFY changed)
    Q_PROPERTY(QString markAllRead READ markAllRead NOTIFY changed)
    Q_PROPERTY(QString newLabel READ newLabel NOTIFY changed)
    Q_PROPERTY(QString newParcelArrived READ newParcelArrived NOTIFY changed)
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(QString languageDescription READ languageDescription NOTIFY changed)
    Q_PROPERTY(QString companyProperty READ companyProperty NOTIFY changed)
    Q_PROPERTY(QString companyPropertyDescription READ companyPropertyDescription NOTIFY changed)
    Q_PROPERTY(QString companyLogo READ companyLogo NOTIFY changed)
    Q_PROPERTY(QString uploadLogoDescription READ uploadLogoDescription NOTIFY changed)
    Q_PROPERTY(QString uploadLogo READ uploadLogo NOTIFY changed)
    Q_PROPERTY(QString removeLogo READ removeLogo NOTIFY changed)
    Q_PROPERTY(QString companyName READ companyName NOTIFY changed)
    Q_PROPERTY(QString buildingPropertyName READ buildingPropertyName NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString companyWebsite READ companyWebsite NOTIFY changed)
    Q_PROPERTY(QString openWebsite READ openWebsite NOTIFY changed)
    Q_PROPERTY(QString saveSettings READ saveSettings NOTIFY changed)
    Q_PROPERTY(QString companySettingsSavedCloud READ companySettingsSavedCloud NOTIFY changed)
    Q_PROPERTY(QString companySettingsSavedLocally READ companySettingsSavedLocally NOTIFY changed)
    Q_PROPERTY(QString savedLocallyCloudPending READ savedLocallyCloudPending NOTIFY changed)
    Q_PROPERTY(QString enterValidWebsite READ enterValidWebsite NOTIFY changed)
public:
    // Follows the language of that home; made by the home (current()).
    explicit AppText(AppContext& context);
    static AppText* current();
    static AppText* create(QQmlEngine*, QJSEngine*);

    bool es() const { return strings().es(); }
    QString languageCode() const;

    // clang-format off
    QString preparingWorkspace() const { return strings().preparingWorkspace(); }
    QString dashboard() const { return strings().dashboard(); }
    QString residents() const { return strings().residents(); }
    QString buildings() const { return strings().buildings(); }
    QString inspections() const { return strings().inspections(); }
    QString workOrders() const { return strings().workOrders(); }
    QString schedulers() const { return strings().schedulers(); }
    QString frontDesk() const { return strings().frontDesk(); }
    QString reports() const { return strings().reports(); }
    QString settings() const { return strings().settings(); }
    QString residentPortal() const { return strings().residentPortal(); }
    QString residentPortalDescription() const { return strings().residentPortalDescription(); }
    QString yourResidentAccess() const { return strings().yourResidentAccess(); }
    QString residentAccessDescription() const { return strings().residentAccessDescription(); }
    QString residentProfile() const { return strings().residentProfile(); }
    QString requestUpdates() const { return strings().requestUpdates(); }
    QString serviceRequests() const { return strings().serviceRequests(); }
    QString packageNotifications() const { return strings().packageNotifications(); }
    QString packageNotificationsDescription() const { return strings().packageNotificationsDescription(); }
    QString noPackageNotifications() const { return strings().noPackageNotifications(); }
    QString liveNotificationsWaiting() const { return strings().liveNotificationsWaiting(); }
    QString liveNotificationsConnected() const { return strings().liveNotificationsConnected(); }
    QString markAllRead() const { return strings().markAllRead(); }
    QString newLabel() const { return strings().newLabel(); }
    QString newParcelArrived() const { return strings().newParcelArrived(); }
    QString language() const { return strings().language(); }
    QString languageDescription() const { return strings().languageDescription(); }
    QString companyProperty() const { return strings().companyProperty(); }
    QString companyPropertyDescription() const { return strings().companyPropertyDescription(); }
    QString companyLogo() const { return strings().companyLogo(); }
    QString uploadLogoDescription() const { return strings().uploadLogoDescription(); }
    QString uploadLogo() const { return strings().uploadLogo(); }
    QString removeLogo() const { return strings().removeLogo(); }
    QString companyName() const { return strings().companyName(); }
    QString buildingPropertyName() const { return strings().buildingPropertyName(); }
    QString address() const { return strings().address(); }
    QString phone() const { return strings().phone(); }
    QString email() const { return strings().email(); }
    QString companyWebsite() const { return strings().companyWebsite(); }
    QString openWebsite() const { return strings().openWebsite(); }
    QString saveSettings() const { return strings().saveSettings(); }
    QString companySettingsSavedCloud() const { return strings().companySettingsSavedCloud(); }
    QString companySettingsSavedLocally() const { return strings().companySettingsSavedLocally(); }
    QString savedLocallyCloudPending() const { return strings().savedLocallyCloudPending(); }
    QString enterValidWebsite() const { return strings().enterValidWebsite(); } // clang-format on

signals:
    void changed();

private:
    static AppStrings strings() { return stringsOf(); }
};
