import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// One laid-out entry: tall cards show the avatar over two lines of name and the times; short
// ones a small avatar and the name, the times in a tooltip. Managers edit by tapping and delete
// from the card's menu.
Rectangle {
    id: root

    required property var card
    required property MaintenanceSchedulePageState pageState

    objectName: "shiftCard"
    x: card.left
    y: card.top
    width: card.width
    height: card.height
    radius: 8
    color: card.color
    border.width: 1
    border.color: AppPalette.alpha(AppPalette.ink, 0.35)
    clip: true

    MouseArea {
        id: tap
        anchors.fill: parent
        // Hovering shows a short card's times to everyone; only managers edit by tapping.
        hoverEnabled: true
        cursorShape: root.pageState.isManager ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            if (root.pageState.isManager)
                root.pageState.editEntry(root.card.id)
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: root.pageState.isManager ? 26 : 6
        anchors.topMargin: root.card.shortForm ? 2 : 6
        anchors.bottomMargin: root.card.shortForm ? 2 : 6
        spacing: 6

        StaffAvatar {
            Layout.alignment: root.card.shortForm ? Qt.AlignVCenter : Qt.AlignTop
            radius: root.card.shortForm ? 8 : 15
            iconSize: root.card.shortForm ? 11 : 17
            photoBase64: root.card.photoBase64
            photoUrl: root.card.photoUrl
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: root.card.shortForm ? Qt.AlignVCenter : Qt.AlignTop
            spacing: 2
            DataText {
                id: nameText
                objectName: "shiftCardName"
                Layout.fillWidth: true
                text: root.card.name
                color: AppPalette.ink
                font.pixelSize: root.card.shortForm ? 11 : 13
                font.weight: Font.Bold
                maximumLineCount: root.card.shortForm ? 1 : 2
                wrapMode: root.card.shortForm ? Text.NoWrap : Text.Wrap
                elide: root.card.shortForm ? Text.ElideNone : Text.ElideRight
                clip: root.card.shortForm

                DataToolTip {
                    objectName: "shiftCardTip"
                    text: root.card.tooltip
                    delay: 300
                    visible: root.card.shortForm && tap.containsMouse
                }
            }
            DataText {
                objectName: "shiftCardTime"
                visible: !root.card.shortForm
                text: root.card.time
                color: AppPalette.ink
                font.pixelSize: 12
            }
        }
    }

    AppIconButton {
        objectName: "shiftOptions"
        visible: root.pageState.isManager
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 2
        size: 22
        iconName: "more_vert"
        fill: AppPalette.alpha("white", 0.6)
        tip: AppText.schedShiftOptions
        onClicked: optionsMenu.popup()

        AppMenu {
            id: optionsMenu
            MenuItem {
                objectName: "deleteShiftItem"
                text: AppText.schedDeleteShift
                onTriggered: root.pageState.askDelete(root.card.id)
            }
        }
    }
}
