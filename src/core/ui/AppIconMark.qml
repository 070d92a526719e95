import QtQuick

// The application icon (assets/branding/korvalinde_app_icon.png) drawn with rounded rectangles,
// for the sign-in page: a picture there would need a texture pipeline and its mipmaps built for
// the window's first frame, which a software renderer compiles at start. Shapes are measured on
// the icon's 512-pixel grid and scale with the item; keep the two alike when the icon changes.
Item {
    id: root

    readonly property real unit: Math.min(width, height) / 512

    implicitWidth: 48
    implicitHeight: 48

    component Block: Rectangle {
        required property real gx
        required property real gy
        required property real gw
        required property real gh
        property real gr: 5

        x: gx * root.unit
        y: gy * root.unit
        width: gw * root.unit
        height: gh * root.unit
        radius: gr * root.unit
        antialiasing: true
    }
    component Pane: Block {
        color: "#146CBE"
    }
    component Wall: Block {
        color: "white"
        gr: 8
    }

    Item {
        anchors.centerIn: parent
        width: 512 * root.unit
        height: 512 * root.unit

        Block {
            gx: 0; gy: 0; gw: 512; gh: 512; gr: 112
            gradient: Gradient {
                GradientStop { position: 0; color: "#1F7DD2" }
                GradientStop { position: 1; color: "#146CBE" }
            }
        }

        Wall { gx: 186; gy: 104; gw: 140; gh: 300 }
        Wall { gx: 110; gy: 214; gw: 292; gh: 190 }
        Wall { gx: 89; gy: 392; gw: 334; gh: 21; gr: 10.5 }

        Repeater {
            model: 8
            Pane {
                required property int index
                gx: index % 2 === 0 ? 214 : 270
                gy: 136 + 50 * Math.floor(index / 2)
                gw: 28
                gh: 28
            }
        }
        Repeater {
            model: 6
            Pane {
                required property int index
                gx: index % 2 === 0 ? 136 : 348
                gy: 244 + 44 * Math.floor(index / 2)
                gw: 28
                gh: 24
            }
        }
        Pane { gx: 234; gy: 340; gw: 44; gh: 60; gr: 6 }
    }
}
