import QtQuick

// A page's list of cards, under a header of the page's own (its title, search and filters): no
// row is ever its current one. A list view otherwise makes its first row current whenever its
// rows are reset, which gives that row the focus (a search field in the header loses it with
// every character typed). Shown from its start, it stays there when the header grows (what the
// header shows came after the list was laid out): else the header's top, the page's title, would
// lie above the view.
ListView {
    id: list

    currentIndex: -1
    keyNavigationEnabled: false
    highlightFollowsCurrentItem: false

    property bool shownFromStart: true
    onContentYChanged: shownFromStart = contentY <= originY + 0.5
    onOriginYChanged: {
        if (shownFromStart)
            contentY = originY
    }
}
