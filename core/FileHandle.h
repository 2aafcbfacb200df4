// A thin procedural layer over the platform's file handles. A handle is pointer-sized; the
// value kNoFile (all bits set, the Win32 INVALID_HANDLE_VALUE) means that no file is open.
// Results are plain values or StreamStatus words; nothing here throws.
#pragma once

#include <cstdint>

using FileHandle = intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Mode bits of OpenExistingFile: the low bits choose the access, the 0x10/0x20/0x40 bits the
// sharing of read and read/write opens (none of them: others may read).
enum : uint32_t {
    kOpenRead = 0,
    kOpenWrite = 1,  // never shared
    kOpenReadWrite = 2,
    kShareNone = 0x10,
    kShareNoneToo = 0x20,
    kShareReadWrite = 0x40,
};

FileHandle OpenExistingFile(const char* path, uint32_t mode);
// Creates or truncates a file for reading and writing, not shared.
FileHandle CreateFileForWrite(const char* path);

// Exactly n bytes: StreamOk, StreamEndOfData when fewer came, StreamReadError on failure.
uint32_t ReadExact(FileHandle file, void* buffer, uint32_t n);
// Up to n bytes: the count read, -1 on failure.
int32_t ReadSome(FileHandle file, void* buffer, uint32_t n);
// StreamOk, StreamDiskFull when fewer were written or the disk is full, else StreamWriteError.
uint32_t WriteExact(FileHandle file, const void* buffer, uint32_t n);
// A 16-bit little-endian length and that many bytes, returned zero-terminated in a block
// the caller frees with FreeMem.
uint32_t ReadCountedString(FileHandle file, char** out);

// Positions and sizes are 32-bit; 0xFFFFFFFF when the system call fails.
uint32_t TellFile(FileHandle file);
uint32_t SeekFileFromStart(FileHandle file, uint32_t offset);
uint32_t SeekFileFromCurrent(FileHandle file, int32_t offset);
uint32_t SeekFileFromEnd(FileHandle file, int32_t offset);
uint32_t GetOpenFileSize(FileHandle file);
// Nonzero on success.
int CloseFile(FileHandle file);
