// A thing placed in a world: a mesh of frames (each a polygon list and a vertex pool), a
// location, the link to the script object that mirrors it and a type code; on top of these a
// name, a flag word, a parent and its children, a bounding-box object, keyframe tracks, light
// lists, hooks of the script side and the frame of its attachment to its parent.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine3d/L3DLocation.h"
#include "engine3d/LAnimationList.h"
#include "engine3d/LBasePoint.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/LDataLink.h"
#include "engine3d/LManageCLBKObject.h"
#include "engine3d/PolygonSubmission.h"

class L3DCamera;
class L3DLight;
class L3DObject;
class L3DObject_Animation;
class L3DObjectClone;
class L3DOctreeNode;
class LBase3DCluster;
class LMaterial;
class LPolygon;
class LTexture;
struct LPlane;
struct LTrackSet;

// Type codes.
enum : uint32_t {
    kTypePlain = 0xA,
    kTypePlaceholder = 0x10002,
    kTypeAnimated = 0x402,
    kTypeClone = 0x800A,
    kTypeAnimatedClone = 0x840A,
    kTypeCloneBit = 0x8000,
    kTypeCamera = 0x804,
};

// Object flags.
enum : uint32_t {
    kObjGouraud = 0x10,
    kObjLambert = 0x20,
    kObjHidden = 0x200,
    kObjBoxShown = 0x400,
    kObjFlatLight = 0x800,
    kObjStatic = 0x1000,
    kObjDynamic = 0x2000,
    kObjHasBox = 0x10000,
    kObjCollision = 0x20000,
    kObjMovable = 0x80000,
    kObjTextureShadow = 0x400000,
    kObjAxisShown = 0x800000,
    kObjSaved = 0x2000000,
    kObjProjectedShadow = 0x4000000,
};

// Statuses of the mesh and hierarchy operations.
enum : int {
    kStatusNoSuchPolygon = 5,
    kStatusNoFrame = 7,
    kStatusAttachRefused = 35,
};

// The mesh holder: mesh frames (a polygon list and a vertex pool each) played by the named
// sequences of its list, whose current frame is the current mesh frame.
class LMultiBasePoly : public LAnimationList {
public:
    LMultiBasePoly() = default;
    ~LMultiBasePoly() override;

    // Appends a frame whose pool makes its points with the world's driver.
    void AddMeshFrame(L3DWorld* world);
    // 0; 9999 (or the only frame) removes every frame, and an index that names no frame
    // changes nothing and answers 7. The current frame and "Main" stay within the frames left.
    int RemoveMeshFrame(int32_t index, int free);
    // Takes over every frame of the other, which is left one empty frame.
    void AppendMeshFrames(LMultiBasePoly& other);
    // This holder's frames replaced by copies of the source's: pools copied, polygons made by
    // the world's driver equal to the source's; both current frames as the source's was.
    void CopyMeshFrames(const LMultiBasePoly& source);
    // The current frame's vertex pool and polygon list, null without a frame.
    LBasePoint* GetPoints() const { return HasFrame(currentFrame) ? &m_frames[size_t(currentFrame)]->points : nullptr; }
    LDataLink* GetPolygonList() const
    {
        return HasFrame(currentFrame) ? &m_frames[size_t(currentFrame)]->polygons : nullptr;
    }
    LDataLink* GetFramePolygons(int32_t index) const
    {
        return HasFrame(index) ? &m_frames[size_t(index)]->polygons : nullptr;
    }
    LPolygonDrawList* GetDrawList() const
    {
        return HasFrame(currentFrame) ? &m_frames[size_t(currentFrame)]->drawList : nullptr;
    }
    LCacheMaterialList* GetCaches() const
    {
        return HasFrame(currentFrame) ? &m_frames[size_t(currentFrame)]->caches : nullptr;
    }
    LBasePoint* GetFramePoints(int32_t index) const { return HasFrame(index) ? &m_frames[size_t(index)]->points : nullptr; }
    int32_t GetFrameCount() const { return int32_t(m_frames.size()); }
    LPolygon* GetPolygon(int32_t index) const;
    // Every frame's caches of the material go.
    void RemoveMaterialCaches(const LMaterial* material)
    {
        for (auto& f : m_frames)
            f->caches.RemoveMaterial(material);
    }
    // Appends to a polygon list and counts the use; 7 without a frame.
    virtual int AddPolygonToList(LDataLink* list, LPolygon* polygon);
    // 5 for an index without polygon; -1 removes every polygon.
    int RemovePolygon(int32_t index);
    void DetachPolygon(LPolygon* polygon);

