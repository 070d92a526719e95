import QtQuick
import Korvalinde.App
import Korvalinde.Ui

// The service request and work order page's place in the shell.
ModulePlaceholder {
    objectName: "workOrdersPage"
    // One apartment's requests when set, else every request of the organization.
    property var apartmentNumber: null
    property bool residentMode: false

    title: apartmentNumber === null || apartmentNumber === undefined
           ? AppText.workOrders : "Service Requests • Apartment " + apartmentNumber
    line: "Service requests and work orders of the property."
}
