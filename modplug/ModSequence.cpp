/*
 * Walks a module's order list row by row. BeginRow reads the row's commands into pending fields,
 * the getters then describe the row, and EndRow turns those fields into the next row, so the two
 * calls must alternate. EnterOrder is the one way into another order and marks it in m_played,
 * which ends the song instead of letting it circle.
 */
#include "modplug/ModSequence.h"

#include <algorithm>

namespace {

// Pattern loops may hold an order for at most this many rows, so that loops set against each
// other in two channels cannot play forever.
constexpr int kMaxRowsPerOrder = ModModule::kRows * 16;

} // namespace

void ModSequence::BeginRow(const ModModule& module) {
  m_delay = 0;
  m_jumpOrder = m_breakRow = m_loopTo = -1;
  const ModNote* notes = module.GetRow(module.GetPatternAt(m_order), m_row);
  for (int channel = 0; channel < module.GetChannels(); ++channel) {
    const ModNote& note = notes[channel];
    const int x = note.param >> 4, y = note.param & 0x0F;
    switch (note.effect) {
    case 0x0B:
      m_jumpOrder = note.param;
      break;
    case 0x0D:
      // The two hex digits are read as decimal: 0x15 means row 15, not 21, and a row past the
      // pattern becomes 0.
      m_breakRow = x * 10 + y;
      if (m_breakRow >= ModModule::kRows) m_breakRow = 0;
      break;
    case 0x0E:
      if (x == 6) {
        if (y == 0) {
          m_loopRow[channel] = m_row;
        } else if (m_loopCount[channel] == 0) {
          // With parameter 0x62 the first pass sets the count to 2 and jumps, the second leaves 1
          // and jumps, the third reaches 0 and goes on: three plays in all.
          m_loopCount[channel] = y;
          m_loopTo = m_loopRow[channel];
        } else if (--m_loopCount[channel] > 0) {
          m_loopTo = m_loopRow[channel];
        }
      } else if (x == 0x0E && m_delay == 0) {
        m_delay = y;
      }
      break;
    case 0x0F:
      // 0 would stop the song on some trackers and does nothing on others: nothing here.
      if (note.param >= 32)
        m_tempo = note.param;
      else if (note.param > 0)
        m_speed = note.param;
      break;
    default: break;
    }
  }
}

bool ModSequence::EnterOrder(const ModModule& module, int order) {
  if (order >= module.GetOrderCount() || m_played[order]) return false;
  m_played[order] = true;
  m_order = order;
  m_rowsInOrder = 0;
  std::fill(std::begin(m_loopRow), std::end(m_loopRow), 0);
  std::fill(std::begin(m_loopCount), std::end(m_loopCount), 0);
  return true;
}

bool ModSequence::EndRow(const ModModule& module) {
  if (++m_rowsInOrder >= kMaxRowsPerOrder) {
    m_row = 0;
    return EnterOrder(module, m_order + 1);
  }
  // A jump or break beats a pattern loop on the same row. Effect 0x0B with 0x05 and 0x0D with 0x10
  // together lead to order 5, row 10.
  if (m_jumpOrder >= 0 || m_breakRow >= 0) {
    const int row = std::max(m_breakRow, 0);
    if (!EnterOrder(module, m_jumpOrder >= 0 ? m_jumpOrder : m_order + 1)) return false;
    m_row = row;
    return true;
  }
  if (m_loopTo >= 0) {
    m_row = m_loopTo;
    return true;
  }
  if (++m_row < ModModule::kRows) return true;
  m_row = 0;
  return EnterOrder(module, m_order + 1);
}
