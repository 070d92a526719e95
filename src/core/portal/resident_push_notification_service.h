#pragma once

#include <qcoro/qcorotask.h>

// Registering the resident's device for push messages: not offered on the desktop, where the
// portal's live channel brings new notices while it is open.
class ResidentPushNotificationService {
public:
    // Registers nothing and sends nothing; answers false at once.
    static QCoro::Task<bool> registerCurrentResidentDevice();
};
