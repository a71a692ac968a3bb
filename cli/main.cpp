// zarvendi-convert: the conversion engine as a command-line filter.
//
// Every input is converted by a stream job over PosixEndpointFile objects: a regular file
// through its descriptor (length known, percentages sent, a second pass rewinds it), a pipe
// or a terminal read to its end in fixed-size pieces (length unknown). Memory stays bounded
// whatever the input's length. -f auto on an input that cannot be read twice first copies it
// to an unnamed temporary file (SpoolFile).
//
// Output that is a file is written whole or not at all: -o OUT and -i go through an
// AtomicFile beside the file, renamed over it only once every input converted.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ProgressBarHost.h"
#include "cli/SpoolFile.h"
#include "engine/TextConverter.h"
#include "platform/AtomicFile.h"
#include "platform/PosixEndpointFile.h"

namespace zv::cli {
namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Below this size no bar is drawn unless --progress asks for one.
constexpr std::int64_t kProgressMinBytes = 4 << 20;

ProgressBarHost* g_host = nullptr;

// One line on standard error, after the bar has been wiped.
void Say(const std::string& line) {
  if (g_host) g_host->End();
  std::fprintf(stderr, "zarvendi-convert: %s\n", line.c_str());
  std::fflush(stderr);
}

int Fail(int status, const std::string& reason) {
  Say(reason);
  return status;
}

// A descriptor 0, 1 or 2 that the caller left closed would go to the first file this program
// opens: the bar or a message would be written into the output file, or the text into a
// temporary that is read back. Each closed one is opened on /dev/null before anything else, in
// the direction that makes its use fail as on a closed descriptor (reading standard input or
// writing standard output gives EBADF); what goes to standard error is lost, as it was.
bool ReserveStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int flags = fd == STDOUT_FILENO ? O_RDONLY : O_WRONLY;
    // The lower ones are open by now, so the lowest free number is this one.
    const int got = ::open("/dev/null", flags | O_NOCTTY);
    if (got != fd) {
      if (got >= 0) ::close(got);
      return false;
    }
  }
  return true;
}

std::string ErrnoText(int err) {
  if (err == EWOULDBLOCK) return "in use by another program";
  return std::strerror(err);
}

struct Input {
  std::string name;  // as shown in messages
  std::unique_ptr<PosixEndpointFile> file;
  bool regular = false;   // a regular file: known length, can be read twice
  bool deferred = false;  // named again after an earlier input: opened when its turn comes
  bool named = false;     // a file given by its name, not standard input
  dev_t dev = 0;
  ino_t ino = 0;
  mode_t mode = 0;
};

bool SameFile(const struct stat& st, const Input& in) {
  return in.regular && S_ISREG(st.st_mode) && st.st_dev == in.dev && st.st_ino == in.ino;
}

// Opens (and, for a named file, locks) one input. `path` is what is opened, `name` what
// messages show.
bool OpenInput(const std::string& path, const std::string& name, Input* in, std::string* error) {
  in->name = name;
  in->named = path != "-";
  if (path == "-") {
    in->name = "standard input";
    in->file = std::make_unique<PosixEndpointFile>(STDIN_FILENO, false);
  } else {
    in->file = std::make_unique<PosixEndpointFile>();
    if (!in->file->Open(path, OpenMode::Read)) {
      const int err = in->file->LastError();
      *error = name + (err == EISDIR ? ": is a directory" : ": cannot open: " + ErrnoText(err));
      return false;
    }
  }
  struct stat st {};
  if (::fstat(in->file->Descriptor(), &st) != 0) {
    *error = in->name + ": " + ErrnoText(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = in->name + ": is a directory";
    return false;
  }
  in->regular = S_ISREG(st.st_mode);
  in->dev = st.st_dev;
  in->ino = st.st_ino;
  in->mode = st.st_mode;
  return true;
}

// Where the converted text goes: standard output, a device or pipe written as it is, or a
// regular file written into a temporary beside it and renamed over it by Finish().
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (m_owned) ::close(m_fd);
    if (m_locked >= 0) ::close(m_locked);
  }

  // Prepares -o OUT. Nothing is written to OUT here: an existing regular file is only opened
  // to learn what it is and to lock it, after making sure it is none of the inputs.
  bool Open(const std::string& path, const std::vector<Input>& inputs, std::string* error);
  int Descriptor() const { return m_fd; }
  const std::string& Name() const { return m_name; }
  // After every input converted: a temporary replaces OUT, a device is closed.
  bool Finish(std::string* error);

 private:
  int m_fd = STDOUT_FILENO;
  std::string m_name = "standard output";
  bool m_owned = false;
  int m_locked = -1;  // the existing OUT, held under its lock until it is replaced
  std::unique_ptr<AtomicFile> m_temp;
};

