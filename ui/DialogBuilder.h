// Builds the widgets of a dialog template (res/DialogTemplates.h) inside a host widget.
// Positions and sizes are converted from dialog units through the dialog font: a horizontal
// unit is a quarter of the average character width, a vertical unit an eighth of the
// character height. Where the font runs wider than the template's own, the horizontal unit
// grows until every single-line text fits. Every control can be found by its number; radio
// buttons are grouped as the template's group starts say, and Tab enters a group on its
// checked button. Check boxes stand alone, each a tab stop of its own.
#pragma once

#include <QHash>
#include <QRect>
#include <QSizeF>
#include <functional>
#include <vector>

#include "res/DialogTemplates.h"

class QButtonGroup;
class QFont;
class QLabel;
class QWidget;

namespace zv {

class DialogBuilder {
 public:
  // Makes the widget of a static text control in place of a plain QLabel (a QLabel subclass
  // that takes the control over, with the focus policy it sets), or returns nullptr for a
  // plain one, which takes no focus.
  using LabelFactory = std::function<QLabel*(int id, QWidget* host)>;

  // Builds every control of t as a child of host, sets host's font, fixed size and caption.
  DialogBuilder(const res::DialogTemplate& t, QWidget* host, const LabelFactory& makeLabel = {});

  const res::DialogTemplate& Template() const { return *m_template; }
  // The control of number id (the first one for IDC_STATIC), or nullptr.
  QWidget* Control(int id) const { return m_byId.value(id, nullptr); }
  // All controls in tab order, as in the template.
  const std::vector<QWidget*>& Controls() const { return m_controls; }
  // The radio group that begins with control firstId; a button's id in it is its position.
  QButtonGroup* RadioGroup(int firstId) const { return m_groups.value(firstId, nullptr); }
  // The template's client size in pixels.
  QSize ClientSize() const;

  // Average character width and character height of font, in pixels.
  static QSizeF BaseUnits(const QFont& font);
  // The base units in use: the font's, with the width widened where the template's texts
  // would not fit otherwise.
  QSizeF UsedBaseUnits() const { return m_base; }
  // The font a template asks for, or the system's dialog font when that is not installed.
  static QFont TemplateFont(const res::DialogTemplate& t);
  QRect ToPixels(int x, int y, int w, int h) const;

  // The text of a control without the line breaks that the builder put in to wrap it.
  static QString TemplateText(const QWidget* control);

 private:
  QWidget* Make(const res::ControlTemplate& c, QWidget* host, const LabelFactory& makeLabel);

  const res::DialogTemplate* m_template;
  QSizeF m_base;
  QHash<int, QWidget*> m_byId;
  QHash<int, QButtonGroup*> m_groups;
  std::vector<QWidget*> m_controls;
};

}  // namespace zv
