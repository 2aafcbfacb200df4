// Writes an application container, its sections and banks, in the format the player reads.
#pragma once

#include "tools/pack/AppModel.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Pack {

using Bytes = std::vector<uint8_t>;

// A model that cannot be stored (a name longer than its 16-bit length, a picture whose
// pixels do not match its size...).
struct PackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Little-endian field codec of the ContainerFormat::Transfer layouts, appending to a buffer.
class FieldWriter {
public:
    explicit FieldWriter(Bytes& out) : out_(out) { }
    void U16(uint16_t v);
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v);
    void Raw(const void* data, size_t n);
    // u16 length and the bytes.
    void Text(const std::string& s);
    void BankName(const std::string& s);
    // u32 size and the bytes.
    void Text32(const std::string& s);

private:
    Bytes& out_;
};

// Packed block: u32 size, u32 compressed size (0: stored), data. level < 0 stores.
void AppendPackedBlock(Bytes& out, const uint8_t* data, size_t size, int level);
// Chunk: u32 id, u32 size, body.
void AppendChunk(Bytes& out, uint32_t id, const Bytes& body);
// zlib stream of the data at the level.
Bytes Deflate(const uint8_t* data, size_t size, int level);

// The bank record, element offsets counted from its start.
Bytes WriteBank(const BankModel& bank, bool hasVersion, int level);
// A section's sub-chunks up to and including the end chunk. Banks kept in a file of their own
// are written there and the path recorded.
Bytes WriteSectionChunks(const SectionModel& section, uint32_t version, int level);
// The whole container: version, header, sections, end.
Bytes WriteContainer(const AppModel& app);

// How a packed executable locates its container.
enum class Locator { OffsetWord, Trailer };
// The player's executable with the container appended and its locator word patched. Fails
// when the executable does not carry the locator marker exactly once.
Bytes PackExecutable(const Bytes& player, const Bytes& container, Locator locator);
// Reads the player's executable from the file player and writes it, packed with the container,
// to the file output.
void WritePackedExecutable(const std::string& player, const Bytes& container, Locator locator,
                           const std::string& output);

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& data);

}  // namespace Pack
