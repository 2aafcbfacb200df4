// File helpers built on the platform's file functions.
#include "core/FileHandle.h"

#include "core/Memory.h"
#include "core/StreamStatus.h"

// Reads length-prefixed strings and measures open files through the platform layer's read, tell
// and seek calls.
uint32_t ReadCountedString(FileHandle file, char** out)
{
    uint8_t lengthBytes[2];
    uint32_t status = ReadExact(file, lengthBytes, 2);
    if (status != StreamOk)
        return status;
    uint32_t length = lengthBytes[0] | (uint32_t(lengthBytes[1]) << 8);
    char* text = nullptr;
    // The extra zeroed byte is the terminator, so length 0 still yields a valid empty string.
    if (!AllocZeroed(length + 1, &text))
        return StreamOutOfMemory;
    status = ReadExact(file, text, length);
    if (status != StreamOk) {
        FreeMem(&text);
        return status;
    }
    *out = text;
    return StreamOk;
}

uint32_t GetOpenFileSize(FileHandle file)
{
    uint32_t position = TellFile(file);
    uint32_t size = SeekFileFromEnd(file, 0);
    // Restores the caller's position, which measuring moved to the end.
    SeekFileFromStart(file, position);
    return size;
}
