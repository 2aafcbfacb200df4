// Fuzz target: the input is a program of operations on one world: objects made (names from the
// input, the special ones among them), polygons with any vertices, re-parenting among any two
// objects (own descendants, animated roots), mesh frames inserted and removed, sequences with
// any first, last and current frames, keyframe tracks, movements, static conversion, clones and
// copies, render modes, removals, and the saved sequence chunks, which must walk as well-formed
// chunks.
#include <cstdio>
#include <vector>

#include "FuzzBytes.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/KeyframeEvaluation.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTrack.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// The creation step indexes this with k % 10, so the number of entries and that divisor must
// change together. The null and the empty name are deliberate members.
const char* const kNames[] = {"Global_Box", "Base_Cluster", "Cluster", "$$$DUMMY", "$$$DUMMYDoor", "Main",
                              "Object 3", "NoName", nullptr, ""};

// Parents come before their children; the order matters because Pick addresses objects by index.
void Collect(L3DObject* o, std::vector<L3DObject*>& out)
{
    out.push_back(o);
    o->ForEachChild([&](L3DObject* c) { Collect(c, out); });
}

// Every object of the world, children included, in list order.
std::vector<L3DObject*> Objects(const L3DWorld& world)
{
    std::vector<L3DObject*> out;
    for (LDataLinkNode* n = world.objects.head; n; n = n->next)
        Collect(static_cast<L3DObject*>(n->data), out);
    return out;
}

// Any byte is valid, since the index wraps round the list. Null comes back only for an empty
// world.
L3DObject* Pick(const std::vector<L3DObject*>& all, uint8_t i) { return all.empty() ? nullptr : all[i % all.size()]; }

// Writes at most size - 1 characters and the terminator; size must not be 0, as it is the divisor.
// A first byte that is a multiple of 4 lets a raw byte through, which may be 0 and end the name
// early.
void Name(FuzzBytes& in, char* out, size_t size)
{
    const size_t n = in.U8() % size;
    for (size_t i = 0; i < n; ++i)
        out[i] = char(in.U8() % 4 ? 'a' + in.U8() % 26 : in.U8());
    out[n] = 0;
}

// Appends up to three keys to one track of the object. A track from an earlier call is kept, so
// keys add up over the steps.
void AddTrack(FuzzBytes& in, L3DObject& o)
{
    if (!o.tracks)
        return;
    const int kind = in.U8() % kTrackKindCount;
    // A reference to the slot, so that a track allocated below is stored in the set.
    LTrack*& track = o.tracks->tracks[kind];
    if (!track)
        track = AllocTrack();
    const int keys = in.U8() % 4;
    for (int k = 0; k < keys; ++k) {
        LTrackKey* key = AllocTrackKey();
        // Signed bytes give times from -128 to 127 in any order, equal ones among them.
        AppendTrackKey(track, key, int32_t(int8_t(in.U8())));
        for (int i = 0; i < 12; ++i)
            key->value.m[i] = in.Value();
        key->rotation = {in.Value(), in.Value(), in.Value(), in.Value()};
        // The stated count, -1 to 2, is read apart from the 0 to 3 records that follow, so the two
        // may disagree.
        key->pointMoveCount = int32_t(in.U8() % 4) - 1;
        const int records = in.U8() % 4;
        for (int r = 0; r < records; ++r)
            if (LPointMove* m = AddKeyPointMove(key))
                *m = {int32_t(int16_t(in.U16())), in.Value(), in.Value(), in.Value(), in.Value(), in.Value()};
    }
    // The values derived from the keys are worked out again after each append, because the new
    // keys change them. Rotation and matrix tracks have their own routine; all other kinds share
    // the last one.
    if (kind == kTrackRotate)
        ComputeRotationTangents(track);
    else if (kind == kTrackMatrix)
        AccumulateMatrixKeys(track);
    else
        ComputeVectorTangents(track);
}

