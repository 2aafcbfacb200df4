// The seam under the video frame source: the first video stream of an AVI file (AVIFile), a
// video decompressor for it (the Video Compression Manager) and the multimedia clock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct BitmapInfoHeader;

// The fields of the stream's information record that the frame source uses.
struct VideoStreamInfo {
    uint32_t handler = 0;  // four-character code of the stream's compressor
    uint32_t scale = 0;
    uint32_t rate = 0;     // frames per second = rate / scale
    int32_t start = 0;
    int32_t length = 0;    // in frames
    uint32_t suggestedBufferSize = 0;
};

class VideoStream {
public:
    virtual ~VideoStream() = default;
    // The format block (bitmap header and colour table); false when it cannot be read.
    virtual bool ReadFormat(std::vector<uint8_t>* format) = 0;
    virtual bool GetInfo(VideoStreamInfo* info) = 0;
    // Frame frame into buffer (size bytes); false on a read error.
    virtual bool ReadFrame(int32_t frame, void* buffer, uint32_t size, uint32_t* bytes) = 0;
};

// An open decompressor; destruction ends the decompression and closes it.
class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;
    virtual bool Begin() = 0;
    // The source format with its colour table for paletted output.
    virtual void SetPalette(const BitmapInfoHeader* source) = 0;
    // One frame of input (described by input, biSizeImage its size) into the rows of output.
    virtual bool Decompress(const BitmapInfoHeader* input, const void* data,
                            const BitmapInfoHeader* output, void* bits) = 0;
};

class VideoPlatform {
public:
    virtual ~VideoPlatform() = default;
    // AVIFileInit and AVIFileExit, balanced by the frame source.
    virtual void Init() = 0;
    virtual void Exit() = 0;
    // The file's first video stream for reading; null when it has none.
    virtual std::unique_ptr<VideoStream> OpenVideoStream(const char* path) = 0;
    // A decompressor of handler from input to output; null when none accepts them.
    virtual std::unique_ptr<VideoDecoder> LocateDecoder(uint32_t handler,
                                                        const BitmapInfoHeader* input,
                                                        const BitmapInfoHeader* output) = 0;
    // Milliseconds of the multimedia clock, wrapping at 32 bits.
    virtual uint32_t Now() = 0;
};

// The platform of this program (Win32, or one that opens no stream off Windows).
VideoPlatform* GetDefaultVideoPlatform();
// The platform that the frame source uses: the default unless one was set (null: the default).
VideoPlatform* GetVideoPlatform();
void SetVideoPlatform(VideoPlatform* platform);
