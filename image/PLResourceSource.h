#pragma once

#include "image/PLDataSource.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

// A source over the bytes of one of the program's resources, named "Resource: <id>".
class PLResourceSource : public PLDataSource {
public:
    // The type of a resource opened without one: raw data (RT_RCDATA).
    static constexpr uint32_t kDataType = 10;

    using PLDataSource::PLDataSource;
    ~PLResourceSource() override;

    // The resource of that integer id and type (0: none given, kDataType). The program is
    // the only module: a null module finds the resource in the loaded resource library,
    // else among the compiled-in ones; any other module holds none. 0, or 4 (file not
    // found) when there is no such resource.
    int OpenResource(HMODULE module, int id, uint32_t type = 0);
    void EndRead() override;

private:
    const void* m_pResource = nullptr;
};