    // The list's frame stepping, then the owner's hierarchy root is marked for redrawing.
    void SetFrame(int32_t frame) override;
    // SetFrame of a frame the caller knows to lie within the current sequence.
    void SetFrameInSequence(int32_t frame)
    {
        currentFrame = frame;
        MarkRootChanged();
    }
    void NextFrame();
    void PreviousFrame();
    // A sequence of two frames whose pools hold the same number of points.
    int IsTwoFrameSequence(const LAnimationSequence* record) const;
    // The chunk "OANM".
    void SaveMeshAnimation(QsbChunkWriter& writer) const;
    // The frame count, each frame's vertex pool and polygons (the frame made current while it is
    // written), then "OANM".
    void SaveMeshFrames(QsbChunkWriter& writer) const;
    // In every frame of two or more polygons, each polygon from the second on goes in front of
    // the first earlier polygon of its material: a material's polygons end together where its
    // first stood, in reverse order.
    void GroupPolygonsByMaterial();

    L3DObject* owner = nullptr;
    int32_t framesEdited = 0;
    uint64_t polygonEdits = 0;  // raised by every edit of an owned polygon (LPolygon::NoteEdit)
    uint64_t polygonViewWrites = 0;  // raised by LPolygon::NoteViewWrite

protected:
    struct Frame {
        Frame() { caches.points = &points; }
        LDataLink polygons;
        LBasePoint points;
        LCacheMaterialList caches;  // emptied before the points go
        LPolygonDrawList drawList;
    };
    bool HasFrame(int32_t index) const { return index >= 0 && index < int32_t(m_frames.size()); }
    // Takes the polygon out of one list; destroys it when no list holds it any more.
    static void ReleasePolygon(LDataLink& list, LDataLinkNode* node);
    // Appends a frame and spans "Main" over every frame.
    void InsertMeshFrame(std::unique_ptr<Frame> frame);
    // The frame's polygons released while it is the current frame, so that they give their
    // vertices back to its own pool; then the frame goes.
    void DestroyFrame(int32_t index);
    void DestroyFrames();
    void MarkRootChanged() const;

    std::vector<std::unique_ptr<Frame>> m_frames;
};

struct L3DObjectType {
    uint32_t type = 0xFFFFFFFF;
};

class L3DObject : public LMultiBasePoly, public L3DLocation, public LManageCLBKObject, public L3DObjectType {
public:
    // 1 marks the object moved and forces its projection in the frame.
    using FrameHook = int (*)(L3DObject* object, uint32_t user);
    // Kind 0 object contact, 2 polygon contact; the contact relative to the previous position
    // and the contact itself (4 floats each); the response in the low byte: 0 none, 4 slide,
    // any other stop. The user value of both collision hooks is pointer-sized: the script side
    // hands its World through it.
    using CollisionHook = int (*)(int kind, L3DObject* object, L3DObject* other, LPolygon* polygon,
                                  const float relative[4], const float contact[4], uintptr_t user);
    using CollisionDoneHook = void (*)(int response, int kind, L3DObject* object, LPolygon* polygon, uintptr_t user);
    static constexpr int kMaxLights = 8;

    L3DObject(const char* name, L3DWorld* world, LCLBKObject* callback = nullptr);
    ~L3DObject() override;

    void AddMeshFrame() { LMultiBasePoly::AddMeshFrame(world); }

    // Naming.
    void GetName(char* buffer, int32_t size) const;
    void SetName(const char* text);
    const char* StoredName() const { return m_name.get(); }
    // The name without a leading "$$$DUMMY", at most 259 characters, "NoName" for none: what a
    // source of clones is called once one is bound to it.
    void StripPlaceholderName();
    L3DObject* FindChild(const char* text);

    // Hooks of the script side.
    void SetFrameHook(FrameHook hook, uint32_t user);
    void SetCollisionHook(CollisionHook hook, int recursive, uintptr_t user);
    void SetCollisionDoneHook(CollisionDoneHook hook, int recursive, uintptr_t user);

