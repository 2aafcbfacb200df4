// Pairs of an id and an object, unique by id, in the order they were added; the objects are
// not owned. A session's members (by connection id) and a connection's sessions (by session id).
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

template <class T>
class LorNetIdList {
public:
    // The new count, or -1 with no change when the id is already present.
    int Add(T* object, uint32_t id)
    {
        if (Find(id))
            return -1;
        m_pairs.emplace_back(id, object);
        return int(m_pairs.size());
    }
    void Remove(uint32_t id)
    {
        m_pairs.erase(std::remove_if(m_pairs.begin(), m_pairs.end(),
                                     [id](const auto& pair) { return pair.first == id; }),
                      m_pairs.end());
    }
    T* Find(uint32_t id) const
    {
        for (const auto& pair : m_pairs) {
            if (pair.first == id)
                return pair.second;
        }
        return nullptr;
    }
    // Index of an id, -1 when absent.
    int IndexOf(uint32_t id) const
    {
        for (size_t i = 0; i < m_pairs.size(); ++i) {
            if (m_pairs[i].first == id)
                return int(i);
        }
        return -1;
    }
    T* At(int index) const
    {
        return index >= 0 && size_t(index) < m_pairs.size() ? m_pairs[size_t(index)].second
                                                            : nullptr;
    }
    uint32_t IdAt(int index) const
    {
        return index >= 0 && size_t(index) < m_pairs.size() ? m_pairs[size_t(index)].first : 0;
    }
    size_t GetCount() const { return m_pairs.size(); }
    bool IsEmpty() const { return m_pairs.empty(); }

private:
    std::vector<std::pair<uint32_t, T*>> m_pairs;
};
