import QtQuick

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

    // Painted once for each colour and carrier (see ParcelBoxPicture).
    Image {
        objectName: root.objectName + "Box"
        anchors.fill: parent
        source: "image://parcel-box/" + root.accent.toString().substring(1) + "/"
                + encodeURIComponent(root.carrier)
        sourceSize.width: 92
        sourceSize.height: 76
    }
}
