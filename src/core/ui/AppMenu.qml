import QtQuick
import QtQuick.Controls

// The application's pop-up menu: as wide as its widest item asks, and never narrower than the
// style's menu, so that no item's text is cut in either language.
Menu {
    id: menu

    width: {
        let widest = 0
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item)
                widest = Math.max(widest, item.implicitWidth)
        }
        return Math.max(menu.implicitWidth, widest + menu.leftPadding + menu.rightPadding)
    }
}
