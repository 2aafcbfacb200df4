// The world parts of binary scene files read back: sound objects ("BSOU"), zones ("BZON"), the
// ambient light ("AMLI"), cameras ("CAME"), point lights ("BLIG"), textures no material uses ("TEXT") and blobs
// ("BBLO"). The scene model's own saves write them. Each reader starts after its section's
// header and leaves the position anywhere inside it: the walk seeks to the section's end.
#pragma once

class L3DObject;
class L3DWorld;
class LTexture;
class QsbChunkReader;
class QsbContext;

// "OLOC" after its header: position, angles and hot spot.
void ReadLocationChunk(QsbChunkReader& reader, L3DObject* object);
// "Nothing" is no texture; else the world's texture of that name, or one loaded from the file
// and named by the name, or by the file's title when the name is empty.
LTexture* FindOrLoadSceneTexture(L3DWorld& world, const char* file, const char* name);

// One "CAME": a new camera of the world with its focus, fog, name (from version 0x3FB33334)
// and location.
void ReadCamera(QsbContext& context);
void ReadSounds(QsbContext& context);
void ReadZones(QsbContext& context);
void ReadAmbientLight(QsbContext& context);
void ReadLights(QsbContext& context);
void ReadTextures(QsbContext& context);
void ReadBlobs(QsbContext& context);
