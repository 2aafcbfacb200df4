/*
 * Allocates the depth buckets once and enlarges the entry pool in fixed steps, keeping its
 * entries.
 */
#include "engine3d/LDepthList.h"

void LDepthList::Begin()
{
    m_cursor = 0;
    if (m_counts.empty())
        Grow();
}

void LDepthList::Grow()
{
    if (m_counts.empty())
        m_counts.assign(kBucketCount, 0);
    m_capacity += size_t(kPoolStep);
    m_buckets.resize(m_capacity);
    m_polygons.resize(m_capacity);
}
