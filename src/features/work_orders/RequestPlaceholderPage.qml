import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// Stands in for the request's detail page ("detail", carrying the request) until it is part of
// the application: what it was opened for, and back.
Page {
    id: root
    objectName: "requestPlaceholder-" + kind

    property string kind
    // The selected request as the page state gives it (JSON fields, displayNumber,
    // displayTitle, canChangeAssignee).
    property var request: ({})

    signal back()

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

                Text {
                    objectName: "requestPlaceholderHeading"
                    Layout.fillWidth: true
                    text: root.kind === "detail" ? AppText.srDetailHeading.arg(root.request.displayNumber || "")
                                                 : AppText.srAnalyticsHeading
                    color: AppPalette.ink
                    font.pixelSize: 22
                    font.weight: Font.Black
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "requestPlaceholderTitle"
                    Layout.fillWidth: true
                    visible: root.kind === "detail"
                    text: root.request.displayTitle || ""
                    color: AppPalette.ink
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                }
                WorkOrderStatusBadge {
                    objectName: "requestPlaceholderStatus"
                    visible: root.kind === "detail"
                    status: root.request.status || ""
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
                    objectName: "requestPlaceholderBack"
                    Layout.topMargin: 8
                    kind: "outlined"
                    outline: AppPalette.alpha(AppPalette.brandBlue, 0.45)
                    iconName: "arrow_back"
                    text: AppText.linkBack
                    onClicked: root.back()
                }
            }
        }
    }
}
