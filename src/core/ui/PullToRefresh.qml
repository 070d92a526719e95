import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// Pull-to-refresh for a vertical Flickable: dragging the content down past `threshold` at its top
// and letting go emits refreshRequested. A round indicator follows the pull and turns while
// `refreshing`. Place it over the flickable (same parent).
Item {
    id: root

    property Flickable flickable: null
    property bool refreshing: false
    property real threshold: 72

    signal refreshRequested()

    readonly property real pull: flickable ? Math.max(0, -flickable.verticalOvershoot) : 0
    readonly property bool armed: pull >= threshold

    function trigger() {
        if (!root.refreshing)
            root.refreshRequested()
    }

    x: flickable ? flickable.x + (flickable.width - width) / 2 : 0
    y: flickable ? flickable.y + Math.min(root.pull, root.threshold) - height / 2 + (root.refreshing ? 34 : 0) : 0
    width: 40
    height: 40
    z: 50
    visible: root.refreshing || root.pull > 4
    opacity: root.refreshing ? 1 : Math.min(1, root.pull / root.threshold)

    Connections {
        target: root.flickable
        function onDraggingChanged() {
            if (root.flickable && !root.flickable.dragging && root.armed)
                root.trigger()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "white"
        border.width: 1
        border.color: AppPalette.line
    }

    MaterialIcon {
        objectName: "pullToRefreshIcon"
        anchors.centerIn: parent
        visible: !root.refreshing
        name: "refresh"
        size: 22
        color: root.armed ? AppPalette.brandBlue : AppPalette.slate
        rotation: 300 * Math.min(1, root.pull / root.threshold)
    }

    BusyIndicator {
        objectName: "pullToRefreshBusy"
        anchors.centerIn: parent
        width: 28
        height: 28
        padding: 0
        visible: root.refreshing
        running: root.refreshing
    }
}
