#pragma once
// The host's notification request.

#include "engine/Object.h"

/// Asks the host to set its notification.
class NotificationManager : public eng::Behaviour {
public:
    /// The host call "SetNotification" (no argument).
    static void SendNotif();
    /// Has no effect.
    void Check();
};
