import QtQuick

PlaceholderPage {
    objectName: "signInPage"
    title: "Sign in"
    detail: "Sign in to your property operations workspace."
}
