// Clone objects: a scene object without geometry of its own that shows its source's meshes
// under its own location, flag word and mesh frame. Whenever the source works for the clone
// (projection, drawing, picking) it is lent the clone's state and gets its own back afterwards.
// The animated clone also plays its own keyframe sequence over the source's definitions.
#pragma once

#include "engine3d/L3DObjectAnimation.h"

class L3DObjectClone : public L3DObject {
public:
    L3DObjectClone(const char* name, L3DWorld* world, LCLBKObject* callback = nullptr);
    ~L3DObjectClone() override;

    // 1 when bound; 0 for a null or non-dynamic source, and for one that the binding would
    // join to the clone in a cycle (the clone itself, above or below it, or reached through
    // clone links). The source is named without its "$$$DUMMY" prefix and made dynamic; its
    // clone count rises, and that of the source it leaves falls.
    int SetSource(L3DObject* source);
    L3DObject* GetSource() const { return m_source; }
    L3DObject* CloneSource() const override { return m_source; }

    int32_t GetPolygonCount(int recursive) const override { return m_source ? m_source->GetPolygonCount(recursive) : 0; }
    int HasPolygons(int recursive) const override { return m_source ? m_source->HasPolygons(recursive) : 0; }
    // The source's modes and switches: they change the source and every clone of it.
    void SetWireframe(int on) override;
    void SetFlat(int on) override;
    void SetMapped(int on) override;
    void SetGouraud(int on) override;
    void SetLambert(int on) override;
    void Show() override;
    // Never recursive.
    void Hide(int recursive) override;
    void SetCollision(int on) override;
    void ShowAxis(int on) override;
    int IsAxisShown() const override { return m_source ? m_source->IsAxisShown() : 0; }
    int IsCollisionEnabled() const override { return m_source ? m_source->IsCollisionEnabled() : 0; }
    int IsVisible() const override { return m_source ? m_source->IsVisible() : 0; }
    int IsGouraud() const override { return m_source ? m_source->IsGouraud() : 0; }
    int IsLambert() const override { return m_source ? m_source->IsLambert() : 0; }
    int IsDynamic() const override { return m_source ? m_source->IsDynamic() : 0; }
    int IsFlat() const override { return m_source ? m_source->IsFlat() : 0; }
    int IsWireframe() const override { return m_source ? m_source->IsWireframe() : 0; }
    int IsMapped() const override { return m_source ? m_source->IsMapped() : 0; }
    int SetStatic(int) override { return 0; }
    void SetDynamic() override {}

    // The source projected and tested for the clone's place; the clone takes its bounding
    // sphere.
    void ProjectPoints(L3DCamera* camera) override;
    // The source takes the clone's location, flags and frame until DrawLit gives them back.
    void Update(L3DCamera* camera) override;
    void DrawLit(L3DCamera* camera) override;
    // The two one after the other: the source does the work of both.
    void UpdateAndDrawLit(L3DCamera* camera) override
    {
        Update(camera);
        DrawLit(camera);
    }
    // The source picked at the clone's place reports the clone.
    void FindObjectAt(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* best) override;

protected:
    // The source's location kept aside, the clone's given to it; and back.
    void LendLocation(L3DCamera* camera);
    void RestoreLocation();

    L3DObject* m_source = nullptr;

private:
    // Leaves the source's list of its clones and lowers its count.
    void Unbind();

    L3DObjectClone* m_nextClone = nullptr;  // on the source's list
    L3DObjectClone* m_prevClone = nullptr;
    L3DLocation m_sourceLocation;
    uint32_t m_savedFlags = 0;
    int32_t m_savedFrame = 0;
    int32_t m_savedCacheDrawing = 0;
    bool m_lent = false;  // between Update and DrawLit
};

// The clone of an animated object: its keyframe list names the source's sequences but keeps
// its own current sequence and frame, which the source plays while it draws for the clone.
class LAnimationClone : public L3DObjectClone {
public:
    // The source's definitions; every operation answers 0 while the clone has no source.
    class KeyframeList : public LAnimationList {
    public:
        explicit KeyframeList(LAnimationClone& o) : object(o) { currentFrame = 0; }
        int32_t GetSequenceCount() const override;
        int AddSequence(const char* name, uint8_t flags, int32_t first, int32_t last, int32_t a, int32_t current,
                        int32_t b, int32_t c, int32_t d = 0, int32_t e = 0) override;
        int ModifySequence(const char* name, uint8_t flags, int32_t first, int32_t last, int32_t a, int32_t current,
                           int32_t b, int32_t c, int32_t d = 0, int32_t e = 0) override;
        int SetSequence(const char* name, uint8_t flags, int32_t first, int32_t last, int32_t a, int32_t current,
                        int32_t b, int32_t c, int32_t d = 0, int32_t e = 0) override;
        LAnimationSequence* FindSequence(const char* name) const override;
        int SelectSequence(const char* name) override;

        LAnimationClone& object;

    private:
        LAnimationList* Shared() const;
    };

    LAnimationClone(const char* name, L3DWorld* world, LCLBKObject* callback = nullptr);

    void Update(L3DCamera* camera) override;
    void DrawLit(L3DCamera* camera) override;

    KeyframeList keyframes{*this};

private:
    // The source's keyframe state while it plays the clone's.
    uint32_t m_savedListFlags = 0;
    int32_t m_savedKeyFrame = 0;
    LAnimationSequence* m_savedSequence = nullptr;
    bool m_swapped = false;
};
