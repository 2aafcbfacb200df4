#include "engine3d/LDepthList.h"

void LDepthList::Begin()
{
    m_cursor = 0;
    if (!m_counts.empty())
        return;
    m_counts.assign(kBucketCount, 0);
    m_starts.assign(kBucketCount, 0);
    m_pool.resize(kPoolStep);
    usedBuckets = 0;
}
