// Scratch files for the file and stream tests, in a folder of the system's temporary folder
// of the test process's own (ctest runs tests in parallel processes), removed at exit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

inline std::filesystem::path ScratchFolder()
{
    struct Folder {
        std::filesystem::path path = std::filesystem::temp_directory_path()
            / ("core_tests_scratch_" + std::to_string(getpid()));
        Folder()
        {
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline std::string ScratchPath(const std::string& name)
{
    return (ScratchFolder() / name).string();
}

inline std::string WriteScratchFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string path = ScratchPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

inline std::vector<uint8_t> ReadScratchFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Bytes 0, 1, 2, ... wrapping at 251 so that no chunk boundary repeats a pattern.
inline std::vector<uint8_t> CountingBytes(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i % 251);
    return bytes;
}
