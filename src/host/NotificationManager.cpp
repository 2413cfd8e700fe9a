// The notification request.

#include "host/NotificationManager.h"

#include "host/HostCall.h"

// std::nullopt means no argument, unlike the empty string LogIn sends.
void NotificationManager::SendNotif() { HostCall("SetNotification", std::nullopt); }

void NotificationManager::Check() {}