    // Lights: at most eight of each kind.
    void AddStaticLight(L3DLight* light);
    void AddDynamicLight(L3DLight* light);
    void RemoveStaticLight(L3DLight* light);
    void RemoveDynamicLight(L3DLight* light);

    // Mesh and bounds.
    virtual int32_t GetPolygonCount(int recursive) const;
    virtual int HasPolygons(int recursive) const;
    // 5 unless the polygon has 3 or 4 vertices.
    virtual int AddPolygon(LPolygon* polygon, int update);
    virtual int32_t GetPointCount(int recursive) const;
    virtual float GetRadius() const { return radius; }
    virtual void UpdateBoundingBox(int updatePlanes);
    void ComputeLocalBounds(float min[4], float max[4], float* r) const;
    int GetWorldBounds(float min[4], float max[4]) const;
    int BoxOverlapsWorldBounds(const float boxMin[3], const float boxMax[3]) const;
    int PointInWorldBounds(const float p[3]) const { return PointInWorldBoundsOnAxes(p, 1); }
    int PointInWorldBoundsXZ(const float p[3]) const { return PointInWorldBoundsOnAxes(p, 2); }
    float GetWidth() const { return BoxExtent(0); }
    float GetHeight() const { return BoxExtent(1); }
    float GetDepth() const { return BoxExtent(2); }
    void ComputeVertexNormals(const LPolygon* polygon, L3DPoint* vertex);
    void ScaleMesh(float factor);
    // -1 gives every polygon of the current frame the material; 5 for an index without one.
    int SetPolygonMaterial(int32_t index, LMaterial* material);
    // Render modes of the materials of the current frame's caches, then of the children; the
    // materials are shared with every object that uses them.
    virtual void SetWireframe(int on);
    virtual void SetFlat(int on);
    virtual void SetMapped(int on);
    // The flag of the second cache entry's material (the first when alone); without polygons
    // the first child's answer.
    virtual int IsFlat() const;
    virtual int IsWireframe() const;
    virtual int IsMapped() const;

    // Copies and clones named "Object %d" after the world's count, placed at the location when
    // one is given. A clone shares this object's meshes (a clone of a clone shares its
    // source's); only a dynamic object can be cloned. A copy owns copies of the meshes, tracks
    // and children; only an object with meshes can be copied. Null when refused.
    virtual L3DObject* Clone(const L3DLocation* location);
    virtual L3DObject* Copy(const L3DLocation* location);
    // Makes this new object a copy of the source and adds it to the source's world.
    L3DObject* CopyFrom(const L3DObject& source);
    using L3DLocation::CopyFrom;

    // Flags.
    virtual void ShowBoundingBox(int show, int recursive);
    virtual void Show();
    virtual void Hide(int recursive);
    virtual void SetCollision(int on);
    virtual void ShowAxis(int on);
    virtual void SetSaved(int value);
    virtual void SetProjectedShadow(int on);
    // Lighting modes, recursive; a static object asks the world's cluster.
    virtual void SetGouraud(int on);
    virtual void SetLambert(int on);
    virtual int HasProjectedShadow() const { return Bit(kObjProjectedShadow); }
    virtual int IsSaved() const { return Bit(kObjSaved); }
    virtual int IsAxisShown() const { return Bit(kObjAxisShown); }
    virtual int IsCollisionEnabled() const { return Bit(kObjCollision); }
    virtual int IsBoundingBoxShown() const { return Bit(kObjBoxShown); }
    virtual int IsVisible() const { return (flags & kObjHidden) ? 0 : 1; }
    virtual int IsGouraud() const { return Bit(kObjGouraud); }
    virtual int IsLambert() const { return Bit(kObjLambert); }
    virtual int IsDynamic() const { return Bit(kObjDynamic); }
    int8_t IsInView() const { return int8_t(inView); }
    // The object a clone stands for; null for every other kind.
    virtual L3DObject* CloneSource() const { return nullptr; }
    // Every clone of the object in its world takes its flag word, keeping its own box bit.
    void PropagateFlagsToClones();

