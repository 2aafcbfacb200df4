// Test aid: small AVI files of one RLE8 video stream, whose frame k is filled with palette
// index 1 + k % 3 (entry 1 red, 2 green, 3 blue), or striped: runs of 4 pixels of that index
// and the next in turn, as busy as a picture's runs.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> MakeRle8Avi(int32_t width, int32_t height, uint32_t frames,
                                 uint32_t framesPerSecond, bool striped = false);
// The colour (0x00BBGGRR) that frame k shows.
uint32_t Rle8AviFrameColor(uint32_t frame);
