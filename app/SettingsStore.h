// The per-user settings: QSettings("Pelkor", "Zarvendi") in the native format, group
// "Settings" with cstrSrcPath, cstrDestPath, iSourceType and iDestinationType, beside them
// nWindowWidth and nWindowHeight (the main dialog's size) and bCapitals and bSwiss (0 or 1, the
// options dialog's check boxes), iSourceEncoding, iTargetEncoding and iOverwrite (the options
// dialog's lists), szKeepWords (the keep-word list, one a line) and aListFiles (the main
// dialog's list of files), and szProgPath at the top level, outside the group.
#pragma once

#include <memory>
#include <string>

#include "app/DialogSettings.h"

class QSettings;

namespace zv {

class SettingsStore {
 public:
  static constexpr const char* kOrganization = "Pelkor";
  static constexpr const char* kApplication = "Zarvendi";

  // The user's store.
  SettingsStore();
  // A store in the file given, in the same format.
  explicit SettingsStore(const std::string& filePath);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // The four values, in the order cstrSrcPath, cstrDestPath, iDestinationType, iSourceType,
  // then the window size and the two check boxes; a missing or unreadable value gives its
  // default (both folders: the user's home folder; source index 0, target index 1; size 0 x 0,
  // the dialog's own; both boxes off, as in a file from before they existed).
  DialogSettings Load();
  // Writes the values back in the same order. Failures are ignored.
  void Store(const DialogSettings& s);
  // Writes szProgPath at the top level.
  void StoreProgramPath(const std::string& path);

  // The folder a missing folder value starts from.
  static std::string DefaultFolder();

 private:
  std::unique_ptr<QSettings> m_settings;
};

}  // namespace zv
