/*
 * Posts a "Material Notification" for the material and code, with an empty name, through the
 * process-wide notification center.
 */
#include "database/MaterialNotification.h"

#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"

void PostMaterialNotification(CMaterial* material, int32_t code)
{
    CMaterialNotificationInfo info{material, code, CString()};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kMaterialNotification, &info);
}
