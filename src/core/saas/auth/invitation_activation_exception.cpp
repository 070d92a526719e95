/*
 * Gives the exception one constant message, returned as a QString by text() and, without
 * allocating, as a C string by what().
 */
#include "core/saas/auth/invitation_activation_exception.h"

namespace {

constexpr const char* Message = "Your sign-in succeeded, but the company invitation could not be activated. "
                                "Please try again, then contact your company manager if it continues.";

} // namespace

QString InvitationActivationException::text()
{
    return QString::fromUtf8(Message);
}

const char* InvitationActivationException::what() const noexcept
{
    return Message;
}
