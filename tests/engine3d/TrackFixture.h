// Tracks built key by key as a scene reader builds them, freed with the fixture.
#pragma once

#include <initializer_list>

#include "engine3d/LTrack.h"

class TrackBuilder {
public:
    TrackBuilder() : set(AllocTrackSet()) {}
    ~TrackBuilder() { FreeTrackSet(set); }
    TrackBuilder(const TrackBuilder&) = delete;
    TrackBuilder& operator=(const TrackBuilder&) = delete;

    LTrack* Track(LTrackKind kind)
    {
        if (!set->tracks[kind])
            set->tracks[kind] = AllocTrack();
        return set->tracks[kind];
    }
    // Appends a key at frame with the given first value words.
    LTrackKey* Key(LTrackKind kind, int frame, std::initializer_list<float> value)
    {
        LTrackKey* k = AllocTrackKey();
        int i = 0;
        for (float v : value)
            k->value.m[i++] = v;
        AppendTrackKey(Track(kind), k, frame);
        return k;
    }

    LTrackSet* set;
};
