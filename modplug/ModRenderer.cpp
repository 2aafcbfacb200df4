/*
 * Renders a module tick by tick. Render calls NextTick whenever the current tick is used up, then
 * mixes the tick in chunks. NextTick moves the sequence on and either starts a row, which triggers
 * notes and applies their immediate effects, or runs the effects that continue through the row;
 * then it works out each channel's step and the tick's length. A channel's period and volume last
 * from tick to tick, while outPeriod and outVolume are what the mixer hears for one tick. BeginRow
 * and EndRow of the sequence are called in pairs, also where rows are only walked and not played.
 */
#include "modplug/ModRenderer.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The periods of three octaves from C at finetune 0; the clock that they divide is the PAL one.
constexpr int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
constexpr uint64_t kPeriodClock = 3546895;
// 65536 × 2^(-f/96), for finetunes f from -8 to 7.
constexpr int kFinetuneScale[16] = {69433, 68933, 68438, 67945, 67456, 66971, 66489, 66011,
                                    65536, 65065, 64596, 64132, 63670, 63212, 62757, 62306};
// 255 × sin(πi/32): half a period of the vibrato and tremolo waves.
constexpr int kSine[32] = {0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212, 225, 236, 244, 250, 254,
                           255, 254, 250, 244, 236, 225, 212, 197, 180, 162, 142, 120, 98,  74,  50,  25};
constexpr int kMinPeriod = 28;
constexpr int kMaxPeriod = 32767;

// Scales a period with rounding: 428 at finetune -8 gives 428 × 69433 / 65536, or 453, the table's
// next semitone down.
int Tune(int period, int finetune) { return (period * kFinetuneScale[finetune + 8] + 32768) >> 16; }

// On a tie the earlier entry, with the longer period, wins.
int NearestNote(int period) {
  int best = 0;
  for (int i = 1; i < 36; ++i)
    if (std::abs(kPeriods[i] - period) < std::abs(kPeriods[best] - period)) best = i;
  return best;
}

// The wave's value at a position of 0 to 63: sine, falling ramp or square.
int Wave(uint8_t wave, uint8_t position) {
  // The low five bits run through half a wave and bit 5 flips the sign. Only the low two bits of
  // the wave number choose the shape, and 3 gives the sine too.
  const int half = position & 31;
  int value = (wave & 3) == 1 ? 255 - half * 8 : (wave & 3) == 2 ? 255 : kSine[half];
  return position & 32 ? -value : value;
}

void SlideVolume(ModRenderer::Channel& channel, uint8_t param) {
  // The upward nibble wins when both are set: 0x23 adds 2 and ignores the 3.
  const int up = param >> 4, down = param & 0x0F;
  channel.volume = std::clamp(channel.volume + (up ? up : -down), 0, 64);
}

void SlideToTarget(ModRenderer::Channel& channel) {
  // A target of 0 means that no slide has been aimed yet. Otherwise the slide stops on the target:
  // from 428 to 404 at speed 10 it passes 418 and 408 and ends at 404.
  if (!channel.target) return;
  if (channel.period < channel.target)
    channel.period = std::min(channel.period + channel.portaSpeed, channel.target);
  else
    channel.period = std::max(channel.period - channel.portaSpeed, channel.target);
}

} // namespace

ModRenderer::ModRenderer(const ModModule& module) : m_module(module) {
  int channels = std::max(module.GetChannels(), 1);
  // Finds the smallest shift for which 2 << shift covers the channels: 1 for 4 channels, 4 for 32.
  // Mix divides the sum by it.
  m_shift = 0;
  while ((2 << m_shift) < channels) ++m_shift;
  SetPosition(0);
}

void ModRenderer::SetPosition(int32_t position) {
  m_sequence.Reset();
  m_tick = 0;
  m_rowStarted = false;
  m_tickLeft = 0;
  m_tickRemainder = 0;
  m_finished = m_module.IsEmpty();
  for (int i = 0; i < ModModule::kMaxChannels; ++i) {
    m_channels[i] = Channel();
    // Left, right, right, left, with a quarter of each side in the other.
    m_channels[i].pan = (i & 3) == 0 || (i & 3) == 3 ? 64 : 192;
  }
  if (m_finished) return;
  // The module is not empty here, so the upper bound is at least 63.
  position = std::clamp(position, 0, GetMaxPosition() - 1);
  ModSequence walk;
  while (walk.GetOrder() * ModModule::kRows + walk.GetRow() != position) {
    walk.BeginRow(m_module);
    // A row that the song never reaches: from the start.
    if (!walk.EndRow(m_module)) return;
  }
  // Taken over only once the row is reached; until then m_sequence stays at the start, which is
  // what the early return relies on.
  m_sequence = walk;
}

