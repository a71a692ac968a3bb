/*
 * Moves the dialog's settings between a DialogSettings and QSettings, turning byte strings into
 * QString and back on the way. Load and Store must use the same group and the same keys, or a
 * saved setting comes back as its default. StoreProgramPath writes outside that group, so it
 * relies on both having closed it.
 */
#include "app/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace zv {

namespace {

// Paths pass through Qt's file name encoding in both directions, unlike the keep words, which are
// UTF-8.
std::string ToBytes(const QString& s) { return QFile::encodeName(s).toStdString(); }
QString FromBytes(const std::string& s) {
  return QFile::decodeName(QByteArray(s.data(), static_cast<qsizetype>(s.size())));
}

}  // namespace

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             kOrganization, kApplication)) {}

SettingsStore::SettingsStore(const std::string& filePath)
    : m_settings(std::make_unique<QSettings>(FromBytes(filePath), QSettings::NativeFormat)) {}

SettingsStore::~SettingsStore() = default;

std::string SettingsStore::DefaultFolder() { return ToBytes(QDir::homePath()); }

DialogSettings SettingsStore::Load() {
  auto text = [this](const char* key) {
    // Only a missing key gives the home folder; a folder stored as an empty text is valid and
    // stays empty.
    const QVariant v = m_settings->value(key);
    return v.isValid() ? ToBytes(v.toString()) : DefaultFolder();
  };
  auto number = [this](const char* key, std::int32_t fallback) {
    bool ok = false;
    // toInt clears ok for a missing key as well as for text that is no number, so "abc" under
    // iDestinationType gives 1.
    const int v = m_settings->value(key).toInt(&ok);
    return ok ? static_cast<std::int32_t>(v) : fallback;
  };
  DialogSettings s;
  // The lambdas above pass bare keys, so they must run between beginGroup and endGroup:
  // cstrSrcPath is then looked up as Settings/cstrSrcPath.
  m_settings->beginGroup("Settings");
  s.sourceFolder = text("cstrSrcPath");
  s.targetFolder = text("cstrDestPath");
  s.targetIndex = number("iDestinationType", 1);
  s.sourceIndex = number("iSourceType", 0);
  s.windowWidth = number("nWindowWidth", 0);
  s.windowHeight = number("nWindowHeight", 0);
  // Any number but 0 counts as on; a stored 2 loads as true and is written back as 1.
  s.capitals = number("bCapitals", 0) != 0;
  s.swiss = number("bSwiss", 0) != 0;
  s.repair = number("bRepair", 0) != 0;
  s.sourceEncoding = number("iSourceEncoding", 0);
  s.targetEncoding = number("iTargetEncoding", 0);
  s.overwrite = number("iOverwrite", 0);
  s.keepWords = m_settings->value("szKeepWords").toString().toStdString();
  for (const QString& f : m_settings->value("aListFiles").toStringList())
    s.listFiles.push_back(ToBytes(f));
  m_settings->endGroup();
  return s;
}

void SettingsStore::Store(const DialogSettings& s) {
  m_settings->beginGroup("Settings");
  m_settings->setValue("cstrSrcPath", FromBytes(s.sourceFolder));
  m_settings->setValue("cstrDestPath", FromBytes(s.targetFolder));
  m_settings->setValue("iDestinationType", s.targetIndex);
  m_settings->setValue("iSourceType", s.sourceIndex);
  m_settings->setValue("nWindowWidth", s.windowWidth);
  m_settings->setValue("nWindowHeight", s.windowHeight);
  m_settings->setValue("bCapitals", s.capitals ? 1 : 0);
  m_settings->setValue("bSwiss", s.swiss ? 1 : 0);
  m_settings->setValue("bRepair", s.repair ? 1 : 0);
  m_settings->setValue("iSourceEncoding", s.sourceEncoding);
  m_settings->setValue("iTargetEncoding", s.targetEncoding);
  m_settings->setValue("iOverwrite", s.overwrite);
  m_settings->setValue("szKeepWords", QString::fromStdString(s.keepWords));
  QStringList files;
  for (const std::string& f : s.listFiles) files << FromBytes(f);
  m_settings->setValue("aListFiles", files);
  m_settings->endGroup();
  // Writes the changes out now instead of leaving that to Qt at some later moment.
  m_settings->sync();
}

void SettingsStore::StoreProgramPath(const std::string& path) {
  m_settings->setValue("szProgPath", FromBytes(path));
  m_settings->sync();
}

}  // namespace zv
