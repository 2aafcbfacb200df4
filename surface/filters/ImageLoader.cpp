// Format identification, decoding, frame stepping and writing through the image filters.
#include "surface/filters/ImageLoader.h"

#include "core/FileInputStream.h"
#include "core/FileOutputStream.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"

#include <cstdio>
#include <new>

// Ties one stream to one filter and runs every read through them. OpenFile or AttachStream
// supplies the stream, IdentifyFormat picks the filter and reads the header, and PrepareOutput
// fixes the output format before ReadImage or SeekFrame decode. outputSet_ records that this last
// step was done; identification and Close clear it. Close lets go of the stream but keeps the
// filter, which the next identification tries first and WriteFile can use.
CImageLoader::CImageLoader(const CImageFltManager* manager) : manager_(manager) {}

CImageLoader::~CImageLoader() { ReleaseStream(); }

void CImageLoader::ReleaseStream()
{
    // Only a stream made by OpenFile is deleted; one passed to AttachStream remains the caller's.
    if (ownsStream_) delete stream_;
    stream_ = nullptr;
    ownsStream_ = false;
}

int32_t CImageLoader::OpenFile(const char* path)
{
    // With a stream already present the path is ignored and that stream is identified again from
    // its current position.
    if (!stream_) {
        if (!path) return ImgNoSource;
        auto* file = new (std::nothrow) FileInputStream;
        if (!file) return ImgOutOfMemory;
        if (file->Open(path) != 0) {
            delete file;
            return ImgCannotOpen;
        }
        stream_ = file;
        ownsStream_ = true;
    }
    return IdentifyFormat();
}

int32_t CImageLoader::AttachStream(InputStream* stream)
{
    if (stream_) return ImgStreamAttached;
    if (!stream) return ImgNoSource;
    stream_ = stream;
    ownsStream_ = false;
    return IdentifyFormat();
}

int32_t CImageLoader::IdentifyFormat()
{
    outputSet_ = false;
    // A filter left from an earlier image or chosen by tag gets the first try. It is dropped if it
    // refuses the data, and the manager then probes all its filters.
    if (filter_) {
        const int64_t start = stream_->Tell();
        uint32_t first4 = 0;
        bool accepted = false;
        if (stream_->ReadU32LE(&first4) == 0) {
            stream_->Seek(int32_t(start), 0);
            accepted = filter_->Probe(stream_, first4);
        }
        stream_->Seek(int32_t(start), 0);
        if (!accepted) filter_.reset();
    }
    if (!filter_) filter_.reset(manager_ ? manager_->FindFilterByProbe(stream_) : nullptr);
    int32_t result = ImgOk;
    if (!filter_) {
        result = ImgUnknownFormat;
    } else if ((result = filter_->ReadHeader(stream_)) != ImgOk) {
        filter_.reset();
    } else if (filter_->GetDepth() < 8) {
        // ConvertRow has no source case for 1-bit or 4-bit pixels, so such images are turned away
        // here.
        filter_.reset();
        result = ImgDepthTooLow;
    }
    // Any failure ends the session: an owned stream is deleted, an attached one is merely
    // forgotten, and another open may follow.
    if (result != ImgOk) ReleaseStream();
    return result;
}

// Returns 1 on success and 0 on failure, unlike the ImageResult codes used elsewhere. On failure
// the current filter is kept.
int32_t CImageLoader::SelectFilterByTag(uint32_t tag)
{
    if (!manager_) return 0;
    for (int32_t i = 0; i < manager_->GetFilterCount(); ++i) {
        const CImageFlt* f = manager_->GetFilter(i);
        if (f->GetTag() != tag) continue;
        CImageFlt* instance = f->CreateInstance();
        if (!instance) return 0;
        filter_.reset(instance);
        return 1;
    }
    return 0;
}

int32_t CImageLoader::PrepareOutput(int32_t width, int32_t height, int32_t depth,
                                    const LogPalette* palette)
{
    if (!filter_ || !stream_) return ImgNotReady;
    if (width != filter_->GetWidth() || height != filter_->GetHeight()) return ImgSizeMismatch;
    if (depth == 0) depth = filter_->GetDepth();
    // Handing over the filter's own palette pointer lets SetOutputFormat recognise an 8-bit image
    // that needs no conversion. If the filter has no palette either, the result is ImgBadArgument.
    if (depth == 8 && !palette) palette = filter_->GetPalette();
    const int32_t result = filter_->SetOutputFormat(depth, palette);
    if (result == ImgOk) outputSet_ = true;
    return result;
}

