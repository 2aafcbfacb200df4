// Ambient light and the ambient step of vertex lighting.
#include "engine3d/L3DLightAmbiant.h"

#include <cmath>

#include "engine3d/L3DLocation.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LRendererVertex.h"
#include "engine3d/ShadingTables.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Truncation of a value clamped to low .. high first, NaN counting as low.
int32_t ClampTrunc(float v, int32_t low, int32_t high)
{
    if (!(v > float(low)))
        return low;
    // The cast runs only on a value inside the range, since converting an out-of-range float to an
    // integer is undefined in C++.
    return v < float(high) ? int32_t(v) : high;
}

// Rounded to the nearest integer within 0 .. 255, NaN as 0.
int32_t RoundByte(double v)
{
    if (!(v > 0.0))
        return 0;
    return v < 255.0 ? int32_t(std::lround(v)) : 255;
}

void CopyToFinalSet(L3DPoint& point)
{
    for (int i = 0; i < 4; ++i)
        point.colour[i] = point.staticColour[i];
}

// The renderer record's diffuse colour follows the final set.
void RefreshRecord(L3DPoint& point)
{
    // A point may have no record. Red goes to bits 16-23 and blue to 0-7, the reverse of the order
    // SetColor takes.
    if (LRendererVertex* rv = point.rendererVertex)
        rv->colour = uint32_t(point.colour[3]) << 24 | uint32_t(point.colour[0]) << 16 |
                     uint32_t(point.colour[1]) << 8 | point.colour[2];
}

}  // namespace

L3DLightAmbiant::L3DLightAmbiant(L3DWorld* world, const float vector[3], float intensity, float night, uint32_t colour)
    : m_world(world)
{
    if (world)
        SetVector(vector);
    SetNight(night);
    SetIntensity(intensity);
    SetColor(colour);
}

void L3DLightAmbiant::Set(const float vector[3], float intensity, float night)
{
    if (m_world)
        SetVector(vector);
    if (night != kKeepValue)
        SetNight(night);
    if (intensity != kKeepValue)
        SetIntensity(intensity);
}

void L3DLightAmbiant::SetVector(const float vector[3])
{
    if (!vector)
        return;
    float length = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // The vector is kept as given for GetVector and Save, while AmbientStep reads the unit
        // copy: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
        m_vector[i] = vector[i];
        length += vector[i] * vector[i];
    }
    length = std::sqrt(length);
    // Dividing a zero vector by a zero length would give NaN; with this divisor the direction
    // simply drops out of the lighting.
    if (length == 0.0f)
        length = 0.0001f;
    for (int i = 0; i < 3; ++i)
        m_unit[i] = m_vector[i] / length;
}

void L3DLightAmbiant::GetVector(float out[3]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = m_vector[i];
}

void L3DLightAmbiant::SetIntensity(float value) { m_intensity = ClampTrunc(value, 0, 255); }

// Held as the remaining brightness in percent, so that AmbientStep can multiply by it: night 30 is
// stored as 70.
void L3DLightAmbiant::SetNight(float value) { m_darkness = 100 - ClampTrunc(value, 0, 100); }

void L3DLightAmbiant::SetColor(uint32_t colour)
{
    m_red = uint8_t(colour);
    m_green = uint8_t(colour >> 8);
    m_blue = uint8_t(colour >> 16);
}

