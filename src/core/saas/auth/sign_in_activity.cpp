#include "core/saas/auth/sign_in_activity.h"

SignInActivity& SignInActivity::instance()
{
    static SignInActivity* activity = new SignInActivity();
    return *activity;
}

SignInActivity::Scope::Scope()
{
    ++instance().m_running;
}

SignInActivity::Scope::~Scope()
{
    auto& activity = instance();
    --activity.m_running;
    emit activity.finished(m_succeeded);
}
