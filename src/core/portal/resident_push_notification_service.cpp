/*
 * Answers false without suspending, so an awaiting caller continues directly.
 */
#include "core/portal/resident_push_notification_service.h"

QCoro::Task<bool> ResidentPushNotificationService::registerCurrentResidentDevice()
{
    co_return false;
}