    // Hierarchy and transforms.
    int SetParent(L3DObject* newParent, int keep);
    // 0 when the new parent can be reached from the object by a path of children and clone
    // links that takes at least one clone link: drawing (clone to source) or saving and
    // destruction (source to clones) would then come back to the object without end.
    static int CanAttach(const L3DObject* object, const L3DObject* newParent);
    // Whether `to` is reached from `from` along children and clone links, by a path that takes
    // at least one clone link: with toClones from an object to the clones bound to it, else
    // from a clone to its source. Walked with a work list, so a deep tree cannot overflow it.
    static bool ReachesThroughClones(const L3DObject* from, const L3DObject* to, bool toClones);
    void RemoveChild(L3DObject* child);
    L3DObject* GetRoot();
    // The attachment frame: the inverse of the parent's turn at the capture with the offset from
    // the parent as translation, and the object's own orientation then. Written only by the
    // capture, the keyframes and the scaling, each of which the derived transform follows.
    const LMatrix& AttachMatrix() const { return m_attachMatrix; }
    const LMatrix& AttachOrientation() const { return m_attachOrientation; }
    void CaptureParentFrame();
    void ApplyAnimationFrame();
    // The object's tracks at the frame: a matrix, else point moves, else translation, scale
    // and rotation; the whole subtree for the tree form.
    void EvaluateKeyframes(int32_t frame);
    void EvaluateKeyframesTree(int32_t frame);
    void ComputeTransform();
    void UpdateSubtree(int notify);
    void TranslateWithParent(const float delta[3]);
    void TranslateChildren(int notify, const float delta[3]);
    void HandMoveToAncestor(L3DObject* child, const float delta[3], int moved);
    void ScaleUniform(float factor);
    void Scale(float sx, float sy, float sz);
    void ApplyScale(float sx, float sy, float sz);
    virtual int SetStatic(int rebuild);
    virtual void SetDynamic() { flags = (flags & ~kObjStatic) | kObjDynamic; }
    // Shading brought into agreement, the polygons and the children's moved into the octree,
    // then the object leaves the world.
    void MergeInto(L3DOctreeNode* target);
    void BakeTransform();
    // The chunk "OB3D" with the chunks of the saved children, then (for a clone) the source's
    // name; 0 and nothing written for an object not marked as saved, else the end position.
    // Mask bit 0x200 exports the shadow's texture file.
    virtual uint32_t Save(QsbChunkWriter& writer, uint32_t mask) const;
    // "OSHA": the texture shadow with its texture, or whether the object casts a projected one.
    void SaveShadow(QsbChunkWriter& writer, uint32_t mask) const;
    // "OCLO": the clone count and, when not 0, every clone's chunk in the world's order.
    void SaveClones(QsbChunkWriter& writer, uint32_t mask) const;
    virtual void SetCollisionRadius(float r)
    {
        collisionRadius = r;
        hasCollisionRadius = 1;
    }
    // Frame: the frame hook and the first projection, then the sphere centres of the subtree.
    void BeginFrame(L3DCamera* camera);
    // The shadow's height, the projection (twice for a movable object), then the vertices'
    // world coordinates when the location changed.
    virtual void Update(L3DCamera* camera);
    // Matrices, previous position, the bounding box projected and tested against the view;
    // ancestors of an object in view count as in view. Recursive unless hidden. Without a
    // camera only the matrices and positions.
    virtual void ProjectPoints(L3DCamera* camera);
    // Local to world coordinates of the vertices, for the object and its descendants.
    virtual void TransformPoints(L3DCamera* camera);
    // The lighting pass and the submission, when in view.
    virtual void DrawLit(L3DCamera* camera);
    // Update then DrawLit, as the frame's object pass runs them: the vertices that DrawLit would
    // project again are projected while Update moves them, in one pass over each pool, with the
    // same numbers.
    virtual void UpdateAndDrawLit(L3DCamera* camera);
    // projectionState 4, or 2 when the camera or the object changed and the vertices were
    // projected again; then the relighting the location flags ask for.
    void LightPass(L3DCamera* camera);
    virtual void ProjectVertices(L3DCamera* camera);
    // Through the material caches when the driver draws them and the mesh frames were not
    // edited, else polygon by polygon; children after.
    virtual void SubmitPolygons(L3DCamera* camera);
    void SubmitEach(L3DCamera* camera) { SubmitFrame(camera, false); }
    void SubmitCached(L3DCamera* camera) { SubmitFrame(camera, true); }
    void RelightStatic();
    void RelightStaticAll();
    void RelightDynamic();
    // The intensity of the projected shadow on the ground below (0 for none) and its plane.
    int ComputeShadowPlane(LPlane* plane);
    void DrawShadowPolygons(L3DCamera* camera, const LPlane& plane, int intensity);
    void MarkAncestorsInView();
    // sphereCentre = (position, 0) for the object and its descendants, depth first.
    void StoreSphereCentres();
    // Asks the memory early for what the frame's passes read of the objects of a list from node
    // on (an object's lines, its mesh frame, pool and draw list, their first points and entries,
    // its bounding box and the box's points), one level of pointers a step: the nearest object
    // is asked for the deepest level, whose pointers the steps before brought in. A walk over
    // objects not in cache calls it before each object with the node after it, so that each
    // object's state has come when the walk reaches it. It reads only what the list holds as it
    // stands at the call.
    static void PrefetchFrameStates(const LDataLinkNode* node);

