// The About box: icon, version line, rights notice, the contact and web links, and the
// licence text from "Lizenz.txt" in the program's folder.
#pragma once

#include <optional>
#include <string>

#include "ui/TemplateDialog.h"

namespace zv {

class CHLink;

class CAboutDlg : public TemplateDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  CHLink* m_linkWeb = nullptr;
  CHLink* m_linkMail = nullptr;

  // Makes the program's folder the process's current directory.
  static void SetCurrentDirToProgramFolder();
  // Shows the text of file in window (an edit); 1 when shown, 0 when there is no window or
  // the file cannot be read, in which case the window keeps its text.
  static int ShowTextFile(const QString& file, QWidget* window);
  // The text as ShowTextFile shows it: each line followed by "\r\n" (a line feed ends a line,
  // a carriage return before it is dropped, Ctrl-Z ends the text, at most 2047 characters a
  // line); std::nullopt when the file cannot be read.
  static std::optional<std::string> LoadTextFile(const std::string& path);

  // The version line from the program's version numbers.
  static QString VersionLine();

 protected:
  void OnInitDialog() override;
};

}  // namespace zv
