/*
 * Holds the single process-wide EntityHooks record behind GetEntityHooks.
 */
#include "settings/EntityHooks.h"

namespace {

EntityHooks g_hooks;

}  // namespace

EntityHooks& GetEntityHooks()
{
    return g_hooks;
}
