#include "core/localization/app_strings.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"

// QLocale maps deprecated language subtags to their current codes when it parses a name,
// so comparing the language enum is enough.
AppStrings::AppStrings(const QLocale& locale) : m_locale(locale), m_es(locale.language() == QLocale::Spanish)
{
}

QString AppStrings::pick(const char16_t* english, const char16_t* spanish) const
{
    return QString::fromUtf16(m_es ? spanish : english);
}

AppStrings stringsOf()
{
    return stringsOf(AppContext::current().locale());
}

AppStrings stringsOf(const AppLocaleController& controller)
{
    return AppStrings(controller.locale());
}

// clang-format off
QString AppStrings::preparingWorkspace() const { return pick(u"Preparing your workspace…", u"Preparando su espacio de trabajo…"); }
QString AppStrings::dashboard() const { return pick(u"Dashboard", u"Panel"); }
QString AppStrings::residents() const { return pick(u"Resident Directory", u"Directorio de Residentes"); }
QString AppStrings::buildings() const { return pick(u"Buildings & Apartments", u"Edificios y Apartamentos"); }
QString AppStrings::inspections() const { return pick(u"Inspections", u"Inspecciones"); }
QString AppStrings::workOrders() const { return pick(u"Work Orders", u"Órdenes de Trabajo"); }
QString AppStrings::schedulers() const { return pick(u"Staff Schedulers", u"Programación del Personal"); }
QString AppStrings::frontDesk() const { return pick(u"Front Desk / Concierge", u"Recepción / Conserjería"); }
QString AppStrings::reports() const { return pick(u"Reports", u"Informes"); }
QString AppStrings::settings() const { return pick(u"Settings", u"Configuración"); }
QString AppStrings::residentPortal() const { return pick(u"Resident Portal", u"Portal del Residente"); }
QString AppStrings::residentPortalDescription() const { return pick(u"A resident-only workspace for property information and resident updates.", u"Un espacio seguro para consultar información y recibir actualizaciones de su propiedad."); }
QString AppStrings::yourResidentAccess() const { return pick(u"Your resident access", u"Su acceso de residente"); }
QString AppStrings::residentAccessDescription() const { return pick(u"This account has Resident Portal access. Internal management, maintenance and inspection areas are not available to this account.", u"Esta cuenta tiene acceso al Portal del Residente. Las áreas internas de administración, mantenimiento e inspecciones no están disponibles para esta cuenta."); }
QString AppStrings::residentProfile() const { return pick(u"Resident profile", u"Perfil del residente"); }
QString AppStrings::requestUpdates() const { return pick(u"Request updates", u"Actualizaciones de solicitudes"); }
QString AppStrings::serviceRequests() const { return pick(u"Service requests", u"Solicitudes de servicio"); }
QString AppStrings::packageNotifications() const { return pick(u"Package Notifications", u"Notificaciones de Paquetes"); }
QString AppStrings::packageNotificationsDescription() const { return pick(u"Korvalinde will notify you inside the app when the Front Desk logs a parcel for you.", u"Korvalinde le notificará dentro de la aplicación cuando la Recepción registre un paquete para usted."); }
QString AppStrings::noPackageNotifications() const { return pick(u"No package notifications yet.", u"No hay notificaciones de paquetes."); }
QString AppStrings::liveNotificationsWaiting() const { return pick(u"Connecting live notifications…", u"Conectando notificaciones en tiempo real…"); }
QString AppStrings::liveNotificationsConnected() const { return pick(u"Live notifications connected", u"Notificaciones en tiempo real conectadas"); }
QString AppStrings::markAllRead() const { return pick(u"Mark all as read", u"Marcar todo como leído"); }
QString AppStrings::newLabel() const { return pick(u"new", u"nuevas"); }
QString AppStrings::newParcelArrived() const { return pick(u"New parcel received", u"Nuevo paquete recibido"); }
QString AppStrings::language() const { return pick(u"Language", u"Idioma"); }
QString AppStrings::languageDescription() const { return pick(u"Select the language used throughout the Korvalinde interface.", u"Seleccione el idioma de la interfaz de Korvalinde."); }
QString AppStrings::companyProperty() const { return pick(u"Company & Property", u"Empresa y Propiedad"); }
QString AppStrings::companyPropertyDescription() const { return pick(u"These details identify your company and property on professional reports.", u"Estos datos identifican a su empresa y propiedad en los informes profesionales."); }
QString AppStrings::companyLogo() const { return pick(u"Company Logo", u"Logotipo de la Empresa"); }
QString AppStrings::uploadLogoDescription() const { return pick(u"Upload your company logo. It will be used in professional reports.", u"Suba el logotipo de su empresa. Se utilizará en los informes profesionales."); }
QString AppStrings::uploadLogo() const { return pick(u"UPLOAD LOGO", u"SUBIR LOGOTIPO"); }
QString AppStrings::removeLogo() const { return pick(u"REMOVE LOGO", u"ELIMINAR LOGOTIPO"); }
QString AppStrings::companyName() const { return pick(u"Company Name", u"Nombre de la Empresa"); }
QString AppStrings::buildingPropertyName() const { return pick(u"Building / Property Name", u"Nombre del Edificio / Propiedad"); }
QString AppStrings::address() const { return pick(u"Address", u"Dirección"); }
QString AppStrings::phone() const { return pick(u"Phone", u"Teléfono"); }
QString AppStrings::email() const { return pick(u"Email", u"Correo Electrónico"); }
QString AppStrings::companyWebsite() const { return pick(u"Company Website", u"Sitio Web de la Empresa"); }
QString AppStrings::openWebsite() const { return pick(u"OPEN WEBSITE", u"ABRIR SITIO WEB"); }
QString AppStrings::saveSettings() const { return pick(u"SAVE SETTINGS", u"GUARDAR CONFIGURACIÓN"); }
QString AppStrings::companySettingsSavedCloud() const { return pick(u"Company settings saved to the cloud.", u"Configuración de la empresa guardada en la nube."); }
QString AppStrings::companySettingsSavedLocally() const { return pick(u"Company settings saved locally.", u"Configuración de la empresa guardada localmente."); }
QString AppStrings::savedLocallyCloudPending() const { return pick(u"Saved locally. Cloud update pending: ", u"Guardado localmente. Actualización de la nube pendiente: "); }
// clang-format on

QString AppStrings::enterValidWebsite() const
{
    return (m_es ? QStringLiteral("Ingrese un sitio web válido, por ejemplo ")
                 : QStringLiteral("Enter a valid website, for example ")) +
           ExampleWebsite;
}
