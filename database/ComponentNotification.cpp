/*
 * Posts a component notification whose payload, a local, carries the kind, the definition and an
 * untyped value.
 */
#include "database/ComponentNotification.h"

#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"

void PostComponentNotification(int32_t kind, CEntity* definition, void* value)
{
    ComponentNotification payload{kind, definition, value};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kComponentNotification, &payload);
}
