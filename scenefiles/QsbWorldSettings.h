// The world settings chunk of binary scene files.
#pragma once

#include <cstdint>

class L3DWorld;
class QsbChunkReader;
class QsbChunkWriter;

void SaveWorldSettings(QsbChunkWriter& writer, const L3DWorld& world);
// The fields after the chunk's header.
void ReadWorldSettings(QsbChunkReader& reader, L3DWorld& world);
