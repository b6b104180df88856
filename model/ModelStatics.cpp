/*
 * Frees the process-wide component octrees and clears the current version map.
 */
#include "model/ModelStatics.h"

#include "database/ArchiveSchema.h"
#include "topology/Octree.h"

void ReleaseModelStatics()
{
    FreeComponentOctrees();
    SetCurrentVersionMap(nullptr);
}
