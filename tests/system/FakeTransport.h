// Test aid: a fetcher transport that answers each URL from a script: status, lengths, blocks,
// a failure at any block and a stall that the test releases.
#pragma once

#include "system/FetchTransport.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct FakeResource {
    int status = 200;              // -1: the status query fails
    uint32_t announced = 0;        // Content-Length
    uint32_t size = 0;             // what the size query answers
    std::vector<std::string> blocks;
    int failAvailableAt = -1;      // the availability query fails before this block
    int failReadAt = -1;           // the read of this block fails
    int stallAt = -1;              // the read of this block waits until released or closed
};

class FakeTransport final : public IFetchTransport {
public:
    // Shared with the connections: outlives the transport, which the fetcher owns.
    struct Script {
        std::map<std::string, FakeResource> resources;
        std::mutex lock;
        std::condition_variable changed;
        bool released = false;
        int opens = 0;
        int stalled = 0;  // reads waiting now
        void Release()
        {
            std::lock_guard<std::mutex> hold(lock);
            released = true;
            changed.notify_all();
        }
    };

    explicit FakeTransport(Script& script) : m_script(script) {}
    std::unique_ptr<IFetchConnection> Open(const char* url) override;
    void Interrupt() override {}

private:
    Script& m_script;
};

class FakeConnection final : public IFetchConnection {
public:
    FakeConnection(FakeTransport::Script& script, const FakeResource& resource)
        : m_script(script), m_resource(resource) {}
    bool QueryStatus(uint32_t& status) override
    {
        if (m_resource.status < 0)
            return false;
        status = uint32_t(m_resource.status);
        return true;
    }
    uint32_t AnnouncedLength() override { return m_resource.announced; }
    uint32_t QuerySize(bool) override { return m_resource.size; }
    bool QueryAvailable(uint32_t& bytes) override
    {
        if (m_closed || int(m_next) == m_resource.failAvailableAt)
            return false;
        bytes = m_next < m_resource.blocks.size()
                    ? uint32_t(m_resource.blocks[m_next].size() - m_offset)
                    : 0;
        return true;
    }
    bool Read(void* buffer, uint32_t size, uint32_t& read) override
    {
        if (int(m_next) == m_resource.stallAt) {
            std::unique_lock<std::mutex> hold(m_script.lock);
            ++m_script.stalled;
            m_script.changed.notify_all();
            m_script.changed.wait(hold, [this] { return m_script.released || m_closed; });
            --m_script.stalled;
        }
        if (m_closed || int(m_next) == m_resource.failReadAt || m_next >= m_resource.blocks.size())
            return false;
        const std::string& block = m_resource.blocks[m_next];
        read = uint32_t(std::min<size_t>(size, block.size() - m_offset));
        std::copy(block.begin() + long(m_offset), block.begin() + long(m_offset + read),
                  static_cast<char*>(buffer));
        m_offset += read;
        if (m_offset == block.size()) {
            ++m_next;
            m_offset = 0;
        }
        return true;
    }
    void Interrupt() override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        m_closed = true;
        m_script.changed.notify_all();
    }

private:
    FakeTransport::Script& m_script;
    FakeResource m_resource;
    size_t m_next = 0;
    size_t m_offset = 0;
    std::atomic<bool> m_closed{false};
};

inline std::unique_ptr<IFetchConnection> FakeTransport::Open(const char* url)
{
    std::lock_guard<std::mutex> hold(m_script.lock);
    ++m_script.opens;
    auto found = m_script.resources.find(url);
    if (found == m_script.resources.end())
        return nullptr;
    return std::make_unique<FakeConnection>(m_script, found->second);
}
