// The script class Object as the other 3D classes hand it out: a located object over an engine
// mesh object, entered in its world's object list on its first change.
#pragma once

#include "script3d/CIWorldObject.h"

class CIObject : public CIWorldObject {
public:
    explicit CIObject(CInterpretor* interpretor);

    // The script object of an engine object (the one linked to it, a Position too), made and
    // linked on first use; null for none or when memory runs out.
    static CIWorldObject* FromEngineObject(CInterpretor* interpretor, CIWorld* world, L3DObject* object);
    // Animations of the object are not built: 0.
    int PlayAnimation(int) { return 0; }
};

void RegisterObjectClass();
