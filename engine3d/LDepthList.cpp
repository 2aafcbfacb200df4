#include "engine3d/LDepthList.h"

void LDepthList::Begin()
{
    m_cursor = 0;
    if (!m_buckets.empty())
        return;
    m_buckets.assign(kBucketCount, Bucket{0, 0, 0});
    m_pool.resize(kPoolStep);
    usedBuckets = 0;
}
