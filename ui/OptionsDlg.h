// The options dialog: source and target representation of a run, as the positions of the
// chosen buttons in their groups (option indexes). The conversion run maps them to text types.
#pragma once

#include <cstdint>

#include "ui/TemplateDialog.h"

namespace zv {

class COptionsDlg : public TemplateDialog {
  Q_OBJECT
 public:
  // First controls of the two radio groups.
  static constexpr int kTargetGroup = 1004;
  static constexpr int kSourceGroup = 1008;

  explicit COptionsDlg(QWidget* parent = nullptr);

  // 0 DOS, 1 Windows, 2 Mac-OS, 3 "sz", 4 "ss", 5 UTF-8; -1 none.
  std::int32_t m_nTargetIndex = -1;
  // 0 Autodetect, 1 DOS, 2 Windows, 3 Mac-OS, 4 "sz", 5 "ss", 6 UTF-8; -1 none.
  std::int32_t m_nSourceIndex = -1;

  void accept() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(bool save);
};

}  // namespace zv
