// Reads sectioned text files ([NAME] headers, NAME = VALUE key lines): one pass over the stream
// records where every section and key line starts and the hash of its name; each lookup then
// seeks back and reads the value it is asked for, or hands back the caller's default.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Rect.h"

class FileInputStream;
class InputStream;
struct LMatrix;
struct LPointMove;
struct LTrackKey;

// Search modes of the lookups.
enum : int {
    kQspFirst = 0,     // from the first record forward
    kQspNext = 2,      // from the record after the current one
    kQspBackward = 4,  // sections only: from the last record backward
};

// The sum of i x c(i) over the name's bytes taken as signed, in 32 bits: the first character
// does not count and case matters.
uint32_t QspNameHash(const char* name);

class QspTextFile {
public:
    // Scanning buffers: header words, key names, values, one number or name in a value.
    static constexpr int kHeaderSize = 256;
    static constexpr int kKeySize = 255;
    static constexpr int kValueSize = 260;
    static constexpr int kItemSize = 64;

    // Opens and indexes a file; a file that cannot be opened leaves the open result as status
    // and an empty index.
    explicit QspTextFile(const char* path);
    // Indexes a caller's stream from its position to its end; the stream is not owned.
    explicit QspTextFile(InputStream& stream);
    ~QspTextFile();
    QspTextFile(const QspTextFile&) = delete;
    QspTextFile& operator=(const QspTextFile&) = delete;

    uint32_t GetStatus() const { return m_status; }
    int32_t GetSectionCount() const { return int32_t(m_sections.size()); }
    // Key lines of the current section (0 with none current): a bound for counts read from it.
    int32_t GetKeyCount() const { return m_section < 0 ? 0 : int32_t(m_sections[size_t(m_section)].keys.size()); }

    // 1 and the section current, the stream at its first key line; else 0 and none current.
    int FindSection(const char* name, int mode);
    // Within the current section: 1 and the key current, the stream after its name.
    int FindKey(const char* name, int mode);

    void GetString(const char* name, char* dest, int32_t size, const char* fallback, int mode);
    void GetWord(const char* name, char* dest, int32_t size, const char* fallback, int mode);
    int32_t GetInt(const char* name, int32_t fallback, int mode);
    uint32_t GetUInt(const char* name, uint32_t fallback, int mode);
    float GetFloat(const char* name, float fallback, int mode);
    uint32_t GetRGB(const char* name, uint32_t fallback, int mode);
    void GetPos3D(const char* name, float* x, float* y, float* z, float dx, float dy, float dz, int mode);
    void GetRot3D(const char* name, float* x, float* y, float* z, float dx, float dy, float dz, int mode);
    // RECT(top,bottom,left,right).
    void GetRect(const char* name, Rect* rect, const Rect& fallback, int mode);
    // Five floats, or seven when seven is set; else the sixth and seventh repeat the fourth and
    // fifth.
    void GetP3DDef(const char* name, float out[7], const float fallback[7], int seven, int mode);
    // The vertex indices and the material name; the field count minus one (3 or 4 in a sound
    // file), 0 when the key is absent.
    int GetPolDef(const char* name, int32_t* a, int32_t* b, int32_t* c, int32_t* d, char* material, int32_t size,
                  const int32_t fallbackIndices[4], const char* fallbackMaterial, int mode);
    // The sequence name (at most 15 characters and a 0 in a 16-byte field) and seven integers.
    void GetAnimDef(const char* name, char sequence[16], int32_t out[7], const char* fallbackName,
                    const int32_t fallback[7], int mode);
    void GetTrackDef(const char* name, int32_t* flags, int32_t* count, int32_t fallbackFlags, int32_t fallbackCount,
                     int mode);
    // Time, tension, continuity, bias, ease to, ease from, and the point-move count when
    // withInteger is set (else the default's).
    void GetKeyDef(const char* name, LTrackKey* key, const LTrackKey& fallback, int mode, int withInteger);
    // (x, y, z, 0).
    void GetVec3D(const char* name, float out[4], const float fallback[4], int mode);
    void GetQuat(const char* name, float out[4], const float fallback[4], int mode);
    // Twelve values column by column into the first three rows; the bottom row zero.
    void GetMatrix(const char* name, LMatrix* matrix, const LMatrix& fallback, int mode);
    void GetPMove(const char* name, LPointMove* record, const LPointMove& fallback, int mode);
    // The next word at the stream's position.
    float ReadFloatWord();

    // Value scanners: each answers where the next scan starts, 0 (and a zero result) when the
    // text ends first.
    static int32_t NextFloat(float* out, const char* text, int32_t start);
    static int32_t NextInt(int32_t* out, const char* text, int32_t start);
    static int32_t NextItem(char* out, const char* text, int32_t start);
    static int32_t NextName(char* out, const char* text, int32_t start);
    static int32_t CountFields(const char* text);

private:
    struct Key {
        uint32_t position;
        uint32_t hash;
    };
    struct Section {
        uint32_t position;
        uint32_t hash;
        std::vector<Key> keys;
    };

    bool Byte(uint8_t* c);
    // A blank- or LF-ended word of at most maximum - 1 characters; its length.
    int32_t ReadWord(char* buffer, int32_t maximum);
    void IndexSections();
    void IndexKeys(Section& section);
    // The value word of a key found with the mode, in value; false when the key is absent.
    bool WordValue(const char* name, int mode, char* value);
    // The rest of the key's line; quotes dropped when asked.
    bool LineValue(const char* name, int mode, char* value, bool dropQuotes);
    // Word values of the fixed forms: count numbers from the start index.
    bool ScanFloats(const char* name, int mode, int32_t start, float* out, int32_t count);
    bool ScanInts(const char* name, int mode, int32_t start, int32_t* out, int32_t count);

    std::unique_ptr<FileInputStream> m_owned;
    InputStream* m_stream = nullptr;
    uint32_t m_status = 0;
    std::vector<Section> m_sections;
    int32_t m_section = -1;
    int32_t m_key = -1;
};
