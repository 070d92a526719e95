import QtQuick

PlaceholderPage {
    objectName: "cloudSetupPage"
    title: "Cloud workspace set-up"
    detail: "Choose local or cloud mode."
}
