import QtQuick
import QtQuick.Layouts

// A dialog's buttons, at the right of its foot.
Item {
    id: root

    default property alias buttons: row.data

    implicitHeight: row.implicitHeight + 24

    RowLayout {
        id: row
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
