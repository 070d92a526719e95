import QtQuick
import Korvalinde.App
import Korvalinde.Ui

// What a resident account reaches.
SectionCard {
    objectName: "portalAccessCard"
    title: AppText.yourResidentAccess
    subtitle: AppText.residentAccessDescription
    child: Flow {
        spacing: 10
        PortalInfoChip { icon: "inventory_2"; text: AppText.packageNotifications }
        PortalInfoChip { icon: "support_agent"; text: AppText.serviceRequests }
        PortalInfoChip { icon: "notifications"; text: AppText.requestUpdates }
        PortalInfoChip { icon: "person"; text: AppText.residentProfile }
    }
}