// The descriptor that a name such as /dev/stdout or /dev/fd/3 stands for, or -1. Such a name
// is written through the descriptor as it is: opened anew it would be the file behind it,
// which would be replaced as a whole instead of written at the caller's position.
int DescriptorNamed(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
        path.size() > prefix.size() + 6)
      continue;
    int fd = 0;
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
      if (path[i] < '0' || path[i] > '9') return -1;
      fd = fd * 10 + (path[i] - '0');
    }
    return fd;
  }
  return -1;
}

// The file that a new OUT at `path` becomes: a symbolic link to a missing file stays a link,
// and the file it names is made, as a shell's redirection would.
std::string NewFileTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) break;
    const std::string to(link.data(), static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
  return path;
}

bool Output::Open(const std::string& path, const std::vector<Input>& inputs, std::string* error) {
  m_name = path;
  int fd = DescriptorNamed(path);
  if (fd >= 0) {
    m_fd = fd;
  } else {
    // Opened without O_CREAT and without cutting it. A named pipe waits here for its reader.
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) {
      m_temp = std::make_unique<AtomicFile>();
      if (!m_temp->Create(NewFileTarget(path), nullptr, error)) {
        *error = path + ": " + *error;
        return false;
      }
      m_fd = m_temp->Descriptor();
      return true;
    }
    if (fd < 0) {
      *error = path + (errno == EISDIR ? ": is a directory"
                                       : ": cannot open for writing: " + ErrnoText(errno));
      return false;
    }
    m_fd = fd;
    m_owned = true;
  }
  struct stat st {};
  if (::fstat(m_fd, &st) != 0) {
    *error = path + ": " + ErrnoText(errno);
    return false;
  }
  for (const auto& in : inputs)
    if (SameFile(st, in)) {
      *error = path + ": is the input file " + in.name + "; not overwritten";
      return false;
    }
  if (!m_owned || !S_ISREG(st.st_mode)) return true;  // written as it is

  // A regular file: locked, so that no other run writes it or reads it meanwhile, and
  // replaced whole. A symbolic link stays a link; the file it points to is replaced.
  if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
    *error = path + ": " + ErrnoText(errno);
    return false;
  }
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) {
    *error = path + ": " + ErrnoText(errno);
    return false;
  }
  m_locked = m_fd;
  m_owned = false;
  m_temp = std::make_unique<AtomicFile>();
  if (!m_temp->Create(resolved, &st, error)) {
    *error = path + ": " + *error;
    return false;
  }
  m_fd = m_temp->Descriptor();
  return true;
}

bool Output::Finish(std::string* error) {
  if (m_temp) {
    if (!m_temp->Commit(error)) {
      *error = m_name + ": " + *error;
      return false;
    }
    m_temp.reset();
    return true;
  }
  const int fd = m_fd;
  if (m_owned) {
    m_owned = false;
    if (::close(fd) != 0) {
      *error = m_name + ": " + ErrnoText(errno);
      return false;
    }
  }
  return true;
}

// How far into a named file a NUL byte makes it binary.
constexpr std::uint32_t kBinaryProbeBytes = 64 * 1024;

// Whether a named input is a binary file, which is skipped unless --binary asks for it: a
// regular file with a NUL byte in its first 64 KiB. Read with pread, so the conversion still
// starts at the beginning. Standard input and other streams are never judged: looking would
// take their bytes away.
bool IsBinaryFile(const Input& in) {
  if (!in.named || !in.regular || !in.file) return false;
  std::vector<std::uint8_t> head(kBinaryProbeBytes);
  const std::int64_t got = in.file->ReadAt(0, head.data(), kBinaryProbeBytes);
  if (got <= 0) return false;  // a read error is for the conversion to report
  return std::memchr(head.data(), 0, static_cast<std::size_t>(got)) != nullptr;
}

