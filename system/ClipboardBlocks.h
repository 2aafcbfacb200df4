// What the Clipboard class reads from blocks that other programs filled: a zero-terminated
// text and a packed DIB, both bounded by the block's size.
#pragma once

#include "surface/DibHeader.h"

#include <cstddef>

// The length of the text at the start of a block: up to its terminator, or the whole block
// when it has none.
size_t ClipboardTextLength(const void* block, size_t size);

// The header of the packed DIB that fills a block, when its 40-byte header, its colour table
// or masks and the rows its width, height and bit count call for lie inside the block; null
// otherwise. The block must be aligned for the header.
const BitmapInfoHeader* CheckPackedDib(const void* block, size_t size);