uint32_t ModRenderer::GetSongSeconds(const ModModule& module) {
  if (module.IsEmpty()) return 0;
  ModSequence walk;
  uint64_t samples = 0;
  do {
    walk.BeginRow(module);
    // A tick lasts 2.5 / tempo seconds, so a row of 6 ticks at tempo 125 adds 6 × 240000 / 250 =
    // 5760 samples, or 0.12 s.
    samples += static_cast<uint64_t>(walk.GetRowTicks()) * kRate * 5 / (static_cast<uint64_t>(walk.GetTempo()) * 2);
  } while (walk.EndRow(module));
  return static_cast<uint32_t>(samples / kRate);
}

uint32_t ModRenderer::Render(int16_t* out, uint32_t frames) {
  uint32_t done = 0;
  while (done < frames) {
    if (m_tickLeft == 0 && !NextTick()) break;
    // The chunk limit keeps Mix inside m_mix. A tick of 960 samples is mixed as 256, 256, 256 and
    // 192 if the caller has room.
    const uint32_t n = std::min({frames - done, m_tickLeft, kChunk});
    Mix(out + 2 * done, n);
    done += n;
    m_tickLeft -= n;
  }
  return done;
}

bool ModRenderer::NextTick() {
  if (m_finished) return false;
  // m_rowStarted is false before the first row, so the tick count does not advance until a row has
  // begun.
  if (m_rowStarted && ++m_tick >= m_sequence.GetRowTicks()) {
    m_tick = 0;
    if (!m_sequence.EndRow(m_module)) {
      m_finished = true;
      return false;
    }
    m_rowStarted = false;
  }
  const int channels = m_module.GetChannels();
  for (int i = 0; i < channels; ++i) {
    // Starting again from the lasting values keeps vibrato, tremolo and arpeggio from adding up
    // over ticks. It has to precede StartRow, which may overwrite both.
    m_channels[i].outPeriod = m_channels[i].period;
    m_channels[i].outVolume = m_channels[i].volume;
  }
  if (!m_rowStarted) {
    m_sequence.BeginRow(m_module);
    StartRow();
    m_rowStarted = true;
  } else {
    // If a row lasts longer than its speed, the tick number that the effects see starts again from
    // 0.
    for (int i = 0; i < channels; ++i) TickEffects(m_channels[i], m_tick % m_sequence.GetSpeed());
  }
  for (int i = 0; i < channels; ++i) {
    Channel& channel = m_channels[i];
    const int period = std::clamp(channel.outPeriod, kMinPeriod, kMaxPeriod);
    // A 32.32 step in source samples per output sample: period 428 gives about 0.173, or 8287 Hz.
    // A period of 0 gives step 0, which Mix skips.
    channel.step = channel.outPeriod > 0 ? (kPeriodClock << 32) / (static_cast<uint64_t>(period) * kRate) : 0;
    channel.outVolume = std::clamp(channel.outVolume, 0, 64);
  }
  // Samples per tick: 2.5 s / tempo, the remainder carried so that no time is lost.
  const uint32_t perTempo = static_cast<uint32_t>(m_sequence.GetTempo()) * 2;
  // At tempo 130 this is 240000 / 260 = 923 with 20 left over; the remainders make the thirteenth
  // tick 924 long.
  const uint32_t total = kRate * 5 + m_tickRemainder;
  m_tickLeft = total / perTempo;
  m_tickRemainder = total % perTempo;
  return true;
}

