import QtQuick

// The user access card's place on the settings page.
Item {
    objectName: "accessManagementPage"
}
