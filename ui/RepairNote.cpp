/*
 * Fills the message templates with line and column numbers; the note builds its list from the
 * wording for a single place.
 */
#include "ui/RepairNote.h"

#include <QStringList>

#include "res/DesktopTexts.h"

namespace zv {
namespace {

QString Text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

QString RepairNote::Place(const MangleRepair::Unrepaired& place) {
  return Text(res::kRepairPlace).arg(place.line).arg(place.column);
}

QString RepairNote::Note(const std::vector<MangleRepair::Unrepaired>& left) {
  if (left.empty()) return {};
  QStringList places;
  for (std::size_t i = 0; i < left.size() && i < kShownPlaces; ++i) places << Place(left[i]);
  // With five places, three are named, the ellipsis follows and the count still says 5; exactly
  // three get no ellipsis.
  if (left.size() > kShownPlaces) places << QStringLiteral("\u2026");
  const QString shown = places.join(QStringLiteral("; "));
  return left.size() == 1 ? Text(res::kRepairLeftOne).arg(shown)
                          : Text(res::kRepairLeftMany).arg(left.size()).arg(shown);
}

}  // namespace zv
