import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.WorkOrders

// The company's logo and names with the request's status badge.
KitCard {
    id: root
    objectName: "detailBrandCard"

    required property WorkOrderDetailPageState detail

    implicitHeight: row.implicitHeight + 36

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        spacing: 14

        DetailLogoBox {
            Layout.alignment: Qt.AlignTop
            logo: root.detail.logoBase64
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DataText {
                objectName: "detailCompanyName"
                Layout.fillWidth: true
                text: root.detail.companyName
                color: AppPalette.ink
                font.pixelSize: 18
                font.weight: Font.Black
                wrapMode: Text.Wrap
            }
            DataText {
                objectName: "detailBuildingName"
                Layout.fillWidth: true
                text: root.detail.buildingName
                color: WorkOrderLook.sectionBlue
                font.pixelSize: 14
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            DataText {
                objectName: "detailAddress"
                Layout.fillWidth: true
                visible: root.detail.address !== ""
                text: root.detail.address
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        WorkOrderStatusBadge {
            objectName: "detailStatusBadge"
            Layout.alignment: Qt.AlignTop
            status: root.detail.status
        }
    }
}
