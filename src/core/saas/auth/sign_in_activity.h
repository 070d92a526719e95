#pragma once

#include <QObject>
#include <QPointer>

// Tells the authentication gate that a password sign-in is running, so that the backend's
// sign-in event does not open the shell before the invitation has been accepted; the gate
// decides when the sign-in has finished. One per home (AppContext::signInActivity()), made by
// the composition root.
class SignInActivity : public QObject {
    Q_OBJECT
public:
    bool inProgress() const { return m_running > 0; }

    // Marks a sign-in as running for its lifetime; finished(false) unless succeeded() was called.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        void succeeded() { m_succeeded = true; }

    private:
        QPointer<SignInActivity> m_activity;
        bool m_succeeded = false;
    };

signals:
    // signedIn: the sign-in completed and the user may enter the shell.
    void finished(bool signedIn);

private:
    int m_running = 0;
};
