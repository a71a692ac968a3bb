#include "app/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace zv {

namespace {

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
    const QVariant v = m_settings->value(key);
    return v.isValid() ? ToBytes(v.toString()) : DefaultFolder();
  };
  auto number = [this](const char* key, std::int32_t fallback) {
    bool ok = false;
    const int v = m_settings->value(key).toInt(&ok);
    return ok ? static_cast<std::int32_t>(v) : fallback;
  };
  DialogSettings s;
  m_settings->beginGroup("Settings");
  s.strSourceFolder = text("cstrSrcPath");
  s.strTargetFolder = text("cstrDestPath");
  s.nTargetIndex = number("iDestinationType", 1);
  s.nSourceIndex = number("iSourceType", 0);
  s.nWindowWidth = number("nWindowWidth", 0);
  s.nWindowHeight = number("nWindowHeight", 0);
  s.bCapitals = number("bCapitals", 0) != 0;
  s.bSwiss = number("bSwiss", 0) != 0;
  s.nSourceEncoding = number("iSourceEncoding", 0);
  s.nTargetEncoding = number("iTargetEncoding", 0);
  s.nOverwrite = number("iOverwrite", 0);
  s.strKeepWords = m_settings->value("szKeepWords").toString().toStdString();
  for (const QString& f : m_settings->value("aListFiles").toStringList()) s.listFiles.push_back(ToBytes(f));
  m_settings->endGroup();
  return s;
}

void SettingsStore::Store(const DialogSettings& s) {
  m_settings->beginGroup("Settings");
  m_settings->setValue("cstrSrcPath", FromBytes(s.strSourceFolder));
  m_settings->setValue("cstrDestPath", FromBytes(s.strTargetFolder));
  m_settings->setValue("iDestinationType", s.nTargetIndex);
  m_settings->setValue("iSourceType", s.nSourceIndex);
  m_settings->setValue("nWindowWidth", s.nWindowWidth);
  m_settings->setValue("nWindowHeight", s.nWindowHeight);
  m_settings->setValue("bCapitals", s.bCapitals ? 1 : 0);
  m_settings->setValue("bSwiss", s.bSwiss ? 1 : 0);
  m_settings->setValue("iSourceEncoding", s.nSourceEncoding);
  m_settings->setValue("iTargetEncoding", s.nTargetEncoding);
  m_settings->setValue("iOverwrite", s.nOverwrite);
  m_settings->setValue("szKeepWords", QString::fromStdString(s.strKeepWords));
  QStringList files;
  for (const std::string& f : s.listFiles) files << FromBytes(f);
  m_settings->setValue("aListFiles", files);
  m_settings->endGroup();
  m_settings->sync();
}

void SettingsStore::StoreProgramPath(const std::string& path) {
  m_settings->setValue("szProgPath", FromBytes(path));
  m_settings->sync();
}

}  // namespace zv