// Every chunk of the buffer lies inside it, end to end.
void CheckChunks(MemoryOutputStream& stream)
{
    const uint8_t* p = stream.GetData();
    const uint32_t size = stream.GetSize();
    uint32_t pos = 0;
    while (pos < size) {
        // The header is four tag bytes and a little-endian length that doesn't count the header.
        // This test comes first because the subtraction of 8 below is unsigned and would wrap.
        if (size - pos < 8)
            __builtin_trap();
        const uint32_t length = uint32_t(p[pos + 4]) | uint32_t(p[pos + 5]) << 8 | uint32_t(p[pos + 6]) << 16 |
                                uint32_t(p[pos + 7]) << 24;
        if (length > size - pos - 8)
            __builtin_trap();
        // The length is known to fit, so pos never passes size. A chunk at 0 with length 4 moves
        // it to 12.
        pos += 8 + length;
    }
}

// Built from single bytes, so it depends on neither alignment nor the byte order of the machine.
// The caller makes sure that four bytes are there.
uint32_t U32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The chunk "OB3D" of the object at pos: its sub-chunks end to end after the mesh frames (whose
// length a separate write gives), and as many child chunks as its child count, each checked
// against the saved children in order.
void CheckObjectChunk(const L3DObject& o, const uint8_t* p, uint32_t pos, uint32_t end)
{
    // The header must fit before its length is read; pos must not exceed end.
    if (end - pos < 8 || U32At(p + pos + 4) > end - pos - 8)
        __builtin_trap();
    // Animated objects write their own chunk ("OANI").
    if (U32At(p + pos) != ChunkTag("OB3D"))
        return;
    const uint32_t stop = pos + 8 + U32At(p + pos + 4);
    // Skips the 8-byte header and the first 8 bytes of the payload, which aren't checked.
    uint32_t at = pos + 16;
    for (int s = 0; s < 2; ++s) {
        if (stop - at < 2)
            __builtin_trap();
        // Two length-prefixed fields in a row: a 16-bit length, then that many bytes.
        at += 2 + (p[at] | p[at + 1] << 8);
    }
    if (stop - at < 14)
        __builtin_trap();
    // The child count is the first two bytes of a 14-byte block; the other twelve are passed over.
    const uint16_t count = uint16_t(p[at] | p[at + 1] << 8);
    at += 14;
    // The buffer holds no length for the mesh frames, so they are written once more and the size
    // of that copy is skipped. This needs the save to give the same size each time.
    MemoryOutputStream frames;
    {
        QsbChunkWriter w(frames);
        o.SaveMeshFrames(w);
    }
    if (stop - at < frames.GetSize())
        __builtin_trap();
    at += frames.GetSize();
    // OLOC, OKEY, OSHA, OCLO and OUSE, then the children.
    for (int k = 0; k < 5; ++k) {
        // Same order as above: room for the header first, then the length against what is left
        // after it.
        if (stop - at < 8 || U32At(p + at + 4) > stop - at - 8)
            __builtin_trap();
        at += 8 + U32At(p + at + 4);
    }
    // Only children that report themselves as saved are counted, since the others have no chunk to
    // match.
    std::vector<const L3DObject*> saved;
    o.ForEachChild([&](L3DObject* c) {
        if (c->IsSaved())
            saved.push_back(c);
    });
    if (saved.size() != count)
        __builtin_trap();
    for (const L3DObject* c : saved) {
        // The parent's end is the limit for each child. The call checks the child's header even
        // for an animated object, so its length can be used to step over it.
        CheckObjectChunk(*c, p, at, stop);
        at += 8 + U32At(p + at + 4);
        // A clone names its source after its chunk.
        if (c->CloneSource()) {
            if (stop - at < 2 || uint32_t(p[at] | p[at + 1] << 8) > stop - at - 2)
                __builtin_trap();
            at += 2 + (p[at] | p[at + 1] << 8);
        }
    }
    // Left-over bytes count as an error just as an overrun does.
    if (at != stop)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    // Must outlive the world, which keeps a pointer to it; locals are destroyed in reverse order.
    LAPICLBK driver;
    L3DWorld world;
    world.driver = &driver;
    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        // Earlier steps may have deleted objects, so no pointer is carried from one step to the
        // next.
        const std::vector<L3DObject*> all = Objects(world);
        L3DObject* a = Pick(all, in.U8());
        const uint8_t op = in.U8() % 18;
        // Only operations 0 and 1, which create objects, can work on an empty world.
        if (!a && op > 1)
            continue;
        switch (op) {
        case 0:
        case 1: {
            char text[24];
            const uint8_t k = in.U8();
            // Below 100 the name comes from the table: 57 gives entry 7, "NoName". Otherwise it is
            // the text buffer, which is filled on the next line, before the constructor reads it.
            const char* name = k < 100 ? kNames[k % 10] : text;
            Name(in, text, sizeof text);
            L3DObject* o = op == 0 ? new L3DObject(name, &world) : new L3DObject_Animation(name, &world);
            world.AddObject(o, in.U8() & 1);
            break;
        }
        case 2: {
            auto* p = new LPolygon(a);
            // The maximum, 3 to 5, and the number added, 0 to 5, are independent, so a polygon may
            // stay short or be offered a vertex too many.
            p->maxVertices = 3 + in.U8() % 3;
            const int n = in.U8() % 6;
            for (int i = 0; i < n; ++i)
                p->AddVertexCoords(in.Value(), in.Value(), in.Value(), 0, 0, 0, 0);
            // A non-zero result means that the object did not take the polygon, so it is still
            // ours to delete.
            if (a->AddPolygon(p, in.U8() & 1) != 0)
                delete p;
            break;
        }
        case 3: {
            const uint8_t k = in.U8();
            // Bit 0 asks for no parent; otherwise the higher bits choose one, so k = 6 gives index
            // 3. That may be the object itself or one of its descendants. Nothing may touch the
            // object after this call.
            a->SetParent(k & 1 ? nullptr : Pick(all, k >> 1), in.U8() & 1);  // may delete a
            break;
        }
        case 4:
            world.RemoveObject(a);
            break;
        case 5:
            // The frame to remove is 9999 or a signed byte, so negative indices and ones past the
            // end both occur.
            if (in.U8() & 1)
                a->AddMeshFrame();
            else
                a->RemoveMeshFrame(in.U8() & 1 ? 9999 : int32_t(int8_t(in.U8())), 1);
            break;
        case 6:
        case 7: {
            auto* animated = dynamic_cast<L3DObject_Animation*>(a);
            // Operation 7 works on the keyframe list of an animated object. For any other object
            // it falls back to the object's own list, as operation 6 does.
            LAnimationList& list = op == 7 && animated ? static_cast<LAnimationList&>(animated->keyframes) : *a;
            char text[24];
            Name(in, text, sizeof text);
            // The fixed name comes up often enough for a later step to find a sequence that an
            // earlier one added.
            const char* name = in.U8() & 1 ? "Main" : text;
            switch (in.U8() % 6) {
            case 0:
                list.AddSequence(name, in.U8(), int8_t(in.U8()), int8_t(in.U8()), 0, int8_t(in.U8()), 0, 0);
                break;
            case 1:
                list.SelectSequence(name);
                break;
            case 2:
                list.RemoveSequence(name);
                break;
            case 3:
                list.SelectNextSequence();
                break;
            default:
                // The flags become 0 or 2 and are set before the frame, so SetFrame runs under
                // them.
                list.listFlags = in.U8() & 2;
                list.SetFrame(int8_t(in.U8()));  // may evaluate the children's tracks
                break;
            }
            break;
        }
        case 8:
            AddTrack(in, *a);
            break;
        case 9:
            a->SetStatic(in.U8() & 1);
            break;
        case 10:
            // -1 is forced for 16 of the 256 byte values; the signed byte on the other path can be
            // negative or beyond the list too.
            if (in.U8() < 16)
                world.RemoveObjectAt(-1);
            else
                world.RemoveObjectAt(int8_t(in.U8()));
            break;
        case 11: {
            MemoryOutputStream stream;
            {
                // The inner scope destroys the writer before the buffer is examined; the other
                // saves here do the same.
                QsbChunkWriter w(stream);
                a->SaveMeshAnimation(w);
            }
            CheckChunks(stream);
            MemoryOutputStream object;
            {
                QsbChunkWriter w(object);
                a->Save(w, 0);
            }
            uint32_t end = object.GetSize();
            // A clone names its source after its chunk: a u16 length and the characters.
            if (a->CloneSource() && end > 0) {
                const uint8_t* p = object.GetData();
                if (end < 8 || U32At(p + 4) > end - 8)
                    __builtin_trap();
                const uint32_t chunk = 8 + U32At(p + 4);
                // Here the name must reach exactly to the end of the buffer, as nothing follows
                // it. A payload of 40 and a name of 5 give 55 bytes: the chunk ends at 48, and 55
                // - 48 - 2 = 5.
                if (end - chunk < 2 || uint32_t(p[chunk] | p[chunk + 1] << 8) != end - chunk - 2)
                    __builtin_trap();
                // Cut back to the chunk alone, because the object check expects its limit without
                // the trailing name.
                end = chunk;
            } else {
                CheckChunks(object);
            }
            // An object that writes nothing leaves an empty buffer, which is accepted.
            if (end > 0)
                CheckObjectChunk(*a, object.GetData(), 0, end);
            break;
        }
        case 12:
            a->SetPosition(in.Value(), in.Value(), in.Value());
            break;
        case 13:
            a->SetAngles(in.Value(), in.Value(), in.Value(), in.U8() & 1);
            break;
        case 14:
            a->Scale(in.Value(), in.Value(), in.Value());
            a->Update(nullptr);
            break;
        case 16:
            // Clones and copies join the world (clones first); copies of copies of a tree grow
            // it twice over each time, so the world is kept small.
            if (all.size() > 200)
                break;
            // The result isn't kept; the next step finds it when it lists the world again.
            if (in.U8() & 1)
                a->Clone(nullptr);
            else
                a->Copy(nullptr);
            break;
        case 17: {
            const int on = in.U8() & 1;
            switch (in.U8() % 3) {
            case 0:
                a->SetWireframe(on);
                break;
            case 1:
                a->SetFlat(on);
                break;
            default:
                a->SetMapped(on);
                break;
            }
            break;
        }
        // Only operation 15 gets here. It opens a second choice of rarer operations, where value 4
        // advances the frame.
        default:
            switch (in.U8() % 8) {
            case 5:
                L3DCamera::Create(&world, nullptr)->SetPosition(in.Value(), in.Value(), in.Value());
                world.ShowCameras(in.U8() & 1);
                break;
            case 6:
                // The first camera is made current just before a removal, so that the removal can
                // hit it.
                world.currentCamera = world.cameras->GetCameraAt(0);
                world.cameras->RemoveCameraAt(in.U8() < 16 ? -1 : int8_t(in.U8()));
                // After the removal the current camera must be null or still in the list, never a
                // pointer to a camera that is gone.
                if (world.currentCamera && !world.cameras->FindNode(world.currentCamera))
                    __builtin_trap();
                break;
            case 7: {
                world.SetBackgroundRect(in.Value(), in.Value(), in.Value(), in.Value());
                MemoryOutputStream stream;
                {
                    QsbChunkWriter w(stream);
                    // World and cameras go into one buffer, back to back, and must still read as a
                    // plain run of chunks.
                    world.SaveWorld(w, 0);
                    world.SaveCameras(w, 0);
                }
                CheckChunks(stream);
                break;
            }
            case 0:
                a->Hide(1);
                break;
            case 1:
                a->Show();
                break;
            case 2:
                a->ShowBoundingBox(1, 1);
                break;
            case 3:
                a->SetCollision(1);
                break;
            default:
                a->NextFrame();
                break;
            }
        }
    }
    return 0;
}
