import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui

// A destination card: icon tile and outward arrow, eyebrow, title, description and an outlined
// button. The button and a tap anywhere on the card both emit pressed().
KitCard {
    id: root

    property string eyebrow
    property string title
    property string description
    property string icon
    property color color: AppPalette.brandBlue
    property string actionLabel

    signal pressed()

    implicitWidth: 340
    implicitHeight: content.implicitHeight + 40

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: Qt.rgba(root.color.r, root.color.g, root.color.b,
                       touch.pressed ? 24 / 255 : touch.containsMouse ? 0.05 : 0)
    }

    MouseArea {
        id: touch
        objectName: "featureTouch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.pressed()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 20
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            IconTile {
                objectName: "featureTile"
                tileSize: 44
                radius: 14
                icon: root.icon
                accent: root.color
            }
            Item { Layout.fillWidth: true }
            MaterialIcon {
                objectName: "featureArrow"
                Layout.alignment: Qt.AlignTop
                name: "arrow_outward_rounded"
                size: 22
                color: AppPalette.slate
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "featureEyebrow"
            Layout.fillWidth: true
            Layout.topMargin: 16
            text: root.eyebrow.toUpperCase()
            color: root.color
            font.pixelSize: 10
            font.weight: Font.Black
            font.letterSpacing: 1.0
            elide: Text.ElideRight
        }

        Text {
            textFormat: Text.PlainText
            objectName: "featureTitle"
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: root.title
            color: AppPalette.ink
            font.pixelSize: 18
            font.weight: Font.Black
            wrapMode: Text.Wrap
        }

        Text {
            textFormat: Text.PlainText
            objectName: "featureDescription"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: root.description
            color: AppPalette.slate
            font.pixelSize: 14
            lineHeight: 1.35
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 16 }

        Button {
            id: action
            objectName: "featureAction"
            hoverEnabled: true
            leftPadding: 16
            rightPadding: 18
            // No touch-target insets: the outline then sits on the card's 20-pixel margin.
            topInset: 0
            bottomInset: 0
            onClicked: root.pressed()
            contentItem: RowLayout {
                spacing: 8
                MaterialIcon {
                    name: "arrow_forward_rounded"
                    size: 18
                    color: AppPalette.brandBlue
                }
                Text {
                    textFormat: Text.PlainText
                    text: root.actionLabel
                    color: AppPalette.brandBlue
                    font.pixelSize: 14
                    font.weight: Font.Medium
                }
            }
            background: Rectangle {
                implicitHeight: 40
                radius: 20
                color: Qt.rgba(AppPalette.brandBlue.r, AppPalette.brandBlue.g, AppPalette.brandBlue.b,
                               action.down ? 0.12 : action.hovered ? 0.06 : 0)
                border.width: 1
                border.color: AppPalette.strongLine
            }
        }
    }
}
