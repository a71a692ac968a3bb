// A modal dialog built from a numbered dialog template. Buttons IDOK and IDCANCEL call
// accept() and reject(), Esc and the close box call reject(); a dialog ends with done(IDOK)
// or done(IDCANCEL), so exec() returns IDOK (1) or IDCANCEL (2). OnInitDialog runs once,
// before the dialog is first shown.
#pragma once

#include <QDialog>

#include "ui/DialogBuilder.h"

class QButtonGroup;

namespace zv {

class TemplateDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TemplateDialog(int templateId, QWidget* parent = nullptr,
                          const DialogBuilder::LabelFactory& makeLabel = {});

  QWidget* Item(int id) const { return m_builder.Control(id); }
  template <class T>
  T* ItemAs(int id) const {
    return qobject_cast<T*>(Item(id));
  }
  QString ItemText(int id) const;
  void SetItemText(int id, const QString& text);
  const DialogBuilder& Builder() const { return m_builder; }

  // Radio exchange of the group beginning with control firstId: with save false the button
  // at position value is checked and all others cleared (a value out of range clears the
  // whole group); with save true value becomes -1, then the position of the checked button.
  void ExchangeRadio(bool save, int firstId, std::int32_t& value);
  // Check box exchange of control id: with save false the box shows value, with save true
  // value becomes its state.
  void ExchangeCheck(bool save, int id, bool& value);

  void accept() override;
  void reject() override;

 protected:
  virtual void OnInitDialog() {}
  void showEvent(QShowEvent* e) override;

 private:
  DialogBuilder m_builder;
  bool m_initialised = false;
};

}  // namespace zv
