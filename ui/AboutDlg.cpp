#include "ui/AboutDlg.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "res/ControlIds.h"
#include "res/ProductInfo.h"
#include "ui/HLink.h"

namespace zv {
namespace {

QString FromRes(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The documentation folder of an installed tree, relative to the program's folder; the build
// sets it from the installation folders.
#ifndef ZARVENDI_DOCDIR_FROM_BINDIR
#define ZARVENDI_DOCDIR_FROM_BINDIR "../share/doc/zarvendi"
#endif

// The licence file, named relative to the program's folder: beside the program (as in the
// build tree), otherwise in the documentation folder of an installed tree.
QString LicenceFile() {
  const QString name = QString::fromLatin1(res::kLicenceFile);
  std::error_code ec;
  if (std::filesystem::is_regular_file(res::kLicenceFile, ec)) return name;
  return QStringLiteral(ZARVENDI_DOCDIR_FROM_BINDIR "/") + name;
}

constexpr std::size_t kLineBuffer = 2048;  // a read takes at most 2047 characters
constexpr int kCtrlZ = 0x1A;

// A file read as a text stream: a carriage return before a line feed is dropped and Ctrl-Z
// ends the text.
class TextStream {
 public:
  explicit TextStream(std::FILE* f) : m_file(f) {}
  // The next character, or EOF.
  int Get() {
    if (m_ended) return EOF;
    int c = std::fgetc(m_file);
    if (c == '\r') {
      const int next = std::fgetc(m_file);
      if (next == '\n') return '\n';
      if (next != EOF) std::ungetc(next, m_file);
    }
    if (c == kCtrlZ || c == EOF) {
      m_ended = true;
      return EOF;
    }
    return c;
  }
  bool Failed() const { return std::ferror(m_file) != 0; }

 private:
  std::FILE* m_file;
  bool m_ended = false;
};

// One read of at most kLineBuffer - 1 characters up to a line feed, which is consumed and not
// stored; false when nothing was read before the end or an error.
bool ReadLine(TextStream& in, std::string& line) {
  line.clear();
  bool any = false;
  while (line.size() < kLineBuffer - 1) {
    const int c = in.Get();
    if (c == EOF) break;
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  return any && !in.Failed();
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : TemplateDialog(res::IDD_ABOUTBOX, parent, [](int id, QWidget* host) -> QLabel* {
        return (id == res::IDC_WEB || id == res::IDC_MAIL) ? new CHLink(host) : nullptr;
      }) {
  m_linkWeb = ItemAs<CHLink>(res::IDC_WEB);
  m_linkMail = ItemAs<CHLink>(res::IDC_MAIL);
}

QString CAboutDlg::VersionLine() {
  char line[128];
  std::snprintf(line, sizeof line, res::kVersionFormat, res::kVersionMajor, res::kVersionMinor,
                res::kVersionBuild);
  return QString::fromUtf8(line);
}

void CAboutDlg::OnInitDialog() {
  m_linkWeb->SetURL(FromRes(res::kWebTarget));
  m_linkMail->SetURL(FromRes(res::kMailTarget));
  SetItemText(res::IDC_VERSION, VersionLine());
  SetCurrentDirToProgramFolder();
  ShowTextFile(LicenceFile(), Item(res::IDC_LICENCE));
}

void CAboutDlg::SetCurrentDirToProgramFolder() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !program.has_parent_path()) return;
  std::filesystem::current_path(program.parent_path(), ec);
}

std::optional<std::string> CAboutDlg::LoadTextFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  TextStream in(f.get());
  std::string text;
  std::string line;
  while (ReadLine(in, line)) {
    text += line;
    text += "\r\n";
  }
  return text;
}

int CAboutDlg::ShowTextFile(const QString& file, QWidget* window) {
  if (!window) return 0;
  const std::optional<std::string> text = LoadTextFile(QFile::encodeName(file).toStdString());
  if (!text) return 0;
  // The licence is UTF-8; an older file in the Windows character set still reads.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString shown = utf8.decode(QByteArrayView(text->data(), static_cast<qsizetype>(text->size())));
  if (utf8.hasError()) {
    QStringDecoder ansi("windows-1252");
    shown = ansi.isValid()
                ? ansi.decode(QByteArrayView(text->data(), static_cast<qsizetype>(text->size())))
                : QString::fromLatin1(text->data(), static_cast<qsizetype>(text->size()));
  }
  if (auto* edit = qobject_cast<QPlainTextEdit*>(window))
    edit->setPlainText(shown);
  else
    window->setWindowTitle(shown);
  return 1;
}

}  // namespace zv
