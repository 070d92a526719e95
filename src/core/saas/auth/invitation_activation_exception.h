#pragma once

#include <QString>

#include <exception>

// The password sign-in worked, but accepting the company invitation on the server failed.
// The user is signed in at the backend.
class InvitationActivationException : public std::exception {
public:
    static QString text();
    const char* what() const noexcept override;
};
