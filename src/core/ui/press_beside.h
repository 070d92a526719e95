#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// Tells when a press in the window lands beside `item` (a popup's own item): outside it, and not
// on another popup shown over the overlay (a list dropped from one of its fields, a question
// asked over it). The overlay's own press signal cannot tell: it fires for presses inside the
// popup too. The press itself goes on as before; `pressed` follows once it was delivered.
class PressBeside : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    explicit PressBeside(QObject* parent = nullptr);

    QQuickItem* item() const { return m_item; }
    void setItem(QQuickItem* item);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Whether a press at that point of the item's window lands beside the item.
    bool isBeside(const QPointF& scenePos) const;

signals:
    void itemChanged();
    void enabledChanged();
    void pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowChange;
    bool m_enabled = true;
};
