// Where the player finds the application appended to its own executable.
#pragma once

#include <cstdint>
#include <string>

// The container offset word behind the locator marker in the player's data, as the packer
// patched it: 0 no container, 0xFFFFFFFF look in the trailer, else the container's offset.
uint32_t GetContainerLocatorWord();
// Replaces the word in memory (tests of the ways a container is found).
void SetContainerLocatorWord(uint32_t word);

// Full path of the running program's file; empty when it cannot be had.
std::string GetModuleFilePath();
