// Fuzz target: a track set built from the input as a scene reader builds one (any times,
// spline and ease values, flags, point-move counts and records), then the tangents, the
// matrix accumulation and evaluation of every track at times from the input.
#include <initializer_list>

#include "FuzzBytes.h"
#include "engine3d/KeyframeEvaluation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    LTrackSet* set = AllocTrackSet();
    for (int kind = 0; kind < kTrackKindCount; ++kind) {
        const uint8_t keys = in.U8() % 12;
        if (keys == 11)
            continue;  // no such track
        LTrack* track = set->tracks[kind] = AllocTrack();
        track->flags = in.U8() % 5;
        for (int k = 0; k < keys; ++k) {
            LTrackKey* key = AllocTrackKey();
            AppendTrackKey(track, key, int32_t(int16_t(in.U16())));
            if (in.U8() & 1)
                key->time = in.F32();  // equal, decreasing, NaN or huge
            key->tension = in.Value();
            key->bias = in.Value();
            key->continuity = in.Value();
            key->easeTo = in.Value();
            key->easeFrom = in.Value();
            for (float& v : key->value.m)
                v = in.Value();
            key->rotation = {in.Value(), in.Value(), in.Value(), in.Value()};
            key->pointMoveCount = int32_t(in.U8() % 8) - 1;
            const int records = in.U8() % 8;
            for (int r = 0; r < records; ++r)
                if (LPointMove* m = AddKeyPointMove(key))
                    *m = {int32_t(in.U16()), in.Value(), in.Value(), in.Value(), in.Value(), in.Value()};
        }
        if (in.U8() & 1)
            track->lastTime = in.F32();
    }
    for (int kind : {kTrackTranslate, kTrackScale, kTrackPointMove})
        ComputeVectorTangents(set->tracks[kind]);
    ComputeRotationTangents(set->tracks[kTrackRotate]);
    AccumulateMatrixKeys(set->tracks[kTrackMatrix]);

    float v[4];
    LQuaternion q;
    LMatrix m;
    LPointMove pm;
    for (int i = 0; i < 16 && !in.Empty(); ++i) {
        const float t = (in.U8() & 1) ? in.F32() : float(int16_t(in.U16())) * 0.5f;
        EvaluateVectorTrack(set->tracks[kTrackTranslate], t, v);
        EvaluateVectorTrack(set->tracks[kTrackScale], t, v);
        EvaluateRotationTrack(set->tracks[kTrackRotate], t, &q);
        EvaluateMatrixTrack(set->tracks[kTrackMatrix], t, &m);
        const int32_t n = GetPointMoveCount(set->tracks[kTrackPointMove]);
        for (int32_t r = -1; r <= n && r < 8; ++r)
            EvaluatePointMoveTrack(set->tracks[kTrackPointMove], t, r, &pm);
    }
    FreeTrackSet(set);
    return 0;
}
