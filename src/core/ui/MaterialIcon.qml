import QtQuick
import Korvalinde.Ui

// One icon of the bundled Material Icons font, drawn through its ligatures. Takes the toolkit's
// icon names ("apartment_rounded", "storefront_outlined"); the style suffix is dropped, since the
// font has one style, and names this font version lacks map to their nearest glyph.
Item {
    id: root

    property string name
    property real size: 24
    property color color: AppPalette.ink

    readonly property string glyph: {
        const base = name.replace(/_(rounded|outlined|sharp)$/, "")
        const missing = { "arrow_outward": "north_east" }
        return missing[base] !== undefined ? missing[base] : base
    }

    implicitWidth: size
    implicitHeight: size

    Text {
        anchors.centerIn: parent
        text: root.glyph
        color: root.color
        font.family: "Material Icons"
        font.pixelSize: root.size
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