    // Collision: spheres at the positions, the collision radius against objects and the
    // bounding radius against polygons; the hooks choose none, stop or slide.
    float GetCollisionRadius() const { return hasCollisionRadius ? collisionRadius : GetRadius(); }
    // 1 when the two spheres touch within this step.
    virtual int CollideWith(L3DCamera* camera, L3DObject* other);
    // 1 when a static polygon near the swept box was touched.
    virtual int ResolveCollisions(L3DCamera* camera);
    // The move from the previous position to the position, its length and its direction
    // ((0, 0, 0) for no move), for the two positions they were computed from.
    struct Motion {
        float from[3], to[3];
        float move[4];
        float length;
        float direction[4];
    };
    // The motion of the current positions: the collision pass meets every object once for
    // every other, so the motion is computed again only when a position changed (bit for bit).
    const Motion& CurrentMotion() const
    {
        if (std::memcmp(m_motion.from, previousPosition, sizeof m_motion.from) != 0 ||
            std::memcmp(m_motion.to, position, sizeof m_motion.to) != 0)
            RefreshMotion();
        return m_motion;
    }
    // Where the two spheres first touch along their moves: 1 with both contact positions and
    // which of the two moved; 0 without contact.
    static int SweepSpheres(L3DObject* a, L3DObject* b, float contactA[4], float contactB[4], int* movedA, int* movedB);
    // The two passes over the polygons of the nodes (axis flags with 2 first).
    int CollidePolygons(L3DCamera* camera, const std::vector<L3DObject*>& nodes);
    int SlideAlongPlane(const float movement[4], const float normal[4], const float contact[4], float backOff, int keepVertical);
    int PlaceBackedOff(const float normal[4], const float target[4], float backOff, int keepVertical);
    void CollectStaticNodes(std::vector<L3DObject*>& nodes, const float boxMin[3], const float boxMax[3]) const;
    // Both distances 9999999.0 without a static octree.
    void QueryOctreeDistance(const float point[3], float* d1, float* d2) const;
    // 1 when a or an ancestor of a is b or an ancestor of b; 0 for a null a.
    static int IsSameHierarchy(const L3DObject* a, const L3DObject* b);

    // The texture shadow: a square under the object, 0.1 above the static ground below it.
    void EnableShadow(int on);
    void SetShadowTextureSize(int32_t width, int32_t height);
    void GetShadowTextureSize(int32_t* width, int32_t* height) const;
    // The texture gets a material "ShadowMat : <name>" of the world's; null goes back to the
    // world's default shadow material.
    void SetShadowTexture(LTexture* texture);
    void SetShadow(int32_t width, int32_t height, LTexture* texture)
    {
        SetShadowTextureSize(width, height);
        SetShadowTexture(texture);
    }
    LTexture* GetShadowTexture() const;
    LMaterial* GetShadowMaterial() const;
    void CreateShadowPlane();
    // World positions of the square from the object's position alone, projected.
    void PlaceShadowPlane(L3DCamera* camera);
    void UpdateShadowHeight();
    // Recursive exactly 1 descends into the children.
    void ReplaceMaterial(LMaterial* from, LMaterial* to, int recursive);
    void ApplySphericalMapping();
    virtual void RebuildMaterialCache();
    // Mask bit 4 groups every frame's polygons by material; 0.
    int GroupPolygonsByMaterial(uint8_t mask);
    void SelectDrawRoutines();

