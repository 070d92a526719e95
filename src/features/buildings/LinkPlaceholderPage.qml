import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// Stands in for a screen of another module that the apartment profile opens, until the shell
// gives that screen: it shows what it was opened for and goes back.
Page {
    id: root
    objectName: "linkPlaceholder-" + kind

    // "resident", "workOrders", "incidents", "history" or "newInspection".
    property string kind
    property string apartmentNumber
    property bool residentMode: false
    property string residentName
    property string inspectionType
    // The stored type as the screen's language names it.
    property string inspectionTypeShown: inspectionType
    property var resident: ({})
    property string residentId

    readonly property string heading: {
        switch (kind) {
        case "workOrders": return AppText.srPageTitleApartment.arg(apartmentNumber)
        case "incidents": return AppText.incidentReportsTitle.arg(apartmentNumber)
        case "history": return AppText.inspectionHistoryTitle.arg(apartmentNumber)
        case "newInspection": return AppText.linkNewInspectionTitle.arg(inspectionTypeShown).arg(apartmentNumber)
        case "resident": return AppText.linkResidentTitle.arg(resident && resident.name ? resident.name : "")
        }
        return ""
    }

    background: Rectangle { color: AppPalette.canvas }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 16

        KitCard {
            Layout.fillWidth: true
            implicitHeight: column.implicitHeight + 48

            ColumnLayout {
                id: column
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 24
                spacing: 8

                DataText {
                    objectName: "placeholderHeading"
                    Layout.fillWidth: true
                    text: root.heading
                    color: AppPalette.ink
                    font.pixelSize: 22
                    font.weight: Font.Black
                    wrapMode: Text.Wrap
                }
                DataText {
                    objectName: "placeholderDetail"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: root.kind === "newInspection" ? root.residentName : ""
                    color: AppPalette.ink
                    font.pixelSize: 15
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.linkPlaceholderLine
                    color: AppPalette.slate
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                AppButton {
                    dense: true
                    objectName: "placeholderBack"
                    Layout.topMargin: 8
                    kind: "outlined"
                    outline: AppPalette.alpha(AppPalette.brandBlue, 0.45)
                    iconName: "arrow_back"
                    text: AppText.linkBack
                    onClicked: root.StackView.view.pop()
                }
            }
        }
    }
}
