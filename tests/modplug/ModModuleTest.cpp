// Reading module files: signatures, order lists, patterns and samples, broken files refused.
#include <gtest/gtest.h>

#include "modplug/ModModule.h"
#include "tests/modplug/fixture/ModFixture.h"

namespace {

// Builds small module files in memory with ModWriter, damages some of them, and checks what
// ModModule::Load returns and what the module then holds. OneNoteSong feeds the signature and
// refusal tests, while the sample test writes its own file. A successful load is judged through
// the getters, a failed one by its result code and an empty module.
ModLoadResult LoadBytes(ModModule& module, const std::vector<uint8_t>& bytes) { return module.Load(bytes.data(), bytes.size()); }

std::vector<uint8_t> OneNoteSong(int channels, const std::string& signature) {
  ModWriter writer(channels, signature);
  writer.SetSample(1, SquareSample(50, 60), 0, 100);
  writer.SetNote(0, 0, 0, 428, 1);
  return writer.Bytes();
}

} // namespace

TEST(ModModule, SignaturesGiveTheChannelCount) {
  struct Case {
    const char* signature;
    int channels;  // 0: refused
  } cases[] = {
      {"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"4CHN", 4}, {"6CHN", 6}, {"8CHN", 8}, {"10CH", 10},
      {"32CH", 32}, {"33CH", 0}, {"0CHN", 0}, {"ABCD", 0}, {"M.K ", 0},
  };
  for (const Case& c : cases) {
    ModModule module;
    // A refused signature has no channel count, so its file is laid out for 4 channels and only
    // the signature can be at fault.
    const ModLoadResult result = LoadBytes(module, OneNoteSong(c.channels ? c.channels : 4, c.signature));
    if (c.channels) {
      EXPECT_EQ(result, ModLoadResult::Ok) << c.signature;
      EXPECT_EQ(module.GetChannels(), c.channels) << c.signature;
      EXPECT_EQ(module.GetRow(0, 0)[0].period, 428) << c.signature;
    } else {
      EXPECT_EQ(result, ModLoadResult::UnknownSignature) << c.signature;
      EXPECT_TRUE(module.IsEmpty()) << c.signature;
    }
  }
}

TEST(ModModule, BrokenFilesAreRefusedAndLeaveNoModule) {
  const std::vector<uint8_t> good = OneNoteSong(4, "M.K.");
  struct Case {
    const char* name;
    // With 4 channels the header takes 1084 bytes and a pattern 64 x 4 x 4 = 1024, so the two cut
    // files each end one byte short.
    std::vector<uint8_t> bytes;
    ModLoadResult result;
  } cases[] = {
      {"empty", {}, ModLoadResult::TooShort},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 1083), ModLoadResult::TooShort},
      {"pattern cut", std::vector<uint8_t>(good.begin(), good.begin() + 1084 + 1023), ModLoadResult::TruncatedPatterns},
      {"no orders", good, ModLoadResult::BadOrderList},
      {"129 orders", good, ModLoadResult::BadOrderList},
      // Entries past the song's length name patterns that the file must hold too.
      {"unused entry names a pattern", good, ModLoadResult::TruncatedPatterns},
  };
  // Byte 950 holds the number of orders and the order list starts at 952; 0 and 129 lie just
  // outside the valid 1 to 128.
  cases[3].bytes[950] = 0;
  cases[4].bytes[950] = 129;
  cases[5].bytes[952 + 100] = 1;
  for (const Case& c : cases) {
    ModModule module;
    // The good file goes in first, so an empty module afterwards shows that the failed load
    // dropped the earlier contents.
    ASSERT_EQ(LoadBytes(module, good), ModLoadResult::Ok);
    EXPECT_EQ(LoadBytes(module, c.bytes), c.result) << c.name;
    EXPECT_TRUE(module.IsEmpty()) << c.name;
  }
}

TEST(ModModule, SampleRecordsAreReadAndCutToTheData) {
  ModWriter writer;
  writer.SetSample(1, SquareSample(50, 60), 20, 80, 80, -1);  // volume above 64
  writer.SetSample(2, SquareSample(50, 60), 120, 40, 64, 7);  // loop past the end
  writer.SetSample(3, SquareSample(50, 60), 0, 100, 10, -8);  // cut by the end of the file
  writer.SetNote(0, 0, 0, 428, 1);
  std::vector<uint8_t> bytes = writer.Bytes();
  // Sample 3 is last in the file: it keeps 100 - 60 = 40 bytes, and its loop of 100 shrinks to the
  // same 40.
  bytes.resize(bytes.size() - 60);
  // The low nibble is still 1, so the number would be 0x20 + 1 = 33, beyond the format's 31
  // samples, and reads as 0.
  bytes[1084 + 0] |= 0x20;  // sample 33 in the note's high nibble: none
  ModModule module;
  ASSERT_EQ(LoadBytes(module, bytes), ModLoadResult::Ok);
  EXPECT_EQ(module.GetTitle(), "test song");
  EXPECT_EQ(module.GetOrderCount(), 1);
  EXPECT_EQ(module.GetRow(0, 0)[0].sample, 0);
  const ModSample& first = module.GetSample(1);
  EXPECT_EQ(first.volume, 64);
  EXPECT_EQ(first.finetune, -1);
  EXPECT_EQ(first.loopStart, 20u);
  EXPECT_EQ(first.loopLength, 80u);
  EXPECT_TRUE(first.Loops());
  EXPECT_EQ(module.GetSample(2).finetune, 7);
  EXPECT_FALSE(module.GetSample(2).Loops());
  const ModSample& third = module.GetSample(3);
  EXPECT_EQ(third.finetune, -8);
  EXPECT_EQ(third.data.size(), 40u);
  EXPECT_EQ(third.loopLength, 40u);
  EXPECT_EQ(third.data[0], 60);
  EXPECT_TRUE(module.GetSample(4).data.empty());
}
