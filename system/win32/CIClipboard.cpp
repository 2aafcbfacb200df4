// The script class Clipboard over the Win32 clipboard. Every member that opens the clipboard
// closes it on every way out, a raised script error included.
#include "system/CIClipboard.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/HalfMadeObject.h"
#include "core/Interpretor.h"
#include "core/MemoryOutputStream.h"
#include "media/CISound.h"
#include "media/SoundBuffer.h"
#include "media/WaveFile.h"
#include "surface/SurfaceRef.h"
#include "system/CIBinary.h"
#include "system/ClipboardBlocks.h"
#include "system/win32/ClipboardBitmap.h"
#include "ui/CISurface.h"

#include <windows.h>
// The interpreter's and the values' own names, not the Win32 macros.
#undef GetClassInfo
#undef GetObject

#include <cstring>

namespace {

// Script calls arrive in Execute as one of these numbers and become clipboard queries, reads or
// writes. Reads check that the format is present, open the clipboard, lock its block and copy the
// contents into a script value. Writes fill a new global block, unlock it and hand it over under
// its format. Three scope classes pair open with close, lock with unlock and allocation with
// freeing, so the order in which they are declared is also the order that cleanup depends on.
enum ClipboardMember : uint32_t {
    C_HasText = 1, C_HasImage, C_GetText, C_GetImage, C_PutData, C_HasSound, C_GetSound,
    C_HasBinary, C_GetBinary, C_Cleanup,
};

const MemberRecord ClipboardMembers[] = {
    {CLASS_Clipboard, "Clipboard", 0, 0},
    {C_HasText, "HasText", 0, 0},
    {C_HasImage, "HasImage", 0, 0},
    {C_GetText, "GetText", 0, 0},
    {C_GetImage, "GetImage", 0, 0},
    {C_PutData, "PutData", 0, 0},
    {C_HasSound, "HasSound", 0, 0},
    {C_GetSound, "GetSound", 0, 0},
    {C_HasBinary, "HasBinary", 0, 0},
    {C_GetBinary, "GetBinary", 0, 0},
    {C_Cleanup, "Cleanup", 0, 0},
    {0, nullptr, 0, 0},
};
// One record for the class, ten members and the closing null record make 12, which is C_Cleanup
// (10) plus 2; a member added to only one of the two lists stops the build.
static_assert(sizeof(ClipboardMembers) / sizeof(ClipboardMembers[0]) == C_Cleanup + 2);

// SetClipboardData requires memory allocated as movable.
constexpr UINT BlockFlags = GMEM_MOVEABLE | GMEM_DDESHARE;

// The clipboard opened without owner window for the time of a member.
class OpenClipboardScope {
public:
    // Opening fails while another window holds the clipboard, so each user must test IsOpen before
    // going on.
    OpenClipboardScope() : m_open(OpenClipboard(nullptr) != FALSE) {}
    ~OpenClipboardScope()
    {
        if (m_open)
            CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

// A locked global block, unlocked on every way out.
class BlockLock {
public:
    // A null block is accepted and gives null Data, so a single test covers both a missing block
    // and a failed lock.
    explicit BlockLock(HGLOBAL block) : m_block(block), m_data(block ? GlobalLock(block) : nullptr) {}
    ~BlockLock()
    {
        if (m_data)
            GlobalUnlock(m_block);
    }
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;
    void* Data() const { return m_data; }
    // GlobalSize may answer more than was asked for at allocation, so readers can see extra bytes
    // after the contents.
    size_t Size() const { return m_data ? GlobalSize(m_block) : 0; }

private:
    HGLOBAL m_block;
    void* m_data;
};

// A block to be handed to the clipboard: freed unless the clipboard took it.
class NewBlock {
public:
    // A failed allocation leaves null here and shows up as null Data in the BlockLock that
    // follows.
    explicit NewBlock(size_t size) : m_block(GlobalAlloc(BlockFlags, size)) {}
    ~NewBlock()
    {
        if (m_block)
            GlobalFree(m_block);
    }
    NewBlock(const NewBlock&) = delete;
    NewBlock& operator=(const NewBlock&) = delete;
    HGLOBAL Get() const { return m_block; }
    // Empties the clipboard once more and sets the block under the format.
    void Put(UINT format)
    {
        EmptyClipboard();
        // After success the system owns the memory and it must not be freed here; after a failure
        // the destructor still frees it. The block has to be unlocked by now, which is why callers
        // lock it in an inner scope.
        if (SetClipboardData(format, m_block))
            m_block = nullptr;
    }

private:
    HGLOBAL m_block;
};

bool IsText(const CValue* value) { return value->GetType() == CValue::Text; }

// The registered format of a name argument; error 14 when it is not a text or left out.
UINT FormatArg(CInterpretor* in, int i)
{
    // The count is tested first, so a missing argument is never fetched. The return below relies
    // on RaiseError not coming back.
    if (i >= in->GetArgCount() || !IsText(in->GetArg(i)))
        in->RaiseError(14);
    // Registering the same name again answers the same number, which is how GetBinary finds what
    // PutData stored under that name.
    return RegisterClipboardFormatA(in->GetArg(i)->GetString());
}

// A new Surface holding a packed DIB whose bounds are checked; 0 in the result when they fail.
void ImportSurface(CInterpretor* in, const void* block, size_t size)
{
    const BitmapInfoHeader* header = CheckPackedDib(block, size);
    CValue* result = in->GetResult();
    if (!header) {
        result->SetInt(0);
        return;
    }
    auto* surface = static_cast<CISurface*>(CreateClassObject(in, CLASS_Surface));
    if (!surface)
        in->RaiseError(15);
    HalfMadeObject made(surface);
    // A negative height marks a bitmap stored from the top row down; -480 gives a buffer 480 rows
    // high.
    const int32_t height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    surface->CreateBuffer(header->biWidth, height, header->biBitCount, 0);
    if (cSurfaceRef* back = surface->BackSurface())
        back->SetFromPackedDIB(header, nullptr, 4);
    result->SetObject(made.Finish(surface));
}

void PutSound(CISound* sound)
{
    SoundBuffer* buffer = sound->GetBuffer();
    // Writing the wave file rewinds and reads the buffer's own source, so a sound that is playing
    // or paused is left alone.
    if (!buffer || buffer->IsPlaying() == 1 || buffer->IsPaused() == 1)
        return;
    SoundSourceRef& source = buffer->GetSource();
    source.Rewind();
    const uint32_t size = source.GetWaveFileSize();
    NewBlock block(size);
    {
        BlockLock lock(block.Get());
        if (!lock.Data())
            return;
        MemoryOutputStream out;
        // The stream gets the same size that the block was allocated with.
        out.SetBuffer(lock.Data(), size);
        // When writing fails the block is unlocked and then freed, and nothing reaches the
        // clipboard.
        if (WriteWaveFile(&out, &source) != 1)
            return;
    }
    block.Put(CF_WAVE);
}

void PutSurface(CISurface* surface)
{
    cSurfaceRef* back = surface->BackSurface();
    if (!back)
        return;
    const int size = back->GetPackedDIBSize();
    // Braces are needed: with parentheses this line would declare a function with a parameter
    // named size.
    NewBlock block{size_t(size)};
    {
        BlockLock lock(block.Get());
        if (!lock.Data() || !back->CopyToPackedDIB(lock.Data(), nullptr, 0))
            return;
    }
    block.Put(CF_DIB);
}

} // namespace

CIClipboard::CIClipboard(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Clipboard), true)
{
}

void CIClipboard::GetText()
{
    CValue* result = m_interpretor->GetResult();
    // Set first, so that each early return below answers an empty text.
    result->SetString("");
    // Asked before opening, since this query does not need the clipboard to be open.
    if (!IsClipboardFormatAvailable(CF_TEXT))
        return;
    OpenClipboardScope clipboard;
    if (!clipboard.IsOpen())
        return;
    // Declared after the scope object, so it is unlocked before the clipboard closes; the handle
    // belongs to the clipboard and must not be used after that.
    BlockLock lock(GetClipboardData(CF_TEXT));
    if (!lock.Data())
        return;
    // Another program filled the block: the text ends at its terminator or at the block's end.
    const size_t length = ClipboardTextLength(lock.Data(), lock.Size());
    // Room for the terminator must still fit in an int32_t: the longest text accepted is
    // 2147483646 characters, which makes a buffer of 2147483647.
    if (length >= size_t(INT32_MAX))
        return;
    char* text = result->SetStringBuffer(int32_t(length + 1));
    std::memcpy(text, lock.Data(), length);
    text[length] = 0;
}

void CIClipboard::GetImage()
{
    CInterpretor* in = m_interpretor;
    in->GetResult()->SetInt(0);
    if (!IsClipboardFormatAvailable(CF_DIB) && !IsClipboardFormatAvailable(CF_BITMAP))
        return;
    OpenClipboardScope clipboard;
    if (!clipboard.IsOpen())
        return;
    // A DIB is preferred. Once there is a handle for one, CF_BITMAP is not tried, even if the DIB
    // fails its check and the answer stays 0.
    if (HGLOBAL dib = GetClipboardData(CF_DIB)) {
        BlockLock lock(dib);
        if (lock.Data())
            ImportSurface(in, lock.Data(), lock.Size());
        return;
    }
    if (HANDLE bitmap = GetClipboardData(CF_BITMAP)) {
        // A bitmap handle has no block to lock, so it is first packed into the same layout and
        // then takes the same import path.
        PackedDibBlock packed = PackBitmap(static_cast<HBITMAP>(bitmap));
        if (packed.bytes)
            ImportSurface(in, packed.bytes.get(), packed.size);
    }
}

void CIClipboard::PutData()
{
    CInterpretor* in = m_interpretor;
    OpenClipboardScope clipboard;
    // The clipboard is emptied before the arguments are examined, so a wrong argument or a failed
    // copy leaves it empty.
    if (!clipboard.IsOpen() || !EmptyClipboard())
        return;
    const int count = in->GetArgCount();
    if (count < 1 || count > 2)
        in->RaiseError(21);
    CValue* value = in->GetArg(0);
    if (IsText(value)) {
        const char* text = value->GetString();
        // The terminating zero is part of the CF_TEXT contents: "abc" takes 4 bytes.
        const size_t size = std::strlen(text) + 1;
        NewBlock block{size};
        {
            BlockLock lock(block.Get());
            if (!lock.Data())
                return;
            std::memcpy(lock.Data(), text, size);
        }
        block.Put(CF_TEXT);
        return;
    }
    // A value that is neither text nor object becomes -1 and ends in the default case with error
    // 14.
    switch (value->GetType() == CValue::Object ? value->GetObjectClassId() : -1) {
    case CLASS_Sound: PutSound(static_cast<CISound*>(value->GetObject())); return;
    case CLASS_Surface: PutSurface(static_cast<CISurface*>(value->GetObject())); return;
    case CLASS_Binary: {
        auto* binary = static_cast<CIBinary*>(value->GetObject());
        // Checked before the block is allocated, as a missing or non-text format name raises an
        // error.
        const UINT format = FormatArg(in, 1);
        // A negative size is taken as 0; converted directly, it would become an enormous size_t.
        const size_t size = size_t(binary->GetSize() > 0 ? binary->GetSize() : 0);
        NewBlock block(size);
        {
            BlockLock lock(block.Get());
            if (!lock.Data())
                return;
            if (size)
                std::memcpy(lock.Data(), binary->GetData(), size);
        }
        block.Put(format);
        return;
    }
    default: in->RaiseError(14);
    }
}

void CIClipboard::GetSound()
{
    CInterpretor* in = m_interpretor;
    in->GetResult()->SetInt(0);
    if (!IsClipboardFormatAvailable(CF_WAVE))
        return;
    OpenClipboardScope clipboard;
    if (!clipboard.IsOpen())
        return;
    BlockLock lock(GetClipboardData(CF_WAVE));
    // The loader takes a 32-bit length, so a larger block is refused rather than cut short by the
    // cast.
    if (!lock.Data() || lock.Size() > UINT32_MAX)
        return;
    auto* sound = static_cast<CISound*>(CreateClassObject(in, CLASS_Sound));
    if (!sound)
        return;
    HalfMadeObject made(sound);
    sound->LoadFromMemory(lock.Data(), uint32_t(lock.Size()));
    in->GetResult()->SetObject(made.Finish(sound));
}

void CIClipboard::GetBinary()
{
    CInterpretor* in = m_interpretor;
    // The name is checked before the clipboard is opened, so a wrong argument never touches it.
    const UINT format = FormatArg(in, 0);
    in->GetResult()->SetInt(0);
    if (!IsClipboardFormatAvailable(format))
        return;
    OpenClipboardScope clipboard;
    if (!clipboard.IsOpen())
        return;
    BlockLock lock(GetClipboardData(format));
    // AllocateData is given an int32_t, so a block beyond that range leaves the answer at 0.
    if (!lock.Data() || lock.Size() > size_t(INT32_MAX))
        return;
    auto* binary = static_cast<CIBinary*>(CreateClassObject(in, CLASS_Binary));
    if (!binary)
        in->RaiseError(15);
    HalfMadeObject made(binary);
    if (!binary->AllocateData(int32_t(lock.Size())))
        in->RaiseError(15);
    // Copies the whole block as the system sizes it, because the clipboard keeps no separate
    // length for the data.
    std::memcpy(binary->GetData(), lock.Data(), lock.Size());
    in->GetResult()->SetObject(made.Finish(binary));
}

void CIClipboard::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case C_HasText: result->SetInt(IsClipboardFormatAvailable(CF_TEXT) ? 1 : 0); return;
    case C_HasImage:
        // Either format will do, matching the two that GetImage can read.
        result->SetInt(IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP) ? 1 : 0);
        return;
    case C_GetText: GetText(); return;
    case C_GetImage: GetImage(); return;
    case C_PutData: PutData(); return;
    case C_HasSound: result->SetInt(IsClipboardFormatAvailable(CF_WAVE) ? 1 : 0); return;
    case C_GetSound: GetSound(); return;
    case C_HasBinary: {
        const UINT format = FormatArg(in, 0);
        result->SetInt(IsClipboardFormatAvailable(format) ? 1 : 0);
        return;
    }
    case C_GetBinary: GetBinary(); return;
    case C_Cleanup: {
        OpenClipboardScope clipboard;
        // When the clipboard cannot be opened, Cleanup does nothing and raises no error.
        if (clipboard.IsOpen())
            EmptyClipboard();
        return;
    }
    // Numbers outside this class's own members go to the base class.
    default: CIBaseClassImpl::Execute(memberId);
    }
}

void RegisterClipboardClass()
{
    RegisterClassTable(ClipboardMembers);
    RegisterClassMakerOf<CIClipboard>(CLASS_Clipboard);
}