void SayBinarySkipped(const std::string& name) {
  Say(name + ": binary file, skipped (use --binary to convert it)");
}

struct Settings {
  TextType from = TextTypes::Autodetect;
  TextType to = TextTypes::Autodetect;
  std::int32_t dosCodePage = 850;
  bool omitUnconvertible = false;
  bool binary = false;  // --binary
  CommandLine::Progress progress = CommandLine::Progress::Auto;
  bool stderrIsTerminal = false;
  bool stdoutIsTerminal = false;
};

// Whether the job over `source` gets the bar.
bool WantsBar(const Settings& s, const PosixEndpointFile& source) {
  const std::int64_t length = source.Length();
  if (length < 0 || s.progress == CommandLine::Progress::Off) return false;
  if (s.progress == CommandLine::Progress::On) return true;
  return s.stderrIsTerminal && !s.stdoutIsTerminal && length > kProgressMinBytes;
}

// Why a run stopped, after the input's name: where and on what character, as iconv says it,
// or only that it failed when the engine stopped for another reason (and told it already).
std::string CharFailureText(const CTextConverter::CharFailure& f, TextType to) {
  using Kind = CTextConverter::CharFailure::Kind;
  if (f.kind == Kind::None) return ": conversion failed";
  const std::string where = ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": ";
  if (f.kind == Kind::Invalid) return where + "invalid UTF-8";
  char cp[16];
  std::snprintf(cp, sizeof cp, "U+%04X", static_cast<unsigned>(f.cp));
  return where + "cannot convert " + cp + " to " + std::string(TypeShortName(to));
}

// Converts one input onto `dest`; false with a reason on failure. What was converted before
// a failure stays written, as with a file job.
bool ConvertInput(Input& in, int destFd, const std::string& destName, const Settings& s,
                  std::string* error) {
  if (s.from == TextTypes::Autodetect && !in.regular) {
    // Detection and conversion read the text once each: a pipe is copied to a file first.
    in.file = SpoolToTempFile(*in.file, in.name, error);
    if (!in.file) return false;
  }
  PosixEndpointFile* source = in.file.get();
  const bool bar = WantsBar(s, *source);
  CTextConverter job(std::move(in.file), s.from, std::make_unique<PosixEndpointFile>(destFd, false),
                     s.to, bar ? ProgressBarHost::kBarWindow : 0, 0);
  job.SetEndpointNames(in.name, destName);
  job.SetDosCodePage(s.dosCodePage);
  job.SetOmitUnconvertible(s.omitUnconvertible);
  if (bar) g_host->Begin(in.name);
  const std::int32_t ok = job.Convert();
  g_host->End();
  // A pipe that broke off ends the job like its end would; the endpoint remembers why.
  if (source->ReadError() != 0) {
    *error = in.name + ": read error: " + ErrnoText(source->ReadError());
    return false;
  }
  if (ok != 1) {
    *error = in.name + CharFailureText(job.LastCharFailure(), s.to);
    return false;
  }
  return true;
}

// The statistics pass over one input (a job whose target type is 255). It reads the input
// once, so a pipe is read as it comes.
bool InspectInput(Input& in, TextType* type, std::string* text, CUtf8Validator* utf8,
                  std::string* error) {
  PosixEndpointFile* source = in.file.get();
  // A statistics pass never writes; the target endpoint is only a stand-in.
  CTextConverter job(std::move(in.file), TextTypes::Autodetect,
                     std::make_unique<PosixEndpointFile>(STDOUT_FILENO, false),
                     TextTypes::Autodetect, 0, 0);
  job.SetEndpointNames(in.name, "");
  const std::int32_t ok = job.DetectSourceType(type);
  if (source->ReadError() != 0) {
    *error = in.name + ": read error: " + ErrnoText(source->ReadError());
    return false;
  }
  if (ok != 1) {
    *error = in.name + ": statistics pass failed";
    return false;
  }
  *text = job.StatisticsText();
  *utf8 = job.Utf8Evidence();
  return true;
}

