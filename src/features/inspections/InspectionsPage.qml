import QtQuick
import QtQuick.Controls
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// The inspections hub's place in the shell, with the way into a common-area inspection.
StackView {
    id: root
    objectName: "inspectionsPage"

    initialItem: ModulePlaceholder {
        title: AppText.inspections
        line: "Apartment and common-area inspections of the property."

        AppButton {
            objectName: "newPropertyInspection"
            iconName: "location_city"
            text: AppText.piNewInspection
            onClicked: root.push(propertyInspectionPage)
        }
    }

    Component {
        id: propertyInspectionPage
        PropertyInspectionPage {}
    }
}
