import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// The show/hide button at the end of a hidden field.
ToolButton {
    id: control

    property bool hidden: true
    property string tip

    implicitWidth: 44
    implicitHeight: 44
    focusPolicy: Qt.NoFocus
    DataToolTip {
        text: control.tip
        delay: 500
        visible: control.hovered && control.tip !== ""
    }

    contentItem: Item {
        MaterialIcon {
            anchors.centerIn: parent
            name: control.hidden ? "visibility" : "visibility_off"
            size: 22
            color: AppPalette.slate
        }
    }
}