    // Ready-made meshes centred on the origin, named "Brick #n" (and so on) by the world's
    // counter of the shape; null for a negative size or count, the counter then unchanged.
    static L3DObject* CreateBrick(L3DWorld* world, float width, float height, float depth);
    // Rings -1 stands for segments / 2 - 1; 0 rings with segments are refused.
    static L3DObject* CreateSphere(L3DWorld* world, float rx, float ry, float rz, int32_t segments, int32_t rings);
    static L3DObject* CreatePyramid(L3DWorld* world, float width, float height, float depth);
    // A negative repeat count mirrors the texture along its axis.
    static L3DObject* CreatePlane(L3DWorld* world, float width, float height, float repeatY, float repeatX);

    // Picking at a screen point: objects by their bounding box, polygons by their outline.
    virtual void FindObjectAt(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* best);
    void FindPolygonAt(L3DCamera* camera, int32_t x, int32_t y, L3DObject** foundObject, LPolygon** foundPolygon,
                       float* best);
    LPolygon* FindNearestPolygonAt(L3DCamera* camera, int32_t x, int32_t y, float* best);
    // The camera-space point of the polygon's plane under the screen point, kept within the
    // vertices' box; -1 in all three without one.
    void ScreenPointToPolygon(const L3DCamera* camera, L3DPoint* const* vertices, int32_t n, int32_t x, int32_t y,
                              float* outX, float* outY, float* outZ) const;
    // The children in list order.
    template <class F>
    void ForEachChild(F&& f) const
    {
        if (!children)
            return;
        for (LDataLinkNode* n = children->head; n;) {
            LDataLinkNode* next = n->next;
            f(static_cast<L3DObject*>(n->data));
            n = next;
        }
    }

    // The location's operations as an object replaces them.
    void SetPositionChanged(int on) final;
    void SetOrientationChanged(int on) final;
    int CanMove() override { return (IsDynamic() || (flags & kObjMovable)) ? 1 : 0; }
    void OnMoved() override;
    void AfterRotate() override;
    void BeforeRotate() override;
    void InvalidateLighting() override;
    void InvalidateDynamicLighting() override;

