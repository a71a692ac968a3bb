// The options dialog: source and target representation of a run, as the positions of the
// chosen buttons in their groups (option indexes), which the conversion run maps to text types;
// below them the choices for restoring a transliterated source, the encoding of a
// transliteration, what to do with an existing target, and the words that keep their pairs.
#pragma once

#include <QString>
#include <cstdint>

#include "res/ControlIds.h"
#include "ui/TemplateDialog.h"

namespace zv {

class COptionsDlg : public TemplateDialog {
  Q_OBJECT
 public:
  // The two radio groups, by their first buttons.
  static constexpr int kTargetGroup = res::IDC_TARGET_DOS;
  static constexpr int kSourceGroup = res::IDC_SOURCE_AUTODETECT;

  explicit COptionsDlg(QWidget* parent = nullptr);

  // 0 DOS, 1 Windows, 2 Mac-OS, 3 "sz", 4 "ss", 5 UTF-8; -1 none.
  std::int32_t m_nTargetIndex = -1;
  // 0 Autodetect, 1 DOS, 2 Windows, 3 Mac-OS, 4 "sz", 5 "ss", 6 UTF-8; -1 none.
  std::int32_t m_nSourceIndex = -1;
  // Words written wholly in capitals are restored too (MUELLER -> MÜLLER).
  bool m_capitals = false;
  // Swiss text: ß is never written, "ss" and "sz" stay.
  bool m_swiss = false;
  // Text that a program read in the wrong encoding is repaired first (GrÃ¼ÃŸe -> Grüße).
  bool m_repair = false;
  // The encoding of a transliterated source (0 Automatisch) and target (0 wie Quelle), then
  // 1 DOS, 2 Windows, 3 Mac-OS, 4 UTF-8.
  std::int32_t m_sourceEncoding = 0;
  std::int32_t m_targetEncoding = 0;
  // An existing target: 0 ask, 1 overwrite, 2 skip.
  std::int32_t m_overwrite = 0;
  // The words that keep their pairs, one a line.
  QString m_keepWords;

  void accept() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(bool save);
};

}  // namespace zv