int32_t CImageLoader::ReadImage(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch,
                                int32_t depth, const LogPalette* palette, void* extra)
{
    if (!filter_ || !stream_) return ImgNotReady;
    // Once an output format is set, the width, height, depth and palette arguments are no longer
    // looked at.
    if (!outputSet_) {
        const int32_t result = PrepareOutput(width, height, depth, palette);
        if (result != ImgOk) return result;
    }
    return filter_->ReadFrame(stream_, buffer, pitch, extra);
}

void CImageLoader::Close()
{
    outputSet_ = false;
    // EndRead needs the stream, so it has to come before the release.
    if (filter_ && stream_) filter_->EndRead(stream_);
    ReleaseStream();
}

int32_t CImageLoader::WriteFile(const char* path, const uint8_t* pixels, int32_t width,
                                int32_t height, int32_t depth, int32_t pitch,
                                const LogPalette* palette, void* extra)
{
    if (!filter_) return ImgNoOutputFormat;
    if (!path || !pixels || width < 1 || height < 1) return ImgBadArgument;
    const uint32_t bit = DepthMaskBit(depth);
    // Depth 24 has bit 0x20; against a filter mask of 0x04 the result is 0, and the write is
    // refused before any file is created.
    if (!bit || !(filter_->GetWritableDepths() & bit)) return ImgDepthNotWritable;
    FileOutputStream out;
    if (out.Create(path, 4096) != 0) return ImgCannotCreate;
    int32_t result = filter_->WriteImage(&out, pixels, width, height, depth, pitch, palette, extra);
    // Closing comes before the removal because Windows does not normally delete a file that is
    // still open. Its error counts only if WriteImage succeeded, so the first failure is the one
    // reported.
    const uint32_t closed = out.Close();
    if (result == ImgOk && closed != 0) result = ImgWriteError;
    // A file that could not be written completely is not left behind.
    if (result != ImgOk) std::remove(path);
    return result;
}

// These getters give 0 or null without a filter. After Close they still answer from the last
// image, as the filter is kept.
int32_t CImageLoader::GetWidth() const { return filter_ ? filter_->GetWidth() : 0; }
int32_t CImageLoader::GetHeight() const { return filter_ ? filter_->GetHeight() : 0; }
int32_t CImageLoader::GetDepth() const { return filter_ ? filter_->GetDepth() : 0; }
const LogPalette* CImageLoader::GetPaletteEntries() const
{
    return filter_ ? filter_->GetPalette() : nullptr;
}
bool CImageLoader::HasAlpha() const { return filter_ && filter_->HasAlpha(); }
uint32_t CImageLoader::GetWritableDepths() const
{
    return filter_ ? filter_->GetWritableDepths() : 0;
}
bool CImageLoader::CanWrite() const { return filter_ && filter_->CanWrite(); }
int32_t CImageLoader::GetFrameCount() const { return filter_ ? filter_->GetFrameCount() : 0; }
uint32_t CImageLoader::GetFrameDelay(int32_t frame) const
{
    if (!filter_) return 0;
    // A frame of -1 asks for the delay of the current frame.
    return filter_->GetFrameDelay(frame == -1 ? filter_->GetCurrentFrame() : frame);
}
int32_t CImageLoader::GetAnimParam1() const { return filter_ ? filter_->GetAnimParam1() : 0; }
int32_t CImageLoader::GetAnimParam2() const { return filter_ ? filter_->GetAnimParam2() : 0; }
int32_t CImageLoader::GetCurrentFrame() const
{
    return filter_ ? filter_->GetCurrentFrame() : 0;
}

void CImageLoader::Rewind()
{
    if (filter_ && filter_->IsAnimated()) filter_->Rewind(stream_);
}

// Reads every frame between the current one and the target into the same buffer, so the buffer
// should keep its contents between calls. If the target is already current, nothing is written to
// it.
int32_t CImageLoader::SeekFrame(uint8_t* buffer, int32_t pitch, int32_t frame)
{
    if (!outputSet_ || !filter_) return ImgNoOutputFormat;
    if (!filter_->IsAnimated()) return ImgNotSupported;
    // Targets past the end are clamped: with 10 frames, 25 becomes 9.
    if (frame >= filter_->GetFrameCount()) frame = filter_->GetFrameCount() - 1;
    // Frames are read forwards only, so going back from 5 to 2 means starting over.
    if (filter_->GetCurrentFrame() > frame) filter_->Rewind(stream_);
    while (filter_->GetCurrentFrame() < frame) {
        const int32_t before = filter_->GetCurrentFrame();
        const int32_t result = filter_->ReadFrame(stream_, buffer, pitch, nullptr);
        if (result != ImgOk) return result;
        // Without this check, a filter that reports success but does not advance would keep the
        // loop running forever.
        if (filter_->GetCurrentFrame() <= before) return ImgNoMoreFrames;
    }
    return ImgOk;
}
