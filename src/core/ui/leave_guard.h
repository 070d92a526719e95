#pragma once

#include "core/page_state.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

// The one way out of a page that holds unsaved input: a leave runs at once when nothing would be
// lost, else the shell asks the page's question and the leave runs only on "discard". One per
// QML engine; it looks only at the pages of its engine.
class LeaveGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The question being asked; empty when none is.
    Q_PROPERTY(QString question READ question NOTIFY questionChanged)
public:
    // Pages of that engine (of none: pages made outside QML). Not default-constructible, so
    // that QML makes its instance through create().
    explicit LeaveGuard(QQmlEngine* engine, QObject* parent = nullptr);
    static LeaveGuard* create(QQmlEngine* engine, QJSEngine*);
    // The guard of the object's engine; null outside QML.
    static LeaveGuard* of(QObject* object);

    QString question() const { return m_question; }
    bool asking() const { return !m_question.isEmpty(); }

    // Leaves `page` (every page of the engine when null): `then` runs now when none of them holds
    // unsaved input or nobody is there to ask (a page shown without the shell), else after a
    // "discard" answer. A leave while a question is open is dropped: the user answers that one.
    void leaveThen(PageState* page, std::function<void()> then);
    // The same from QML; `then` is a function. A page's own way back passes its state (a
    // PageState; QML knows only its derived types).
    Q_INVOKABLE void leave(QObject* page, const QJSValue& then);
    // The shell's answer to the open question.
    Q_INVOKABLE void answer(bool discard);
    // Whether leaving `page` (every page of the engine when null) would drop unsaved input.
    Q_INVOKABLE bool wouldDropInput(QObject* page) const;
    // The objects `owner` holds as their parent. A popup declared inside a scrolling view is
    // owned by it without being among its items, so a dialog finds its pickers there.
    Q_INVOKABLE QObjectList ownedBy(QObject* owner) const;

signals:
    void questionChanged();
    // The shell shows question.
    void asked();

private:
    PageState* firstUnsaved(PageState* page) const;

    QPointer<QQmlEngine> m_engine;
    QString m_question;
    std::function<void()> m_then;
};

// The input of a kit dialog: held while the dialog holds anything typed, chosen or added, and the
// guard asks as for any page, with the question of the dialog's own form when it keeps one.
class TypedInput : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool held READ hasUnsavedInput WRITE setHeld NOTIFY unsavedInputChanged)
    Q_PROPERTY(QObject* form READ form WRITE setForm NOTIFY formChanged)
public:
    using PageState::PageState;
    void setHeld(bool held) { setUnsavedInput(held); }
    QObject* form() const { return m_form; }
    void setForm(QObject* form)
    {
        if (m_form == form)
            return;
        m_form = form;
        emit formChanged();
    }
    QString discardQuestion() const override
    {
        const auto* page = qobject_cast<const PageState*>(m_form.data());
        return page ? page->discardQuestion() : PageState::discardQuestion();
    }

signals:
    void formChanged();

private:
    QPointer<QObject> m_form;
};
