// Test aid: small AVI files of one RLE8 video stream. In MakeRle8Avi's, frame k is filled with
// palette index 1 + k % 3 (entry 1 red, 2 green, 3 blue), or striped: runs of 4 pixels of that
// index and the next in turn, as busy as a picture's runs. MakeRle8PictureAvi's frames are a
// picture whose every row differs: bands of runs under a box of varied indices that moves,
// with a key frame every 10 frames and delta frames between (skips over unchanged pixels,
// runs and absolute runs), in indices 1 to 255 of a palette of 256 distinct colours.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> MakeRle8Avi(int32_t width, int32_t height, uint32_t frames,
                                 uint32_t framesPerSecond, bool striped = false);
// The colour (0x00BBGGRR) that frame k shows.
uint32_t Rle8AviFrameColor(uint32_t frame);

std::vector<uint8_t> MakeRle8PictureAvi(int32_t width, int32_t height, uint32_t frames,
                                        uint32_t framesPerSecond);
// Entry index (0x00BBGGRR) of the picture's palette.
uint32_t Rle8PictureColor(uint8_t index);

// An AVI file of one RLE8 stream of these pictures (width x height palette indices each, top
// row first) in the palette's 256 colours (0x00BBGGRR), encoded as MakeRle8PictureAvi's are.
std::vector<uint8_t> WriteRle8Avi(int32_t width, int32_t height, uint32_t framesPerSecond,
                                  const uint32_t* palette, const std::vector<std::vector<uint8_t>>& pictures);