void ModRenderer::StartRow() {
  const ModNote* notes = m_module.GetRow(m_module.GetPatternAt(m_sequence.GetOrder()), m_sequence.GetRow());
  for (int i = 0; i < m_module.GetChannels(); ++i) {
    Channel& channel = m_channels[i];
    const ModNote& note = notes[i];
    channel.effect = note.effect;
    channel.param = note.param;
    channel.delayed = ModNote();
    // A delayed note is put aside whole, and TickEffects triggers it on the given tick. A delay of
    // 0 plays at once.
    if (note.effect == 0x0E && (note.param >> 4) == 0x0D && (note.param & 0x0F)) {
      channel.delayed = note;
      continue;
    }
    Trigger(channel, note);
    RowEffects(channel, note);
  }
}

// A sample number without a note only resets volume and finetune, and a note without a number uses
// the channel's last sample.
void ModRenderer::Trigger(Channel& channel, const ModNote& note) {
  if (note.sample) {
    channel.sample = &m_module.GetSample(note.sample);
    channel.volume = channel.outVolume = channel.sample->volume;
    channel.finetune = channel.sample->finetune;
  }
  // Turns the nibble into a signed value: 7 stays 7, 15 becomes -1.
  if (note.effect == 0x0E && (note.param >> 4) == 5) channel.finetune = ((note.param & 0x0F) ^ 8) - 8;
  if (!note.period || !channel.sample) return;
  const int tuned = std::max(Tune(note.period, channel.finetune), 1);
  // Slides to a note set only the target, so the sample plays on from where it is.
  if (note.effect == 0x03 || note.effect == 0x05) {
    channel.target = tuned;
    return;
  }
  channel.period = channel.outPeriod = tuned;
  // Uses the untuned period, because the arpeggio applies the finetune to the table entry itself.
  channel.noteIndex = NearestNote(note.period);
  channel.position = 0;
  channel.active = true;
  // Wave numbers from 4 up keep their position across notes.
  if (channel.vibratoWave < 4) channel.vibratoPos = 0;
  if (channel.tremoloWave < 4) channel.tremoloPos = 0;
  if (note.effect == 0x09) {
    if (note.param) channel.offset = note.param;
    // The offset counts blocks of 256 samples, so 0x10 starts at sample 4096. A parameter of 0
    // repeats the last offset.
    channel.position = static_cast<uint64_t>(channel.offset) << 40;
  }
}

void ModRenderer::RowEffects(Channel& channel, const ModNote& note) {
  const int x = note.param >> 4, y = note.param & 0x0F;
  switch (note.effect) {
  case 0x03:
    if (note.param) channel.portaSpeed = note.param;
    break;
  case 0x04:
    // Speed and depth are remembered separately, so a zero nibble keeps the earlier value.
    if (x) channel.vibratoSpeed = static_cast<uint8_t>(x);
    if (y) channel.vibratoDepth = static_cast<uint8_t>(y);
    break;
  case 0x07:
    if (x) channel.tremoloSpeed = static_cast<uint8_t>(x);
    if (y) channel.tremoloDepth = static_cast<uint8_t>(y);
    break;
  case 0x08: channel.pan = note.param; break;
  case 0x0C: channel.volume = channel.outVolume = std::min<int>(note.param, 64); break;
  case 0x0E:
    switch (x) {
    case 0x1: channel.period = channel.outPeriod = std::max(channel.period - y, kMinPeriod); break;
    case 0x2: channel.period = channel.outPeriod = std::min(channel.period + y, kMaxPeriod); break;
    case 0x4: channel.vibratoWave = static_cast<uint8_t>(y); break;
    case 0x7: channel.tremoloWave = static_cast<uint8_t>(y); break;
    case 0xA: channel.volume = channel.outVolume = std::min(channel.volume + y, 64); break;
    case 0xB: channel.volume = channel.outVolume = std::max(channel.volume - y, 0); break;
    case 0xC:
      if (y == 0) channel.volume = channel.outVolume = 0;
      break;
    default: break;
    }
    break;
  default: break;
  }
}

