// The script class Vector: a 3D vector of four floats (w carried along) for the 3D classes,
// with the reader through which 3D members accept a vector argument. Full player only.
#pragma once

#include "core/CIBaseClassImpl.h"

// Reads a vector from argument i on: a Vector object (its four components), an array (its
// elements 0 to 2) or three numbers; omitted arguments and elements read as 0, w as 0.
void ReadVectorArg(CInterpretor* interpretor, int i, float out[4]);

class CIVector : public CIBaseClassImpl {
public:
    explicit CIVector(CInterpretor* interpretor);

    void Execute(int memberId) override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }
    // Reads the vector of New's arguments.
    void Construct() override;

    // A new live Vector holding a copy of the four components; null when memory runs out.
    static CIVector* CreateFromEngineVector(CInterpretor* interpretor, const float vector[4]);

    const float* GetComponents() const { return m_v; }

private:
    float m_v[4] = {0, 0, 0, 0};  // x, y, z, w
};

// Registers the member table and the maker.
void RegisterVectorClass();
