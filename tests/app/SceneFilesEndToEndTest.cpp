// End to end: a packed program builds a world on a Surface (a brick and a camera), saves it as
// a binary scene on disk with the World's Save, then a World made from that file draws on its
// Window through a new Camera; the program reports the frame's pixels and what the file
// brought back through a file.
#include "tests/app/PackedPlayer.h"
#include "tests/app/WindowsPath.h"
#include "tools/pack/ContainerWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::string Script(const std::string& folder)
{
    return "D = '" + folder + "';\n"
           "Display.SetDisplayInterface(Display.SOFTWARE);\n"
           "s = New Surface(64, 48, 32); w = New World(s); c = New Camera(w, s);\n"
           "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400); b.SetName('Saved brick');\n"
           "w.Save(D + '/level.qsb');\n"
           "win = New Window('Scene files end to end', 320, 240, 10, 10);\n"
           "v = New World(win, D + '/level.qsb'); k = New Camera(v, win); k.SetBackgroundColor(0x00FF00);\n"
           "Program.Wait(300);\n"
           "o = v.GetObject('saved brick');\n"
           "r = New File(); r.Create(D + '/result.txt');\n"
           "r.WriteLn(win.GetPixel(160, 120) + ' ' + win.GetPixel(2, 2) + ' ' + v.GetNObjects() + ' ' + o.GetZ() +"
           " ' ' + Disk.Exist(D + '/level_textures')); r.Close();\n"
           "Program.End();\n";
}

}  // namespace

TEST(SceneFilesEndToEnd, SavedSceneLoadsIntoAWorldAndDraws)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    const ScratchFolder scratch("packed_scene_files");
    const std::string& folder = scratch.path;
    const char* exe = "scene_files.exe";
    Pack::AppModel app = PackedApplication(Script(scratch.script).c_str());
    Pack::WritePackedExecutable(WindowsPath(PLAYER_EXE), Pack::WriteContainer(app), Pack::Locator::Trailer, exe);
    RunningPlayer player(exe);
    ASSERT_TRUE(player.Started());
    if (!WaitForFile(folder + "\\result.txt"))
        FAIL() << "the application never reported: " << player.Finish();
    Sleep(200);
    // The brick in the default material's blue, the background green, one object at z 400,
    // and the save's texture folder beside the file.
    EXPECT_EQ(ReadText(folder + "\\result.txt"), "255 65280 1 400 1\r\n");
    EXPECT_EQ(player.Finish(), "");
    EXPECT_EQ(player.ExitCode(), 0u);
    DeleteFileA((folder + "\\result.txt").c_str());
    DeleteFileA((folder + "\\level.qsb").c_str());
    RemoveDirectoryA((folder + "\\level_textures").c_str());
    RemoveDirectoryA(folder.c_str());
    DeleteFileA(exe);
}
