#include "ui/OptionsDlg.h"

namespace zv {

COptionsDlg::COptionsDlg(QWidget* parent) : TemplateDialog(res::IDD_OPTIONS, parent) {}

void COptionsDlg::DoDataExchange(bool save) {
  ExchangeRadio(save, kTargetGroup, m_nTargetIndex);
  ExchangeRadio(save, kSourceGroup, m_nSourceIndex);
  ExchangeCheck(save, res::IDC_CAPITALS, m_bCapitals);
  ExchangeCheck(save, res::IDC_SWISS, m_bSwiss);
}

void COptionsDlg::OnInitDialog() { DoDataExchange(false); }

void COptionsDlg::accept() {
  DoDataExchange(true);
  TemplateDialog::accept();
}

}  // namespace zv
