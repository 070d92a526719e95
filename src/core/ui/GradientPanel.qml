import QtQuick
import QtQuick.Shapes
import Korvalinde.Ui

// A diagonal gradient from the top left to the bottom right, with its own corner radii so a
// panel can follow the rounded card it sits in.
Item {
    id: root

    property color startColor: AppPalette.paleBlue
    property color middleColor: AppPalette.faint
    property bool hasMiddle: true
    property color endColor: AppPalette.paleTeal
    property real topLeftRadius: 0
    property real topRightRadius: 0
    property real bottomLeftRadius: 0
    property real bottomRightRadius: 0

    Shape {
        anchors.fill: parent
        layer.enabled: root.topLeftRadius + root.topRightRadius + root.bottomLeftRadius + root.bottomRightRadius > 0
        layer.samples: 4

        ShapePath {
            strokeColor: "transparent"
            strokeWidth: 0
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: root.width
                y2: root.height
                GradientStop { position: 0; color: root.startColor }
                GradientStop { position: 0.5; color: root.hasMiddle ? root.middleColor
                                                                     : Qt.tint(root.startColor, Qt.rgba(root.endColor.r, root.endColor.g, root.endColor.b, 0.5)) }
                GradientStop { position: 1; color: root.endColor }
            }

            startX: root.topLeftRadius
            startY: 0
            PathLine { x: root.width - root.topRightRadius; y: 0 }
            PathArc { x: root.width; y: root.topRightRadius; radiusX: root.topRightRadius; radiusY: root.topRightRadius }
            PathLine { x: root.width; y: root.height - root.bottomRightRadius }
            PathArc { x: root.width - root.bottomRightRadius; y: root.height; radiusX: root.bottomRightRadius; radiusY: root.bottomRightRadius }
            PathLine { x: root.bottomLeftRadius; y: root.height }
            PathArc { x: 0; y: root.height - root.bottomLeftRadius; radiusX: root.bottomLeftRadius; radiusY: root.bottomLeftRadius }
            PathLine { x: 0; y: root.topLeftRadius }
            PathArc { x: root.topLeftRadius; y: 0; radiusX: root.topLeftRadius; radiusY: root.topLeftRadius }
        }
    }
}