    // The transform pass's fields first, beside the location's: a pass over a tree reads a few
    // neighbouring cache lines of each object.
    int32_t movesParent = 1;
    float attachParentAngles[3] = {0, 0, 0};
    float attachParentPosition[3] = {0, 0, 0};
    float attachAngles[3] = {0, 0, 0};
    float attachScale[3] = {0, 0, 0};
    L3DObject_Animation* animationSource = nullptr;  // nearest animated ancestor
    int32_t appliedFrame = -1;
    int32_t frameApplied = 0;
    int32_t transformValid = 0;
    uint32_t flags = 0x2002800;
    std::unique_ptr<LDataLink> children;  // null while there are none
    L3DObject* parent = nullptr;
    L3DObject* boundingBox = nullptr;  // owned; placed at the object's position by ProjectPoints

private:
    // What the transform pass derives from the parent's rotation and the attachment frame: the
    // offset turned, the rotation part of the world matrix, its angles (MatrixToEuler) and the
    // orientation that they build.
    struct Attachment {
        float parentRotation[9];  // compared bit for bit
        float turned[3];
        float rotation[9];
        float angles[3];
        LMatrix orientation;
    };
    Attachment m_attachment = {};
    bool m_attachmentValid = false;
    // The children list again, linked through the children beside their transform state: the
    // transform pass walks a tree without the list's nodes, which stand elsewhere in memory.
    L3DObject* m_firstChild = nullptr;
    L3DObject* m_lastChild = nullptr;
    L3DObject* m_nextSibling = nullptr;
    LMatrix m_attachMatrix = kIdentityMatrix;
    LMatrix m_attachOrientation = kIdentityMatrix;

public:
    // What the frame's passes read of every object besides its location, flags and links, side by
    // side.
    int32_t cacheDrawing = 1;
    uint8_t staticLightCount = 0;
    uint8_t dynamicLightCount = 0;
    uint8_t projectionState = 2;
    uint8_t inView = 1;
    int32_t cloneCount = 0;
    float sphereCentre[4] = {0, 0, 0, 0};
    float radius = 0.0f;
    int32_t boundsValid = 0;
    LPolygon* shadow = nullptr;
    FrameHook frameHook = nullptr;
    uint32_t frameHookUser = 0;

private:
    // What the projection of the bounding box from the local positions read (BoxInputs in
    // L3DObjectDraw.cpp), kept from BeginFrame to the end of Update, empty otherwise: the same
    // inputs again give the same numbers, so Update's projection after BeginFrame's is left out.
    std::vector<uint8_t> m_boxInputs;
    // The vertices were projected with the move of this frame's Update (UpdateAndDrawLit): the
    // projection of the DrawLit after it is left out; cleared by that projection step.
    bool m_verticesProjected = false;

public:
    LMatrix viewMatrix = kIdentityMatrix;  // the facing test's matrix, set by the submission
    int32_t gravityEnabled = 0;
    float collisionRadius = 0.0f;
    int32_t hasCollisionRadius = 0;
    L3DLight* staticLights[kMaxLights] = {};
    L3DLight* dynamicLights[kMaxLights] = {};
    L3DObjectClone* firstClone = nullptr;  // the clones bound to this object, linked through them
    LTrackSet* tracks = nullptr;  // owned
    uint32_t useFlags = 0;
    int32_t shadowIntensity = 128;
    CollisionHook collisionHook = nullptr;
    uintptr_t collisionHookUser = 0;
    CollisionDoneHook collisionDoneHook = nullptr;
    uintptr_t collisionDoneHookUser = 0;

private:
    // The Gouraud or Lambert bit set or cleared, the other cleared, children and clones
    // following; a static object asks the cluster.
    void SwitchLighting(uint32_t bit, int on, void (L3DObject::*set)(int),
                        int (LBase3DCluster::*setStatic)(int, L3DObject*));
    // The shared steps of both submission forms, the caches rendering for the cached one.
    void SubmitFrame(L3DCamera* camera, bool cached);
    int Bit(uint32_t bit) const { return (flags & bit) ? 1 : 0; }
    void RefreshMotion() const;
    // Empties m_boxInputs of the object and its descendants.
    void ForgetBoxInputs();
    // Update's steps before the vertices: the shadow's height and the projections.
    void UpdateProjection(L3DCamera* camera);
    // TransformPoints; with project, the objects in view also projected (m_verticesProjected).
    void TransformSubtree(L3DCamera* camera, bool project);
    static int SweepMotions(L3DObject* a, const Motion* motionA, L3DObject* b, const Motion* motionB, float contactA[4],
                            float contactB[4], int* movedA, int* movedB);
    // The material flag that IsFlat, IsWireframe and IsMapped read.
    int MaterialModeBit(uint32_t bit) const;
    float BoxExtent(int axis) const;
    // Within the world bounds widened by 0.01 on x, y and z (step 1) or x and z (step 2).
    int PointInWorldBoundsOnAxes(const float p[3], int axisStep) const;
    void BuildBoundingBox();
    void AppendChild(L3DObject* child);
    // The animation source a parent hands down: the parent when it is animated, else its own.
    static L3DObject_Animation* SourceFrom(const L3DObject* parent);
    void UpdateAnimationSource(const L3DObject* newParent);
    void SetAnimationSource(L3DObject_Animation* source);
    // What a keyframe application leaves: a new attachment frame to be transformed.
    void MarkFrameApplied();
    // The frame the transform pass follows: the source's, or the one last applied.
    int32_t SourceFrame() const;
    // The capture records equal the current state: nothing moved since the capture.
    bool CaptureUnchanged(int32_t frame) const;
    // The transform pass and the children's, unless hidden, with their position marked.
    void RefreshTransform();
    // The position and orientation bits set or cleared on the subtree and every ancestor.
    void SetChangeBit(uint32_t bit, int on);

protected:
    // Every mark of a move or turn, the object's own or a parent's, reaches each object of
    // the subtree here.
    virtual void SetSubtreeBit(uint32_t bit, int on);

private:
    // The object's transform from its parent's: what the attachment gives is derived again only
    // when the parent's rotation changed or the attachment frame was written since, so that a
    // parent that only moves carries the object for a few additions.
    void FollowParent();
    void AttachmentWritten() { m_attachmentValid = false; }
    // Asks the memory for the cache lines of what the transform pass reads and writes, the
    // sibling links among them.
    static void PrefetchTransformState(const L3DObject* o);
    // The children in list order through the sibling links, the next one's transform state
    // requested while the current one is visited.
    template <class F>
    void ForEachChildAhead(F&& f) const;

    std::unique_ptr<char[]> m_name;
    // All zero is the motion of two zero positions.
    mutable Motion m_motion = {};
};