void L3DLightAmbiant::AmbientStep(const float* R, L3DPoint& point) const
{
    const float* n = point.normal;
    float dot = 0.0f;
    // The normal is turned by the first three columns of each matrix row, leaving out the fourth,
    // and its dot product with the unit vector is summed row by row.
    for (int i = 0; i < 3; ++i)
        dot += (R[4 * i] * n[0] + R[4 * i + 1] * n[1] + R[4 * i + 2] * n[2]) * m_unit[i];
    // A unit normal along the vector gives 255 at intensity 0 and one against it gives 1;
    // intensity lifts both, and RoundByte caps the sum.
    const float level = dot * 127.0f + float(m_intensity) + 128.0f;
    // Night scales the level after the cap: a dot of 0 with intensity 50 gives 178, and at night
    // 50 the index is 89.
    const int32_t index = RoundByte(m_darkness * 0.01 * RoundByte(level));
    const int32_t* table = point.shadingTable ? point.shadingTable : ShadingTable(REFLECT_NORMAL);
    const uint32_t low = static_cast<uint8_t>(table[index]);
    // Adding 128 modulo 256 maps a signed byte onto 0 .. 255: low byte 128 gives shade 0, 0 gives
    // 128 and 127 gives 255.
    const uint32_t shade = (low + 128) & 255;
    point.staticColour[0] = uint8_t(m_red * shade / 255);
    point.staticColour[1] = uint8_t(m_green * shade / 255);
    point.staticColour[2] = uint8_t(m_blue * shade / 255);
    point.staticColour[3] = uint8_t(shade);
}

void L3DLightAmbiant::LightPoint(const L3DObject& object, L3DPoint& point, L3DLight* const* lights,
                                 int32_t count) const
{
    AmbientStep(object.worldMatrix.m, point);
    // AmbientStep overwrites the static set, so the lights must follow it and the copy must follow
    // them.
    for (int32_t i = 0; i < count; ++i)
        lights[i]->LightPointStatic(point);
    CopyToFinalSet(point);
    RefreshRecord(point);
}

void L3DLightAmbiant::LightObjectStatic(L3DObject& object, L3DLight* const* lights, int32_t count) const
{
    const LBasePoint* pool = object.GetPoints();
    if (!pool)
        return;
    for (int32_t i = 0; i < pool->count; ++i)
        LightPoint(object, *pool->GetPoint(i), lights, count);
}

void L3DLightAmbiant::LightObjectDynamic(L3DObject& object, L3DLight* const* lights, int32_t count,
                                         int restart) const
{
    const LBasePoint* pool = object.GetPoints();
    // With restart the loop runs even for no lights, which is how old dynamic light is taken off.
    // Without it the lights build on what the final set already holds, so a repeated call lights
    // twice.
    if (!pool || (!restart && count == 0))
        return;
    for (int32_t i = 0; i < pool->count; ++i) {
        L3DPoint& point = *pool->GetPoint(i);
        if (restart)
            CopyToFinalSet(point);
        for (int32_t k = 0; k < count; ++k)
            lights[k]->LightPointDynamic(point);
        RefreshRecord(point);
    }
}

void L3DLightAmbiant::LightObjectAll(L3DObject& object) const
{
    const LBasePoint* pool = object.GetPoints();
    if (!pool)
        return;
    const LBaseLight* manager = m_world ? m_world->lights.get() : nullptr;
    const LDataLinkNode* fixed = manager ? manager->staticLights.head : nullptr;
    const LDataLinkNode* moving = manager ? manager->dynamicLights.head : nullptr;
    const float* R = object.worldMatrix.m;
    for (int32_t i = 0; i < pool->count; ++i) {
        L3DPoint& point = *pool->GetPoint(i);
        AmbientStep(R, point);
        for (const LDataLinkNode* n = fixed; n; n = n->next)
            static_cast<const L3DLight*>(n->data)->LightPointStatic(point);
        CopyToFinalSet(point);
        for (const LDataLinkNode* n = moving; n; n = n->next)
            static_cast<const L3DLight*>(n->data)->LightPointDynamic(point);
        RefreshRecord(point);
    }
}

void L3DLightAmbiant::Save(QsbChunkWriter& writer, uint32_t) const
{
    const uint32_t start = writer.BeginChunk(ChunkTag("AMLI"), 0);
    // Night is written rather than the stored darkness, and both values fit 16 bits because the
    // setters clamp them.
    writer.WriteU16(uint16_t(GetNight()));
    writer.WriteU16(uint16_t(m_intensity));
    writer.WriteVector(m_vector[0], m_vector[1], m_vector[2]);
    writer.WriteU32(GetColor());
    writer.EndChunk(start);
}
