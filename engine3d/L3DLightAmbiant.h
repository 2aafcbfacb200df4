// A world's ambient light: a directional diffuse light with colour, intensity and a night value
// that darkens the whole scene, lighting every vertex from its normal through the vertex's
// shading table.
#pragma once

#include <cstdint>

class L3DLight;
class L3DObject;
class L3DPoint;
class L3DWorld;
class QsbChunkWriter;

class L3DLightAmbiant {
public:
    // Colour bytes: red in bits 0-7, green 8-15, blue 16-23. The vector is taken with a world.
    L3DLightAmbiant(L3DWorld* world, const float vector[3], float intensity, float night, uint32_t colour);
    virtual ~L3DLightAmbiant() = default;

    // -99999 keeps intensity or night; the vector is taken with a world.
    void Set(const float vector[3], float intensity, float night);
    // Null does nothing; a zero vector leaves the unit vector at 0.
    void SetVector(const float vector[3]);
    void GetVector(float out[3]) const;
    void SetIntensity(float value);  // clamped to 0 .. 255
    int32_t GetIntensity() const { return m_intensity; }
    void SetNight(float value);  // clamped to 0 .. 100
    int32_t GetNight() const { return 100 - m_darkness; }
    void SetColor(uint32_t colour);
    uint32_t GetColor() const { return uint32_t(m_red) | uint32_t(m_green) << 8 | uint32_t(m_blue) << 16; }

    // The ambient step into the point's static colour set, the given static lights on top,
    // then the copy into its final set and its renderer record.
    void LightPoint(const L3DObject& object, L3DPoint& point, L3DLight* const* lights, int32_t count) const;
    // LightPoint for every point of the object's current vertex pool.
    void LightObjectStatic(L3DObject& object, L3DLight* const* lights, int32_t count) const;
    // The given dynamic lights into the final set of every point of the current pool, from the
    // static set when restart is set; nothing without restart and lights.
    void LightObjectDynamic(L3DObject& object, L3DLight* const* lights, int32_t count, int restart) const;
    // Every point of the current pool lit afresh by the ambient light and every light of the
    // world: the static ones into the static set, the dynamic ones into the final set.
    void LightObjectAll(L3DObject& object) const;
    // The "AMLI" chunk.
    virtual void Save(QsbChunkWriter& writer, uint32_t mask) const;

private:
    // The static set of a point lit by the ambient light alone.
    void AmbientStep(const float* matrix, L3DPoint& point) const;

    float m_vector[3] = {0, 0, 0};
    float m_unit[3] = {0, 0, 0};
    int32_t m_darkness = 100;  // 100 - night
    int32_t m_intensity = 0;
    uint8_t m_red = 0, m_green = 0, m_blue = 0;
    L3DWorld* m_world;
};
