import QtQuick
import Korvalinde.FrontDesk

// The carrier's parcel box, 92 by 76, on a soft shadow.
Item {
    id: root

    property string carrier
    property color accent

    implicitWidth: 92
    implicitHeight: 76

    Rectangle {
        x: parent.width * 0.16
        y: parent.height * 0.84
        width: parent.width * 0.76
        height: parent.height * 0.14
        radius: height / 2
        color: "black"
        opacity: 0.10
    }

    ParcelBoxItem {
        objectName: root.objectName + "Box"
        anchors.fill: parent
        accent: root.accent
        carrier: root.carrier
    }
}
