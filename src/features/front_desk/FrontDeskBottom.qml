import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// Below the parcel rows: the empty-filter line and what the application records as a parcel.
Item {
    id: root

    property bool narrow: false
    property bool empty: false

    implicitHeight: column.implicitHeight + 10 + (root.narrow ? 16 : 24)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: root.narrow ? 16 : 24
        anchors.rightMargin: root.narrow ? 16 : 24
        anchors.topMargin: 10
        anchors.bottomMargin: root.narrow ? 16 : 24
        spacing: 16

        Text {
            objectName: "noParcelsText"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            visible: root.empty
            text: AppText.fdNoMatch
            horizontalAlignment: Text.AlignHCenter
            color: AppPalette.slate
            font.pixelSize: 14
        }

        KitCard {
            objectName: "parcelInfoCard"
            Layout.fillWidth: true
            implicitHeight: info.implicitHeight + 36
            color: AppPalette.paleBlue
            border.color: AppPalette.blueLine

            RowLayout {
                id: info
                anchors.fill: parent
                anchors.margins: 18
                spacing: 14
                IconTile {
                    Layout.alignment: Qt.AlignTop
                    icon: "info_outline"
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        text: AppText.fdInfoTitle
                        color: AppPalette.ink
                        font.pixelSize: 15
                        font.weight: Font.Black
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "parcelInfoText"
                        Layout.fillWidth: true
                        text: AppText.fdInfoText
                        color: AppPalette.slate
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
