/*
 * Passes on the news that a library object is being destroyed.
 */
#include "net/LorNetObject.h"

LorNetObject::~LorNetObject()
{
    if (m_deathNotice)
        m_deathNotice(this);
}
