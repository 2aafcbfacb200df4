// The world settings chunk of binary scene files, read back (the scene model writes it).
#pragma once

class L3DWorld;
class QsbChunkReader;

// The fields after the chunk's header, then the nested "BKGD" (the background material and
// rectangle) and "OUSE" (the world's user value).
void ReadWorldSettings(QsbChunkReader& reader, L3DWorld& world);
