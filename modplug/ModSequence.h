// The flow of a module's rows: the order and row being played, the speed (ticks per row) and
// tempo, and the commands that move between rows (jumps, breaks, pattern loops and delays).
// The song ends at the end of the order list or on a jump to an order already played.
#pragma once

#include <cstdint>

#include "modplug/ModModule.h"

class ModSequence {
public:
  // Back to the first row of the first order, speed 6, tempo 125.
  void Reset() { *this = ModSequence(); }
  // Reads the flow commands of the current row.
  void BeginRow(const ModModule& module);
  // Moves past the current row; false once the song has ended.
  bool EndRow(const ModModule& module);

  int GetOrder() const { return m_order; }
  int GetRow() const { return m_row; }
  int GetSpeed() const { return m_speed; }
  int GetTempo() const { return m_tempo; }
  // Ticks of the current row, pattern delay included.
  int GetRowTicks() const { return m_speed * (1 + m_delay); }

private:
  bool EnterOrder(const ModModule& module, int order);

  int m_order = 0;
  int m_row = 0;
  int m_speed = 6;
  int m_tempo = 125;
  int m_delay = 0;
  int m_jumpOrder = -1;
  int m_breakRow = -1;
  int m_loopTo = -1;
  int m_rowsInOrder = 0;
  int m_loopRow[ModModule::kMaxChannels] = {};
  int m_loopCount[ModModule::kMaxChannels] = {};
  bool m_played[128] = {true};  // the first order is entered at the start
};
