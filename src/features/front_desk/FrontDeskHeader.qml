import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The page's header card: what the front desk does and the "RECEIVE PARCEL" button, which wraps
// below the text on narrow windows.
KitCard {
    id: root

    signal receiveRequested()

    readonly property bool wrapped: width < 700 + 260

    implicitHeight: grid.implicitHeight + 44

    GridLayout {
        id: grid
        anchors.fill: parent
        anchors.margins: 22
        columns: root.wrapped ? 1 : 2
        columnSpacing: 24
        rowSpacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 700
            spacing: 6
            Text {
                objectName: "frontDeskLabel"
                text: AppText.fdLabel
                color: AppPalette.brandBlue
                font.pixelSize: 12
                font.weight: Font.Black
                font.letterSpacing: 1.2
            }
            Text {
                objectName: "frontDeskTitle"
                Layout.fillWidth: true
                text: AppText.fdTitle
                color: AppPalette.ink
                font.pixelSize: 24
                font.weight: Font.Black
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "frontDeskIntro"
                Layout.fillWidth: true
                text: AppText.fdIntro
                color: AppPalette.slate
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }

        AppButton {
            objectName: "receiveParcelButton"
            Layout.alignment: root.wrapped ? Qt.AlignLeft : (Qt.AlignRight | Qt.AlignVCenter)
            text: AppText.fdReceiveParcel
            iconName: "qr_code_scanner"
            onClicked: root.receiveRequested()
        }
    }
}