// The line of --stats that follows the statistics text: what the pass saw of UTF-8.
std::string Utf8EvidenceText(const CUtf8Validator& v) {
  std::string line = "UTF-8: ";
  if (!v.Valid())
    line += "not valid";
  else if (v.MultiByte() == 0)
    line += "valid, ASCII only";
  else
    line += "valid, " + std::to_string(v.MultiByte()) +
            (v.MultiByte() == 1 ? " multi-byte sequence" : " multi-byte sequences");
  if (v.ByteOrderMark()) line += ", byte-order mark";
  return line;
}

// Whether the file differs from what `before` saw: another inode at its name (replaced, or
// gone), or another length or modification time (written to).
bool ChangedSince(const std::string& path, const struct stat& before) {
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0) return true;
  return now.st_dev != before.st_dev || now.st_ino != before.st_ino ||
         now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
}

// -i: converts the file at `name` into a temporary beside it and renames that over it, unless
// the file changed meanwhile: what another program wrote to it must not be lost.
bool ConvertInPlace(const std::string& name, const Settings& s, std::set<std::string>* done,
                    std::string* error) {
  // A symbolic link stays a link: the file it points to is the one replaced.
  char resolved[PATH_MAX];
  if (!::realpath(name.c_str(), resolved)) {
    *error = name + ": cannot open: " + ErrnoText(errno);
    return false;
  }
  if (!done->insert(resolved).second) return true;  // named twice: converted once
  // Checked before opening: opening a named pipe would wait for a writer.
  struct stat before {};
  if (::stat(resolved, &before) == 0 && !S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode)) {
    *error = name + ": not a regular file; -i converts regular files only";
    return false;
  }
  Input in;
  if (!OpenInput(resolved, name, &in, error)) return false;
  if (!in.regular) {
    *error = name + ": not a regular file; -i converts regular files only";
    return false;
  }
  if (!s.binary && IsBinaryFile(in)) {
    SayBinarySkipped(name);
    return true;
  }
  struct stat st {};
  if (::fstat(in.file->Descriptor(), &st) != 0) {
    *error = name + ": " + ErrnoText(errno);
    return false;
  }
  AtomicFile temp;
  if (!temp.Create(resolved, &st, error)) {
    *error = name + ": " + *error;
    return false;
  }
  if (!ConvertInput(in, temp.Descriptor(), temp.Path(), s, error)) return false;
  // On the disk before the last look at the file, so that look comes just before the rename.
  if (::fsync(temp.Descriptor()) != 0) {
    *error = name + ": " + temp.Path() + ": " + ErrnoText(errno);
    return false;
  }
  if (ChangedSince(resolved, st)) {
    *error = name + ": changed while it was converted; left as it was";
    return false;
  }
  if (!temp.Commit(error)) {
    *error = name + ": " + *error;
    return false;
  }
  return true;
}

void PrintList() {
  for (TextType t : {0, 1, 2, 3, 4, 5}) {
    std::printf("%-4d %-8s %s\n", t, std::string(TypeShortName(t)).c_str(),
                std::string(TypeLabel(t)).c_str());
  }
  std::printf("%-4d %-8s %s\n", TextTypes::Autodetect, "auto", "detect the type (source only)");
  // The same names that ParseTypeSpec knows besides the short ones.
  std::printf(
      "\n"
      "Other names, in any case:\n"
      "  utf-8                                     utf8\n"
      "  cp850 ibm850                              dos, code page 850 (the default)\n"
      "  cp437 ibm437                              dos, code page 437\n"
      "  cp1252 windows-1252 latin1 iso-8859-1     windows (Windows-1252)\n"
      "  macintosh macroman                        mac (Mac OS Roman)\n");
}

int FinishStdout(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    return Fail(kFailed, std::string("standard output: write error: ") + ErrnoText(errno));
  return status;
}

