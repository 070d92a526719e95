import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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
            value: root.pageState.inspectionType
        }
        InspectionMeta {
            objectName: "metaDate"
            icon: "event"
            caption: AppText.dateCaps
            value: root.pageState.dateLabel
        }
        ColumnLayout {
            width: 260
            spacing: 4
            RowLayout {
                spacing: 6
                MaterialIcon { name: "badge"; size: 16; color: AppPalette.slate }
                Text {
                    text: AppText.inspectorLabel
                    color: AppPalette.slate
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
            TextField {
                objectName: "inspectorField"
                Layout.fillWidth: true
                placeholderText: root.pageState.inspectorName
                onTextEdited: root.pageState.setInspector(text)
            }
        }
    }
}
