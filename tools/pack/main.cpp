// pack: makes an application container, or a packed player executable, from a folder.
//   pack FOLDER -o OUTPUT                         plain container file
//   pack FOLDER -o OUTPUT.exe --player PLAYER.exe [--trailer]
// A packed executable gets a copy of the module plug-in beside it when the player has one:
// the player loads it only from its own folder.
#include "tools/pack/ContainerWriter.h"
#include "tools/pack/FolderInput.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: pack FOLDER -o OUTPUT [--player PLAYER.exe [--trailer]]\n"
                 "  FOLDER holds manifest.txt and one sub-folder per bank.\n"
                 "  With --player the output is a copy of the player with the container appended,\n"
                 "  located by the offset word (default) or by an 8-byte trailer (--trailer).\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder, output, player;
    bool trailer = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (std::strcmp(argv[i], "--player") == 0 && i + 1 < argc)
            player = argv[++i];
        else if (std::strcmp(argv[i], "--trailer") == 0)
            trailer = true;
        else if (argv[i][0] != '-' && folder.empty())
            folder = argv[i];
        else
            return Usage();
    }
    if (folder.empty() || output.empty() || (trailer && player.empty()))
        return Usage();
    try {
        const Pack::Bytes container = Pack::WriteContainer(Pack::ReadAppFolder(folder));
        if (player.empty())
            Pack::WriteFileBytes(output, container);
        else
            Pack::WritePackedExecutable(player, container,
                                        trailer ? Pack::Locator::Trailer : Pack::Locator::OffsetWord, output);
        if (!player.empty()) {
            namespace fs = std::filesystem;
            const fs::path plugin = fs::absolute(player).parent_path() / "npmod32.dll";
            const fs::path beside = fs::absolute(output).parent_path() / "npmod32.dll";
            if (fs::exists(plugin) && !fs::equivalent(plugin.parent_path(), beside.parent_path()))
                fs::copy_file(plugin, beside, fs::copy_options::overwrite_existing);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pack: %s\n", e.what());
        return 1;
    }
    return 0;
}
