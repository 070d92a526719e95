import QtQuick
import Korvalinde.Ui

// A read-only line of the shift editor (date, start or end): a tap asks for a new value.
AppTextArea {
    id: field

    property bool active: true

    signal tapped()

    readOnly: true
    labelAbove: true
    labelColor: AppPalette.slate
    labelWeight: Font.DemiBold
    enabled: active

    MouseArea {
        objectName: field.objectName + "Tap"
        anchors.fill: parent
        enabled: field.active
        cursorShape: Qt.PointingHandCursor
        onClicked: field.tapped()
    }
}
