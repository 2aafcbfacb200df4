/*
 * Wraps one libopenmpt module: Load creates it from bytes, Render pulls samples and measures their
 * peak, and the position calls translate between the library's order and row and a single number.
 * m_finished is set by a short read and stops Render until Load or SetPosition clears it. RowsOf
 * expects a loaded module, which its callers check first.
 */
#include "modplug/ModSong.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdlib>

void ModSong::Destroy::operator()(openmpt_module* module) const { openmpt_module_destroy(module); }

bool ModSong::Load(const uint8_t* data, size_t size) {
  m_module.reset();
  m_finished = false;
  m_level = 0;
  m_seconds = 0;
  if (!data || !size) return false;
  // Dither would add noise of its own to every rendering: the output is the mix alone.
  const openmpt_module_initial_ctl settings[] = {{"dither", "0"}, {nullptr, nullptr}};
  m_module.reset(openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
                                                    nullptr, nullptr, nullptr, settings));
  if (!m_module) return false;
  // SetPosition relies on at least one order: with none, its clamp would have an upper bound of
  // -1, below the lower one.
  if (openmpt_module_get_num_orders(m_module.get()) <= 0) {
    m_module.reset();
    return false;
  }
  m_seconds = static_cast<int32_t>(openmpt_module_get_duration_seconds(m_module.get()));
  return true;
}

uint32_t ModSong::Render(int16_t* out, uint32_t frames) {
  if (!m_module || m_finished) return 0;
  const uint32_t got = static_cast<uint32_t>(openmpt_module_read_interleaved_stereo(m_module.get(), kRate, frames, out));
  m_finished = got < frames;
  int peak = 0;
  // Widened to int first, as the absolute value of -32768 does not fit 16 bits; that sample gives
  // level 100, while 32767 gives 99.
  for (uint32_t i = 0; i < got * 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(out[i])));
  m_level = peak * 100 / 32768;
  return got;
}

int32_t ModSong::RowsOf(int32_t order) const {
  return openmpt_module_get_pattern_num_rows(m_module.get(), openmpt_module_get_order_pattern(m_module.get(), order));
}

int32_t ModSong::GetPosition() const {
  if (!m_module) return 0;
  const int32_t order = openmpt_module_get_current_order(m_module.get());
  const int32_t rows = RowsOf(order);
  const int32_t row = openmpt_module_get_current_row(m_module.get());
  return order * kPositionsPerOrder + (rows > 0 ? row * kPositionsPerOrder / rows : 0);
}

int32_t ModSong::GetMaxPosition() const {
  return m_module ? openmpt_module_get_num_orders(m_module.get()) * kPositionsPerOrder : 0;
}

void ModSong::SetPosition(int32_t position) {
  if (!m_module) return;
  position = std::clamp(position, 0, GetMaxPosition() - 1);
  const int32_t order = position / kPositionsPerOrder;
  // The first row at or past the place: every row that GetPosition answers is found again.
  const int32_t rows = RowsOf(order);
  // Rounds up where GetPosition rounds down: row 5 of 48 is place 6, and (6 * 48 + 63) / 64 gives
  // 5 again.
  const int32_t row = (position % kPositionsPerOrder * rows + kPositionsPerOrder - 1) / kPositionsPerOrder;
  // Rounding up can pass the end: place 63 in a pattern of 32 rows gives 32, held to row 31.
  openmpt_module_set_position_order_row(m_module.get(), order, std::min(row, std::max(rows - 1, 0)));
  m_finished = false;
  m_level = 0;
}
