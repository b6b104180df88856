#include "database/OptionsProvider.h"

#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"

void PostOptionChanged(COptionsProvider& provider, const CString& name)
{
    COptionChangeInfo info{&provider, name};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kOptionProviderChangedNotification, &info);
}
