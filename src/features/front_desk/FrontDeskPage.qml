import QtQuick
import Korvalinde.App
import Korvalinde.Ui

// The front desk parcel page's place in the shell.
ModulePlaceholder {
    objectName: "frontDeskPage"
    title: AppText.frontDesk
    line: "Parcels received at the front desk and their handover."
}
