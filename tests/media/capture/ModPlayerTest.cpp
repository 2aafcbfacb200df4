// Packed programs make MODPlayers in the player under Wine without the plug-in beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/media/capture/PackedPlayer.h"

TEST(ModPlayerPlayer, WithoutThePluginConstructionRaises106) {
  EXPECT_EQ(RunPlayer("if (Program.IsModPlugInstalled()) x = 1 / 0; p = New MODPlayer(\"a.mod\");", {}), 106u);
}
