pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// The latest completed inspections of both kinds; any row opens that kind's history.
KitCard {
    id: root
    objectName: "completedSection"

    property var apartmentRows: []
    property var propertyRows: []

    signal apartmentRowTapped()
    signal propertyRowTapped()

    implicitHeight: column.implicitHeight + 44

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 22
        spacing: 10

        RowLayout {
            spacing: 12
            MaterialIcon { name: "verified"; size: 26; color: AppPalette.doneGreen }
            ColumnLayout {
                spacing: 2
                Text {
                    text: AppText.hubCompletedTitle
                    color: AppPalette.ink
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                Text {
                    text: AppText.hubCompletedText
                    color: AppPalette.slate
                    font.pixelSize: 13
                }
            }
        }

        Repeater {
            model: root.apartmentRows
            delegate: CompletedInspectionRow {
                required property var modelData
                required property int index
                objectName: "apartmentRow-" + index
                Layout.fillWidth: true
                title: modelData.title
                subtitle: modelData.subtitle
                onTapped: root.apartmentRowTapped()
            }
        }
        Text {
            objectName: "noApartmentRows"
            visible: root.apartmentRows.length === 0
            text: AppText.completedInspectionsEmpty
            color: AppPalette.slate
            font.pixelSize: 14
            Layout.topMargin: 4
            Layout.bottomMargin: 4
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppPalette.line }

        Repeater {
            model: root.propertyRows
            delegate: CompletedInspectionRow {
                required property var modelData
                required property int index
                objectName: "propertyRow-" + index
                Layout.fillWidth: true
                title: modelData.title
                subtitle: modelData.subtitle
                onTapped: root.propertyRowTapped()
            }
        }
        Text {
            objectName: "noPropertyRows"
            visible: root.propertyRows.length === 0
            text: AppText.hubNoPropertyRows
            color: AppPalette.slate
            font.pixelSize: 14
            Layout.topMargin: 4
        }
    }
}
