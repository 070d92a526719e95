import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One reservation: amenity, date and hours, who it is for, notes; "CANCELLED" or the cancel
// button.
KitCard {
    id: root

    // id, title, when, who, notes, cancelled
    property var reservation: ({})
    property bool busy: false
    readonly property bool cancelled: reservation.cancelled === true

    signal cancelRequested(string id)

    objectName: "reservationCard_" + reservation.id
    implicitHeight: row.implicitHeight + 28

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
        anchors.leftMargin: 16
        spacing: 14

        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: "event"
            color: root.cancelled ? AppPalette.statusGrey : AppPalette.teal
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DataText {
                objectName: "reservationTitle"
                Layout.fillWidth: true
                text: root.reservation.title
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            DataText {
                objectName: "reservationWhen"
                Layout.fillWidth: true
                text: root.reservation.when
                color: AppPalette.ink
                font.pixelSize: 13
            }
            DataText {
                objectName: "reservationWho"
                Layout.fillWidth: true
                text: root.reservation.who
                color: AppPalette.slate
                font.pixelSize: 13
                elide: Text.ElideRight
            }
            DataText {
                objectName: "reservationNotes"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.reservation.notes
                color: AppPalette.slate
                font.pixelSize: 13
                font.italic: true
                wrapMode: Text.Wrap
            }
        }
        Text {
            objectName: "reservationCancelled"
            visible: root.cancelled
            text: AppText.amCancelled
            color: AppPalette.statusGrey
            font.pixelSize: 12
            font.weight: Font.Black
            font.letterSpacing: 1
        }
        ToolButton {
            id: cancelButton
            objectName: "cancelReservationButton"
            visible: !root.cancelled
            enabled: !root.busy
            ToolTip.visible: hovered
            ToolTip.text: AppText.amCancelTooltip
            onClicked: root.cancelRequested(root.reservation.id)
            contentItem: MaterialIcon {
                name: "event_busy"
                color: cancelButton.enabled ? AppPalette.danger : AppPalette.hint
            }
        }
    }
}