// Not called on a row's first tick, so a slide of 2 at speed 6 moves the period by 10 in a row.
void ModRenderer::TickEffects(Channel& channel, int tick) {
  const int x = channel.param >> 4, y = channel.param & 0x0F;
  switch (channel.effect) {
  case 0x00:
    // Cycles through the base note, x semitones up and y semitones up; on every third tick
    // outPeriod keeps the base period.
    if (channel.param && tick % 3) {
      const int index = std::min(channel.noteIndex + (tick % 3 == 1 ? x : y), 35);
      channel.outPeriod = Tune(kPeriods[index], channel.finetune);
    }
    break;
  case 0x01: channel.period = channel.outPeriod = std::max(channel.period - channel.param, kMinPeriod); break;
  case 0x02: channel.period = channel.outPeriod = std::min(channel.period + channel.param, kMaxPeriod); break;
  case 0x03:
  case 0x05:
    SlideToTarget(channel);
    channel.outPeriod = channel.period;
    if (channel.effect == 0x05) SlideVolume(channel, channel.param), channel.outVolume = channel.volume;
    break;
  case 0x04:
  case 0x06:
    // The swing goes only into outPeriod: depth 4 at the sine's peak adds 1020 >> 7 = 7.
    channel.outPeriod = channel.period + (Wave(channel.vibratoWave, channel.vibratoPos) * channel.vibratoDepth >> 7);
    channel.vibratoPos = (channel.vibratoPos + channel.vibratoSpeed) & 63;
    if (channel.effect == 0x06) SlideVolume(channel, channel.param), channel.outVolume = channel.volume;
    break;
  case 0x07:
    channel.outVolume = channel.volume + (Wave(channel.tremoloWave, channel.tremoloPos) * channel.tremoloDepth >> 6);
    channel.tremoloPos = (channel.tremoloPos + channel.tremoloSpeed) & 63;
    break;
  case 0x0A:
    SlideVolume(channel, channel.param);
    channel.outVolume = channel.volume;
    break;
  case 0x0E:
    if (x == 0x9 && y && tick % y == 0) channel.position = 0;
    if (x == 0xC && tick == y) channel.volume = channel.outVolume = 0;
    if (x == 0xD && tick == y) {
      Trigger(channel, channel.delayed);
      channel.outPeriod = channel.period;
      channel.outVolume = channel.volume;
    }
    break;
  default: break;
  }
}

void ModRenderer::MixChannel(Channel& channel, uint32_t frames) {
  const ModSample& sample = *channel.sample;
  const int8_t* data = sample.data.data();
  const bool loops = sample.Loops();
  // A looping sample ends at its loop end, so data behind the loop is never heard.
  const uint32_t end = loops ? sample.loopStart + sample.loopLength : static_cast<uint32_t>(sample.data.size());
  const int left = (256 - channel.pan) * channel.outVolume;
  const int right = channel.pan * channel.outVolume;
  uint64_t position = channel.position;
  const uint64_t step = channel.step;
  int32_t* mix = m_mix;
  for (uint32_t i = 0; i < frames; ++i) {
    uint32_t index = static_cast<uint32_t>(position >> 32);
    if (index >= end) {
      if (!loops) {
        channel.active = false;
        break;
      }
      // The modulo copes with steps longer than the loop: with start 100 and length 50, index 155
      // becomes 105. The fraction is kept so that the pitch stays even.
      index = sample.loopStart + (index - sample.loopStart) % sample.loopLength;
      position = static_cast<uint64_t>(index) << 32 | (position & 0xFFFFFFFFu);
    }
    const int s0 = data[index];
    // The neighbour of the last sample is the loop start, or the sample itself when there is no
    // loop, so nothing is read past the end.
    const int s1 = index + 1 < end ? data[index + 1] : loops ? data[sample.loopStart] : s0;
    const int s = s0 * 256 + (s1 - s0) * static_cast<int>((position >> 24) & 0xFF);
    // Pan and volume together reach at most 256 × 64 = 2^14, so the shift returns to the 16-bit
    // range.
    mix[2 * i] += (s * left) >> 14;
    mix[2 * i + 1] += (s * right) >> 14;
    position += step;
  }
  channel.position = position;
}

void ModRenderer::Mix(int16_t* out, uint32_t frames) {
  std::fill(m_mix, m_mix + 2 * frames, 0);
  for (int i = 0; i < m_module.GetChannels(); ++i) {
    Channel& channel = m_channels[i];
    if (channel.active && channel.sample && channel.step) MixChannel(channel, frames);
  }
  // Four channels at full level with the default panning sum to 65024, which the shift halves to
  // 32512. Panning effects can push a side higher, hence the clamp.
  for (uint32_t i = 0; i < 2 * frames; ++i) out[i] = static_cast<int16_t>(std::clamp(m_mix[i] >> m_shift, -32768, 32767));
}
