/*
 * Serves the bytes of one of the program's resources as a data source. OpenResource finds the
 * resource and begins reading over it. EndRead, which the destructor also runs while a resource is
 * open, forgets it.
 */
#include "image/PLResourceSource.h"

#include "image/PLTextException.h"
#include "support/ResourceLoader.h"

#include <string>

PLResourceSource::~PLResourceSource()
{
    if (m_pResource)
        EndRead();
}

int PLResourceSource::OpenResource(HMODULE module, int id, uint32_t type)
{
    const void* data = nullptr;
    size_t size = 0;
    // A non-null module, a negative id or a failed lookup each give FileNotFound and leave nothing
    // open; type 0 is looked up as kDataType.
    if (module || id < 0 ||
        !orbisk::utils::FindResourceData(type ? type : kDataType, uint32_t(id), data, size))
        return PLErr::FileNotFound;
    m_pResource = data;
    BeginRead(("Resource: " + std::to_string(id)).c_str(), static_cast<const uint8_t*>(data), size);
    return 0;
}

void PLResourceSource::EndRead()
{
    PLDataSource::EndRead();
    m_pResource = nullptr;
}
