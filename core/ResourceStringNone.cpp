// Builds other than Windows carry no string resources.
#if !defined(_WIN32)
#include "core/ResourceString.h"

bool LoadResourceString(uint32_t, RefString&)
{
    return false;
}
#endif
