// The disk side of the texture search that every World's texture manager uses when a scene
// read from disk names its texture images: the platform's file search, which the player
// installs. Without one no texture image is found on disk.
#pragma once

class TextureDirectory;

TextureDirectory* GetTextureDisk();
void SetTextureDisk(TextureDirectory* disk);
