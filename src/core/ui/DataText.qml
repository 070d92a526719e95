import QtQuick

// A text that came from a person, a file, a barcode or a server. Drawn as it was typed: as
// markup it could restyle the page or fetch images from any address.
Text {
    textFormat: Text.PlainText
}
