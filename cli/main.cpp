// zarvendi-convert: the conversion engine as a command-line filter.
//
// Every input is converted by a stream job over PosixEndpointFile objects: a regular file
// through its descriptor (length known, percentages sent, a second pass rewinds it), a pipe
// or a terminal read to its end in fixed-size pieces (length unknown). Memory stays bounded
// whatever the input's length. -f auto on an input that cannot be read twice first copies it
// to an unnamed temporary file (SpoolFile).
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

int Fail(int status, const std::string& reason) {
  if (g_host) g_host->End();
  std::fprintf(stderr, "zarvendi-convert: %s\n", reason.c_str());
  std::fflush(stderr);
  return status;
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

struct Output {
  int fd = STDOUT_FILENO;
  std::string name = "standard output";
  bool owned = false;
};

// Opens -o OUT without cutting it, makes sure it is none of the inputs and nobody else holds
// it, and only then empties it.
bool OpenOutput(const std::string& path, const std::vector<Input>& inputs, Output* out,
                std::string* error) {
  bool created = true;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  }
  if (fd < 0) {
    *error = path + (errno == EISDIR ? ": is a directory" : ": cannot open for writing: " + ErrnoText(errno));
    return false;
  }
  auto refuse = [&](const std::string& reason) {
    ::close(fd);
    if (created) ::unlink(path.c_str());
    *error = path + ": " + reason;
    return false;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(ErrnoText(errno));
  for (const auto& in : inputs)
    if (SameFile(st, in)) return refuse("is the input file " + in.name + "; not overwritten");
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(ErrnoText(errno));
  if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) return refuse(ErrnoText(errno));
  out->fd = fd;
  out->name = path;
  out->owned = true;
  return true;
}

struct Settings {
  TextType from = TextTypes::Autodetect;
  TextType to = TextTypes::Autodetect;
  std::int32_t dosCodePage = 850;
  bool omitUnconvertible = false;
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

// -i: converts the file at `name` into a temporary beside it and renames that over it.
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
        inputs[i].regular = true;
        inputs[i].dev = st.st_dev;
        inputs[i].ino = st.st_ino;
        continue;
      }
    }
    if (!OpenInput(names[i], names[i], &inputs[i], &error)) return Fail(kFailed, error);
  }

  Output out;
  if (cl->output) {
    if (!OpenOutput(*cl->output, inputs, &out, &error)) return Fail(kFailed, error);
  } else {
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) == 0)
      for (const auto& in : inputs)
        if (SameFile(st, in))
          return Fail(kFailed, in.name + ": is also standard output; not converted onto itself");
  }

  int status = kOk;
  for (auto& in : inputs) {
    if ((in.deferred && !OpenInput(in.name, in.name, &in, &error)) ||
        !ConvertInput(in, out.fd, out.name, settings, &error)) {
      status = Fail(kFailed, error);
      break;
    }
  }
  if (out.owned && ::close(out.fd) != 0 && status == kOk)
    status = Fail(kFailed, out.name + ": " + ErrnoText(errno));
  return status;
}

}  // namespace
}  // namespace zv::cli

int main(int argc, char** argv) { return zv::cli::Run(argc, argv); }
