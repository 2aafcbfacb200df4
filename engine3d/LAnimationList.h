// Named sequences of frames: the list that plays a mesh's frames and, in its keyframe form, an
// animated object's keyframes. A sequence is a range of frames with a current frame; the list
// has a current sequence and a current frame that steps within it, looping or sticking at the
// ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QsbChunkWriter;

// Sequence list flags.
enum : uint32_t {
    kSequenceLoop = 0x2,
};

struct LAnimationSequence {
    static constexpr int kNameSize = 16;

    char name[kNameSize];
    uint8_t flags;
    int32_t first;
    int32_t last;
    int32_t current;
    int32_t valueA;
    int32_t valueB;
    int32_t valueC;
    int32_t valueD;  // the mesh list's only
    int32_t valueE;
};

class LAnimationList {
public:
    // Starts with the sequence "Main" (all values 0) selected and looping.
    LAnimationList();
    virtual ~LAnimationList() = default;
    LAnimationList(const LAnimationList&) = delete;
    LAnimationList& operator=(const LAnimationList&) = delete;

    virtual int32_t GetSequenceCount() const { return int32_t(m_sequences.size()); }
    // 0 for a null, empty or present name; else the record is appended and filled; 1.
    virtual int AddSequence(const char* name, uint8_t flags, int32_t first, int32_t last, int32_t a, int32_t current,
                            int32_t b, int32_t c, int32_t d = 0, int32_t e = 0);
    // 0 for a null, empty or absent name; else the record is refilled; 1.
    virtual int ModifySequence(const char* name, uint8_t flags, int32_t first, int32_t last, int32_t a,
                               int32_t current, int32_t b, int32_t c, int32_t d = 0, int32_t e = 0);
    // Refilled, or appended when absent; 0 only for a null or empty name.
    virtual int SetSequence(const char* name, uint8_t flags, int32_t first, int32_t last, int32_t a, int32_t current,
                            int32_t b, int32_t c, int32_t d = 0, int32_t e = 0);
    // Case ignored; null when none.
    virtual LAnimationSequence* FindSequence(const char* name) const;
    virtual int SelectSequence(const char* name);
    virtual int SelectPreviousSequence();
    virtual int SelectNextSequence();
    // Selects "Main" first when the record is the current one.
    virtual int RemoveSequence(const char* name);
    // Within the current sequence: wraps with the loop flag, else sticks at the ends.
    virtual void SetFrame(int32_t frame);

    LAnimationSequence* SequenceAt(int32_t index) const
    {
        return index >= 0 && index < GetSequenceCount() ? m_sequences[size_t(index)].get() : nullptr;
    }
    // "OANM"/"OANI" body: "Main"'s first and last and the current frame (0, 30, 0 without
    // "Main"), the count, every sequence and the flags.
    void SaveSequences(QsbChunkWriter& writer) const;

    uint32_t listFlags = kSequenceLoop;
    int32_t currentFrame = -1;
    LAnimationSequence* currentSequence = nullptr;  // a record of this list, or another's

protected:
    static void Fill(LAnimationSequence& record, const char* name, uint8_t flags, int32_t first, int32_t last,
                     int32_t a, int32_t current, int32_t b, int32_t c, int32_t d, int32_t e);
    LAnimationSequence& Append();

    std::vector<std::unique_ptr<LAnimationSequence>> m_sequences;

private:
    int32_t IndexOf(const LAnimationSequence* record) const;
    int SelectRecord(LAnimationSequence* record);
};
