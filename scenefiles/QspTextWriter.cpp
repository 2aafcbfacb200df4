/*
 * Formats values as text lines for an output stream, either a file it owns or one the caller
 * keeps. The key writers all end in Line, which formats the text, adds the line end and passes
 * both to WriteText, the one place that writes to the stream. If the file cannot be created the
 * stream pointer stays null and writing does nothing, so only the status tells the caller. The
 * numeric forms are built without blanks, because the reader ends a word value at the first one.
 */
#include "scenefiles/QspTextWriter.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/FileOutputStream.h"
#include "engine3d/LMatrix.h"
#include "engine3d/LTrackKey.h"

QspTextWriter::QspTextWriter(const char* path) : m_file(std::make_unique<FileOutputStream>())
{
    if (m_file->Create(path, 4096) != StreamOk) {
        m_file.reset();
        m_status = kCannotCreate;
        return;
    }
    m_stream = m_file.get();
}

QspTextWriter::QspTextWriter(OutputStream& stream) : m_stream(&stream) {}

QspTextWriter::~QspTextWriter()
{
    // Only a file created here is closed; a caller's stream is left alone.
    if (m_file)
        m_file->Close();
}

void QspTextWriter::WriteText(const char* text)
{
    if (m_stream)
        m_stream->Write(text, uint32_t(std::strlen(text)));
}

void QspTextWriter::WriteLineEnd() { WriteText("\r\n"); }

void QspTextWriter::WriteSpace() { WriteText(" "); }

void QspTextWriter::Line(const char* format, ...)
{
    // Longer text is cut at 1023 characters. The line end is written separately, so a cut line
    // still gets the CR LF by which the reader recognises the end of a key line.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    WriteText(line);
    WriteLineEnd();
}

void QspTextWriter::WriteSection(const char* name)
{
    WriteLineEnd();
    Line("[%s]", name);
}

void QspTextWriter::WriteFloat(const char* key, float value) { Line("%s = %5.5f", key, double(value)); }
void QspTextWriter::WriteInt(const char* key, int32_t value) { Line("%s = %d", key, value); }
// The cast matches %lu, since uint32_t need not be unsigned long.
void QspTextWriter::WriteULong(const char* key, uint32_t value) { Line("%s = %lu", key, (unsigned long)value); }
void QspTextWriter::WriteValue(const char* key, const char* value) { Line("%s = %s", key, value); }
void QspTextWriter::WriteString(const char* key, const char* value) { Line("%s = '%s'", key, value); }

// The low byte is red: 0x1E140A is written as RGB(10,20,30), and GetRGB packs it back the same
// way. The top byte is not written.
void QspTextWriter::WriteRGB(const char* key, uint32_t colour)
{
    char value[64];
    std::snprintf(value, sizeof value, "RGB(%d,%d,%d)", int(colour & 255), int((colour & 0xFFFF) >> 8),
                  int((colour >> 16) & 255));
    WriteValue(key, value);
}

namespace {

// Taking the array by reference keeps sizeof at 256; a pointer parameter would give the pointer's
// size.
void Triple(char (&out)[256], const char* form, float x, float y, float z)
{
    std::snprintf(out, sizeof out, "%s(%5.5f,%5.5f,%5.5f)", form, double(x), double(y), double(z));
}

}  // namespace

void QspTextWriter::WritePos3D(const char* key, float x, float y, float z)
{
    char value[256];
    Triple(value, "POS3D", x, y, z);
    WriteValue(key, value);
}

void QspTextWriter::WriteRot3D(const char* key, float x, float y, float z)
{
    char value[256];
    Triple(value, "ROT3D", x, y, z);
    WriteValue(key, value);
}

void QspTextWriter::WriteVec3D(const char* key, float x, float y, float z)
{
    char value[256];
    Triple(value, "VEC3D", x, y, z);
    WriteValue(key, value);
}

void QspTextWriter::WriteRect(const char* key, const Rect& rect)
{
    char value[256];
    std::snprintf(value, sizeof value, "RECT(%d,%d,%d,%d)", rect.top, rect.bottom, rect.left, rect.right);
    WriteValue(key, value);
}

// All seven values are written, but a reader that does not set its seven flag gets the fourth and
// fifth again in place of the last two.
void QspTextWriter::WriteP3DDef(const char* key, const float v[7])
{
    Line("%s = P3DDEF(%5.5f,%5.5f,%5.5f,%5.5f,%5.5f,%5.5f,%5.5f)", key, double(v[0]), double(v[1]), double(v[2]),
         double(v[3]), double(v[4]), double(v[5]), double(v[6]));
}

// The reader counts commas and ends the name at ')', so the material name must contain neither.
void QspTextWriter::WritePolDef3(const char* key, int32_t a, int32_t b, int32_t c, const char* material)
{
    Line("%s = POLDEF(%d,%d,%d,%s)", key, a, b, c, material);
}

void QspTextWriter::WritePolDef4(const char* key, int32_t a, int32_t b, int32_t c, int32_t d, const char* material)
{
    Line("%s = POLDEF(%d,%d,%d,%d,%s)", key, a, b, c, d, material);
}

// The reader ends the sequence name at a comma or bracket and keeps 15 characters of it.
void QspTextWriter::WriteAnimDef(const char* key, const char* sequence, const int32_t v[7])
{
    Line("%s = ANIMDEF(%s,%d,%d,%d,%d,%d,%d,%d)", key, sequence, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
}

void QspTextWriter::WriteTrackDef(const char* key, int32_t flags, int32_t count)
{
    Line("%s = TRACKDEF(%d,%d)", key, flags, count);
}

void QspTextWriter::WriteKeyDef(const char* key, const LTrackKey& k)
{
    Line("%s = KEYDEF(%5.5f,%5.5f,%5.5f,%5.5f,%5.5f,%5.5f,%d)", key, double(k.time), double(k.tension),
         double(k.continuity), double(k.bias), double(k.easeTo), double(k.easeFrom), k.pointMoveCount);
}

// The fourth element is not written; the reader sets it to 0.
void QspTextWriter::WriteKeyVec3D(const char* key, const float v[4])
{
    Line("%s = VEC3D(%5.5f,%5.5f,%5.5f)", key, double(v[0]), double(v[1]), double(v[2]));
}

void QspTextWriter::WriteQuat(const char* key, const float v[4])
{
    Line("%s = QUAT(%5.5f,%5.5f,%5.5f,%5.5f)", key, double(v[0]), double(v[1]), double(v[2]), double(v[3]));
}

void QspTextWriter::WriteMatrix(const char* key, const LMatrix& matrix)
{
    double v[12];
    // Same index formula as in GetMatrix: k = 1 takes element 4, k = 3 element 1. Elements 12 to
    // 15 are not written.
    for (int k = 0; k < 12; ++k)
        v[k] = double(matrix.m[(k % 3) * 4 + k / 3]);
    Line("%s = MATTR(%5.5f,%5.5f,%5.5f,%5.5f,%5.5f,%5.5f,%5.5f,%5.5f,%5.5f,%5.5f,%5.5f,%5.5f)", key, v[0], v[1], v[2],
         v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
}

void QspTextWriter::WritePMove(const char* key, const LPointMove& r)
{
    Line("%s = PMOVE(%d,%5.5f,%5.5f,%5.5f,%5.5f,%5.5f)", key, r.vertex, double(r.x), double(r.y), double(r.z),
         double(r.u), double(r.v));
}
