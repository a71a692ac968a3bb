// A static text that works as a hyperlink: underlined, coloured by its state (normal,
// visited, under the pointer), a hand pointer, a click opens the target, and a context menu
// opens, copies or shows the properties of the link. It takes the focus with Tab (drawn with
// a focus frame), and Enter or Space opens it as a click does. The displayed text is the label's
// own text; the target is kept apart from it.
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

namespace zv {

class CHLink : public QLabel {
  Q_OBJECT
 public:
  // How a link is opened: first the desktop's handler for the guessed URL, then the shell's
  // "open" (xdg-open). Each answers whether it succeeded. Tests replace them.
  struct Openers {
    std::function<bool(const QUrl&)> shortcut;
    std::function<bool(const QString&)> shell;
  };
  static Openers DefaultOpeners();
  // Replaces the openers of every link; returns the previous ones.
  static Openers SetOpeners(Openers openers);

  explicit CHLink(QWidget* parent = nullptr);

  void SetURL(const QString& url) { m_strURL = url; }
  QString GetURL() const { return m_strURL; }
  // Opens the target; true on success.
  bool OpenLink();

  // The colour the text is drawn in for the current state.
  QColor CurrentColour() const;
  // Whether the control shows text (and so is drawn as a link); an icon, a picture or a
  // frame keeps the label's own painting.
  bool IsTextStyle() const;

  QString m_strURL;
  QCursor m_hLinkCursor;
  QColor m_crNormal{0, 0, 255};
  QColor m_crVisited{128, 0, 128};
  QColor m_crHover{255, 0, 0};
  std::int32_t m_nState = 0;  // 0 normal, 1 visited, 2 hover
  std::int32_t m_nSavedState = 0;
  std::int32_t m_bMenuActive = 0;
  std::optional<QFont> m_fontUnderline;

  // Command handlers (the context menu's entries).
  void OnOpenLink();
  void OnCopyLink();
  void OnLinkProperties();

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void StartHover();
  void EndHover();
  void OnCommand(int id);
};

}  // namespace zv