int Run(int argc, char** argv) {
  if (!ReserveStandardDescriptors()) return Fail(kFailed, "/dev/null: " + ErrnoText(errno));
  std::string error;
  const auto cl = ParseCommandLine(argc, argv, &error);
  if (!cl) return Fail(kUsage, error);
  if (cl->action == CommandLine::Action::Help) {
    std::fputs(UsageText().c_str(), stdout);
    return FinishStdout(kOk);
  }
  if (cl->action == CommandLine::Action::List) {
    PrintList();
    return FinishStdout(kOk);
  }

  ProgressBarHost host(stderr);  // no questions: nothing is overwritten by asking
  g_host = &host;
  InstallEngineHost(&host);
  PosixEndpointFile::Install();

  std::vector<std::string> names = cl->inputs;
  if (names.empty()) names.push_back("-");

  if (cl->action == CommandLine::Action::Inspect) {
    int status = kOk;
    for (const auto& name : names) {
      Input in;
      TextType type = TextTypes::Autodetect;
      std::string text;
      CUtf8Validator utf8;
      if (!OpenInput(name, name, &in, &error) || !InspectInput(in, &type, &text, &utf8, &error)) {
        status = Fail(kFailed, error);
        continue;
      }
      const std::string prefix = names.size() > 1 ? in.name + ": " : "";
      if (cl->detect)
        std::printf("%s%s %d\n", prefix.c_str(), std::string(TypeShortName(type)).c_str(), type);
      if (cl->stats) {
        std::printf("%s%s\n", prefix.c_str(), text.c_str());
        std::printf("%s%s\n", prefix.c_str(), Utf8EvidenceText(utf8).c_str());
      }
    }
    return FinishStdout(status);
  }

  Settings settings;
  settings.from = *cl->from;
  settings.to = *cl->to;
  settings.dosCodePage = cl->DosCodePage();
  settings.omitUnconvertible = cl->omitUnconvertible;
  settings.binary = cl->binary;
  settings.progress = cl->progress;
  settings.stderrIsTerminal = ::isatty(STDERR_FILENO) == 1;
  settings.stdoutIsTerminal = ::isatty(STDOUT_FILENO) == 1;

  if (cl->inPlace) {
    // Each file on its own: one that fails is left as it was, and the others still go.
    int status = kOk;
    std::set<std::string> done;
    for (const auto& name : names)
      if (!ConvertInPlace(name, settings, &done, &error)) status = Fail(kFailed, error);
    return status;
  }

  // Every input is opened before the output is touched. A file named twice is locked by its
  // first opening, so its later turns open it again once the earlier job has let it go.
  std::vector<Input> inputs(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    struct stat st {};
    if (names[i] != "-" && ::stat(names[i].c_str(), &st) == 0) {
      bool again = false;
      for (std::size_t j = 0; j < i && !again; ++j) again = SameFile(st, inputs[j]);
      if (again) {
        inputs[i].name = names[i];
        inputs[i].deferred = true;
        inputs[i].named = true;
        inputs[i].regular = true;
        inputs[i].dev = st.st_dev;
        inputs[i].ino = st.st_ino;
        continue;
      }
    }
    if (!OpenInput(names[i], names[i], &inputs[i], &error)) return Fail(kFailed, error);
  }

  Output out;
  if (cl->output && *cl->output != "-") {
    if (!out.Open(*cl->output, inputs, &error)) return Fail(kFailed, error);
  } else {
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) == 0)
      for (const auto& in : inputs)
        if (SameFile(st, in))
          return Fail(kFailed, in.name + ": is also standard output; not converted onto itself");
  }

  // OUT gets what standard output would: the inputs that were not skipped, also when that is
  // none of them. A failure leaves it as it was.
  for (auto& in : inputs) {
    if (in.deferred && !OpenInput(in.name, in.name, &in, &error)) return Fail(kFailed, error);
    if (!settings.binary && IsBinaryFile(in)) {
      SayBinarySkipped(in.name);
      in.file.reset();  // let go of it now, as a conversion would
      continue;
    }
    if (!ConvertInput(in, out.Descriptor(), out.Name(), settings, &error))
      return Fail(kFailed, error);
  }
  if (!out.Finish(&error)) return Fail(kFailed, error);
  return kOk;
}

}  // namespace
}  // namespace zv::cli

int main(int argc, char** argv) { return zv::cli::Run(argc, argv); }
