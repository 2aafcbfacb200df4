// Fuzz target: the fetcher's worker over a transport that answers from the input: the status,
// the announced length and size, then blocks of data with failures where the input says.
// A fetch reported done must have written exactly the bytes delivered, and all the bytes
// announced when a length was announced.
#include "system/FetchTransport.h"
#include "system/UrlFetcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads the input front to back; past its end every byte is 0.
struct InputReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word() { return uint32_t(Byte()) << 24 | uint32_t(Byte()) << 16 | uint32_t(Byte()) << 8 | Byte(); }
};

struct Scripted {
    bool statusFails = false;
    uint32_t status = 200;
    uint32_t announced = 0;
    uint32_t size = 0;
    // Each block: the bytes, or a failing availability query (-1) or read (-2).
    std::vector<std::pair<int, std::string>> blocks;
    std::string delivered;
};

class InputConnection final : public IFetchConnection {
public:
    explicit InputConnection(Scripted& script) : m_script(script) {}
    bool QueryStatus(uint32_t& status) override
    {
        status = m_script.status;
        return !m_script.statusFails;
    }
    uint32_t AnnouncedLength() override { return m_script.announced; }
    uint32_t QuerySize(bool) override { return m_script.size; }
    bool QueryAvailable(uint32_t& bytes) override
    {
        if (m_next < m_script.blocks.size() && m_script.blocks[m_next].first == -1)
            return false;
        bytes = m_next < m_script.blocks.size() ? uint32_t(m_script.blocks[m_next].second.size() - m_offset) : 0;
        return true;
    }
    bool Read(void* buffer, uint32_t size, uint32_t& read) override
    {
        read = 0;
        if (m_next >= m_script.blocks.size())
            return true;
        auto& [kind, bytes] = m_script.blocks[m_next];
        if (kind == -2)
            return false;
        read = std::min<uint32_t>(size, uint32_t(bytes.size() - m_offset));
        std::memcpy(buffer, bytes.data() + m_offset, read);
        m_script.delivered.append(bytes, m_offset, read);
        m_offset += read;
        if (m_offset == bytes.size()) {
            ++m_next;
            m_offset = 0;
        }
        return true;
    }
    void Interrupt() override {}

private:
    Scripted& m_script;
    size_t m_next = 0;
    size_t m_offset = 0;
};

class InputTransport final : public IFetchTransport {
public:
    explicit InputTransport(Scripted& script) : m_script(script) {}
    std::unique_ptr<IFetchConnection> Open(const char*) override
    {
        return std::make_unique<InputConnection>(m_script);
    }
    void Interrupt() override {}

private:
    Scripted& m_script;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string destination = "/tmp/fuzz_fetch_" + std::to_string(getpid()) + ".out";
    InputReader in{data, size};
    Scripted script;
    uint8_t flags = in.Byte();
    script.statusFails = flags & 1;
    script.status = flags & 2 ? 404 : 200;
    // Lengths of at most 64 KB keep each run short.
    script.announced = flags & 4 ? in.Word() % 65536 : 0;
    script.size = flags & 8 ? in.Word() : 0;
    while (in.at < in.size && script.blocks.size() < 64) {
        uint8_t kind = in.Byte();
        if (kind == 0xFF) {
            script.blocks.push_back({-1, ""});
        } else if (kind == 0xFE) {
            script.blocks.push_back({-2, ""});
        } else {
            size_t length = std::min<size_t>(size_t(kind) * 64 + in.Byte(), in.size - in.at);
            script.blocks.push_back({0, std::string(reinterpret_cast<const char*>(data + in.at), length)});
            in.at += length;
        }
    }
    std::remove(destination.c_str());
    int result;
    {
        LUrlFetcherSync fetcher(std::make_unique<InputTransport>(script));
        result = fetcher.FetchAndWait("http://fuzz/file.bin", destination.c_str(), nullptr, 10, nullptr);
    }
    if (result == 0) {
        std::string written;
        if (FILE* f = std::fopen(destination.c_str(), "rb")) {
            char buffer[8192];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                written.append(buffer, n);
            std::fclose(f);
        }
        if (written != script.delivered)
            std::abort();
        if (script.announced && written.size() != script.announced)
            std::abort();
    }
    std::remove(destination.c_str());
    return 0;
}
