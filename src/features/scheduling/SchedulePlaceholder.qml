import QtQuick
import Korvalinde.Ui

// Where a part of the schedule screen that is not built yet will stand.
KitCard {
    id: root

    property string text

    implicitHeight: line.implicitHeight + 32
    color: AppPalette.alpha(AppPalette.brandBlue, 0.04)

    Text {
        id: line
        objectName: "placeholderLine"
        anchors.fill: parent
        anchors.margins: 16
        text: root.text
        color: AppPalette.slate
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
}
