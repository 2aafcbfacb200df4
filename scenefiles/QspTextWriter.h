// Writes sectioned text files: "[NAME]" headers, each after an empty line, and NAME = VALUE key
// lines in the value forms the reader takes, every line ended by CR LF. Writes ignore errors.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Rect.h"

class FileOutputStream;
class OutputStream;
struct LMatrix;
struct LPointMove;
struct LTrackKey;

class QspTextWriter {
public:
    static constexpr uint32_t kCannotCreate = 0x40000005;

    // Creates or truncates the file, written through a 4096-byte buffer.
    explicit QspTextWriter(const char* path);
    // Writes into a stream the caller keeps.
    explicit QspTextWriter(OutputStream& stream);
    ~QspTextWriter();
    QspTextWriter(const QspTextWriter&) = delete;
    QspTextWriter& operator=(const QspTextWriter&) = delete;

    uint32_t GetStatus() const { return m_status; }

    void WriteSection(const char* name);
    void WriteFloat(const char* key, float value);
    void WriteInt(const char* key, int32_t value);
    void WriteULong(const char* key, uint32_t value);
    void WriteValue(const char* key, const char* value);
    // Between single quotes.
    void WriteString(const char* key, const char* value);
    // Colour 0x00BBGGRR.
    void WriteRGB(const char* key, uint32_t colour);
    void WritePos3D(const char* key, float x, float y, float z);
    void WriteRot3D(const char* key, float x, float y, float z);
    void WriteVec3D(const char* key, float x, float y, float z);
    void WriteRect(const char* key, const Rect& rect);
    void WriteP3DDef(const char* key, const float values[7]);
    void WritePolDef3(const char* key, int32_t a, int32_t b, int32_t c, const char* material);
    void WritePolDef4(const char* key, int32_t a, int32_t b, int32_t c, int32_t d, const char* material);
    void WriteAnimDef(const char* key, const char* sequence, const int32_t values[7]);
    void WriteTrackDef(const char* key, int32_t flags, int32_t count);
    // The six spline values and the point-move count.
    void WriteKeyDef(const char* key, const LTrackKey& value);
    void WriteKeyVec3D(const char* key, const float value[4]);
    void WriteQuat(const char* key, const float value[4]);
    // Column by column, as the reader fills it.
    void WriteMatrix(const char* key, const LMatrix& matrix);
    void WritePMove(const char* key, const LPointMove& record);
    void WriteText(const char* text);
    void WriteLineEnd();
    void WriteSpace();

private:
    // One formatted line and its line end.
    void Line(const char* format, ...);

    std::unique_ptr<FileOutputStream> m_file;
    OutputStream* m_stream = nullptr;
    uint32_t m_status = 0;
};
