import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One figure: an icon tile, the value in the accent colour, its upper-case label and an optional
// detail line. Reacts to a tap only when given a tapAction.
KitCard {
    id: root

    property string label
    property string value
    // A string, or null for no detail line.
    property var detail: null
    property color color: AppPalette.brandBlue
    property string icon
    // A function run on a tap, or null: the card then does not react.
    property var tapAction: null

    readonly property bool tappable: typeof tapAction === "function"
    readonly property bool hasDetail: detail !== null && detail !== undefined

    implicitWidth: Math.max(210, Math.min(330, content.implicitWidth + 36))
    implicitHeight: content.implicitHeight + 36
    Layout.minimumWidth: 210
    Layout.maximumWidth: 330

    Rectangle {
        objectName: "metricHighlight"
        anchors.fill: parent
        radius: parent.radius
        color: touch.pressed ? AppPalette.tint(root.color)
                             : Qt.rgba(root.color.r, root.color.g, root.color.b, touch.containsMouse ? 0.05 : 0)
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 18
        spacing: 0

        IconTile {
            objectName: "metricTile"
            tileSize: 48
            radius: 15
            icon: root.icon
            accent: root.color
        }

        Text {
            textFormat: Text.PlainText
            objectName: "metricValue"
            Layout.fillWidth: true
            Layout.topMargin: 14
            text: root.value
            color: root.color
            font.pixelSize: 27
            font.weight: Font.Black
            elide: Text.ElideRight
        }

        Text {
            textFormat: Text.PlainText
            objectName: "metricLabel"
            Layout.fillWidth: true
            Layout.topMargin: 2
            text: root.label
            color: AppPalette.slate
            font.pixelSize: 11
            font.weight: Font.Black
            font.letterSpacing: 0.5
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Text {
            textFormat: Text.PlainText
            objectName: "metricDetail"
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: root.hasDetail
            text: root.hasDetail ? String(root.detail) : ""
            color: AppPalette.slate
            font.pixelSize: 11
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        Item { Layout.fillHeight: true }
    }

    MouseArea {
        id: touch
        objectName: "metricTouch"
        anchors.fill: parent
        enabled: root.tappable
        hoverEnabled: root.tappable
        cursorShape: root.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            const action = root.tapAction
            action()
        }
    }
}
