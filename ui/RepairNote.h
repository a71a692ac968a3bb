// How the dialogs tell the places a repair had to leave as they were: one place ("Zeile 3,
// Spalte 9") for the preview's rows, and the short note on a converted file for the summary
// of a run, which names the first few places only.
#pragma once

#include <QString>
#include <vector>

#include "engine/MangleRepair.h"

namespace zv {

class RepairNote {
 public:
  // The places the note names; more are counted and shown as "…".
  static constexpr std::size_t kShownPlaces = 3;

  static QString Place(const MangleRepair::Unrepaired& place);
  // "Umgewandelt, 2 Stellen nicht repariert (Zeile 3, Spalte 9; Zeile 5, Spalte 1)"; empty
  // when nothing was left.
  static QString Note(const std::vector<MangleRepair::Unrepaired>& left);
};

}  // namespace zv
