import QtQuick
import Korvalinde.Ui

// The application icon (assets/branding/korvalinde_app_icon.png) drawn with rounded rectangles,
// for the sign-in page: a picture there would need a texture pipeline and its mipmaps built for
// the window's first frame, which a software renderer compiles at start. The shapes are measured
// on the icon's 512-pixel grid; keep the two alike when the icon changes. (Placed at the item's
// size rather than scaled: a scaled subtree is drawn with a pipeline of its own.)
Item {
    id: root

    readonly property real unit: Math.min(width, height) / 512
    readonly property real originX: (width - 512 * unit) / 2
    readonly property real originY: (height - 512 * unit) / 2

    // Each shape over the tile: x, y, width, height and radius in the item's pixels, and colour.
    readonly property var shapes: {
        const wall = "white"
        const pane = AppPalette.brandBlue
        // In icon pixels.
        const list = [[186, 104, 140, 300, 8, wall], [110, 214, 292, 190, 8, wall],
                      [89, 392, 334, 21, 10.5, wall]]
        for (let row = 0; row < 4; ++row)
            list.push([214, 136 + 50 * row, 28, 28, 5, pane], [270, 136 + 50 * row, 28, 28, 5, pane])
        for (let row = 0; row < 3; ++row)
            list.push([136, 244 + 44 * row, 28, 24, 5, pane], [348, 244 + 44 * row, 28, 24, 5, pane])
        list.push([234, 340, 44, 60, 6, pane])
        return list.map(s => [originX + s[0] * unit, originY + s[1] * unit, s[2] * unit, s[3] * unit,
                              s[4] * unit, s[5]])
    }

    implicitWidth: 48
    implicitHeight: 48

    Rectangle {
        x: root.originX
        y: root.originY
        width: 512 * root.unit
        height: 512 * root.unit
        radius: 112 * root.unit
        antialiasing: true
        gradient: Gradient {
            GradientStop { position: 0; color: AppPalette.iconTop }
            GradientStop { position: 1; color: AppPalette.brandBlue }
        }
    }

    Repeater {
        model: root.shapes
        Rectangle {
            required property var modelData
            x: modelData[0]
            y: modelData[1]
            width: modelData[2]
            height: modelData[3]
            radius: modelData[4]
            color: modelData[5]
            antialiasing: true
        }
    }
}
