import QtQuick

// The application icon (assets/branding/korvalinde_app_icon.png) drawn with rounded rectangles,
// for the sign-in page: a picture there would need a texture pipeline and its mipmaps built for
// the window's first frame, which a software renderer compiles at start. The shapes are measured
// on the icon's 512-pixel grid and scaled to the item; keep the two alike when the icon changes.
Item {
    id: root

    implicitWidth: 48
    implicitHeight: 48

    component Pane: Rectangle {
        width: 28
        height: 28
        radius: 5
        color: "#146CBE"
        antialiasing: true
    }
    component Wall: Rectangle {
        radius: 8
        color: "white"
        antialiasing: true
    }

    Item {
        x: (root.width - width * scale) / 2
        y: (root.height - height * scale) / 2
        width: 512
        height: 512
        scale: Math.min(root.width, root.height) / 512
        transformOrigin: Item.TopLeft

        Rectangle {
            anchors.fill: parent
            radius: 112
            antialiasing: true
            gradient: Gradient {
                GradientStop { position: 0; color: "#1F7DD2" }
                GradientStop { position: 1; color: "#146CBE" }
            }
        }

        Wall { x: 186; y: 104; width: 140; height: 300 }
        Wall { x: 110; y: 214; width: 292; height: 190 }
        Wall { x: 89; y: 392; width: 334; height: 21; radius: 10.5 }

        Repeater {
            model: 8
            Pane {
                required property int index
                x: index % 2 === 0 ? 214 : 270
                y: 136 + 50 * Math.floor(index / 2)
            }
        }
        Repeater {
            model: 6
            Pane {
                required property int index
                x: index % 2 === 0 ? 136 : 348
                y: 244 + 44 * Math.floor(index / 2)
                height: 24
            }
        }
        Pane { x: 234; y: 340; width: 44; height: 60; radius: 6 }
    }
}
