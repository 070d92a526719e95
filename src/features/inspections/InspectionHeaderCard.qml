import QtQuick
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// The inspection's header: apartment, resident, type and date, and the Inspector field.
KitCard {
    id: root

    required property NewInspectionPageState pageState

    implicitHeight: flow.implicitHeight + 36

    Flow {
        id: flow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        spacing: 22

        InspectionMeta {
            objectName: "metaApartment"
            icon: "apartment"
            caption: AppText.newInspectionApartment
            value: root.pageState.apartmentNumber
        }
        InspectionMeta {
            objectName: "metaResident"
            icon: "person"
            caption: AppText.residentCaps
            value: root.pageState.residentLabel
        }
        InspectionMeta {
            objectName: "metaType"
            icon: "assignment"
            caption: AppText.inspectionTypeCaps
            value: root.pageState.typeLabel
        }
        InspectionMeta {
            objectName: "metaDate"
            icon: "event"
            caption: AppText.dateCaps
            value: root.pageState.dateLabel
        }
        AppTextField {
            objectName: "inspectorField"
            width: 260
            labelAbove: true
            labelColor: AppPalette.slate
            labelWeight: Font.DemiBold
            label: AppText.inspectorLabel
            iconName: "badge"
            fontSize: 14
            // Empty means the signed-in user, whose name the hint shows.
            hint: root.pageState.inspectorHint
            onTextEdited: root.pageState.setInspector(text)
        }
    }
}
