pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T

// The tooltip of a control, made the first time the pointer rests on the control while there is a
// text to show: a frame of many buttons (the shell's sidebar) builds no tooltip nobody points at.
// Beside the control (`beside`) it stands to its right, towards the page; else centred above it.
QtObject {
    id: root

    required property T.Control control
    property string text
    property int textFormat: Text.PlainText
    property int delay: 0
    property bool beside: false
    // The tooltip's object name.
    property string name
    readonly property bool wanted: control.hovered && text !== ""
    // Null until first wanted.
    property DataToolTip tip: null

    onWantedChanged: {
        if (wanted && tip === null)
            tip = tipComponent.createObject(control, { objectName: name }) as DataToolTip
    }

    readonly property Component tipComponent: Component {
        DataToolTip {
            parent: root.control
            x: root.beside ? root.control.width + 8 : (root.control.width - width) / 2
            y: root.beside ? (root.control.height - height) / 2 : -height - 6
            text: root.text
            textFormat: root.textFormat
            delay: root.delay
            visible: root.wanted
        }
    }
}
