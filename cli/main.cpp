// zarvendi-convert: the conversion engine as a command-line filter.
//
// A regular file is converted straight from its descriptor (a stream job over
// PosixEndpointFile). Anything else (a pipe, a terminal) is read into memory first and
// converted in memory mode; OpenInput decides which, and ConvertInput / InspectInput are the
// only places that care.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "engine/TextConverter.h"
#include "platform/ConsoleHost.h"
#include "platform/PosixEndpointFile.h"

namespace zv::cli {
namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Fail(int status, const std::string& reason) {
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
  bool regular = false;  // converted from its descriptor; otherwise read into memory first
  bool deferred = false;  // named again after an earlier input: opened when its turn comes
  dev_t dev = 0;
  ino_t ino = 0;
};

bool SameFile(const struct stat& st, const Input& in) {
  return in.regular && S_ISREG(st.st_mode) && st.st_dev == in.dev && st.st_ino == in.ino;
}

// Opens (and, for a named file, locks) one input.
bool OpenInput(const std::string& arg, Input* in, std::string* error) {
  if (arg == "-") {
    in->name = "standard input";
    in->file = std::make_unique<PosixEndpointFile>(STDIN_FILENO, false);
  } else {
    in->name = arg;
    in->file = std::make_unique<PosixEndpointFile>();
    if (!in->file->Open(arg, OpenMode::Read)) {
      *error = arg + ": cannot open: " + ErrnoText(in->file->LastError());
      return false;
    }
  }
  struct stat st {};
  if (::fstat(in->file->Descriptor(), &st) != 0) {
    *error = in->name + ": " + ErrnoText(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = in->name + ": is a folder";
    return false;
  }
  in->regular = S_ISREG(st.st_mode);
  in->dev = st.st_dev;
  in->ino = st.st_ino;
  return true;
}

// Reads a source of unknown length to its end. The memory-mode job counts its source in
// signed 32 bits: a longer one is refused, never cut short.
bool ReadAll(PosixEndpointFile& file, const std::string& name, std::string* data,
             std::string* error) {
  constexpr std::size_t kLimit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  std::vector<std::uint8_t> chunk(1 << 16);
  for (;;) {
    const std::uint32_t got = file.Read(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
    if (got == 0) break;
    if (data->size() + got > kLimit) {
      *error = name + ": longer than " + std::to_string(kLimit) +
               " bytes, more than can be converted from a pipe; give it as a file";
      return false;
    }
    try {
      data->append(reinterpret_cast<const char*>(chunk.data()), got);
    } catch (const std::bad_alloc&) {
      *error = name + ": not enough memory to hold the input";
      return false;
    }
  }
  if (file.LastError() != 0) {
    *error = name + ": read error: " + ErrnoText(file.LastError());
    return false;
  }
  return true;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t n, const std::string& name,
              std::string* error) {
  PosixEndpointFile out(fd, false);
  while (n > 0) {
    const auto part = static_cast<std::uint32_t>(n > (1u << 30) ? (1u << 30) : n);
    if (out.Write(data, part) != part) {
      *error = name + ": write error: " + ErrnoText(out.LastError());
      return false;
    }
    data += part;
    n -= part;
  }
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
    *error = path + ": cannot open for writing: " + ErrnoText(errno);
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

// Converts one input onto the output; false with a reason on failure.
bool ConvertInput(Input& in, const Output& out, TextType from, TextType to, std::string* error) {
  if (in.regular) {
    CTextConverter job(std::move(in.file), from, std::make_unique<PosixEndpointFile>(out.fd, false),
                       to, 0, 0);
    job.SetEndpointNames(in.name, out.name);
    if (job.Convert() != 1) {
      *error = in.name + ": conversion failed";
      return false;
    }
    return true;
  }

  std::string src;
  if (!ReadAll(*in.file, in.name, &src, error)) return false;
  std::vector<std::uint8_t> dest;
  try {
    dest.resize(2 * src.size() + 2);  // every source byte gives at most two target bytes
  } catch (const std::bad_alloc&) {
    *error = in.name + ": not enough memory to convert the input";
    return false;
  }
  CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                     static_cast<std::int32_t>(src.size()), from, dest.data(), to, 0, 0);
  const std::int32_t ok = job.Convert();
  // What was converted before a failure is written all the same, as a file job does.
  if (!WriteAll(out.fd, dest.data(), job.BytesWritten(), out.name, error)) return false;
  if (ok != 1) {
    *error = in.name + ": conversion failed";
    return false;
  }
  return true;
}

// The statistics pass over one input (a job whose target type is 255).
bool InspectInput(Input& in, TextType* type, std::string* text, std::string* error) {
  std::unique_ptr<CTextConverter> job;
  std::string src;
  if (in.regular) {
    // A statistics pass never writes; the target endpoint is only a stand-in.
    job = std::make_unique<CTextConverter>(std::move(in.file), TextTypes::Autodetect,
                                           std::make_unique<PosixEndpointFile>(STDOUT_FILENO, false),
                                           TextTypes::Autodetect, 0, 0);
    job->SetEndpointNames(in.name, "");
  } else {
    if (!ReadAll(*in.file, in.name, &src, error)) return false;
    job = std::make_unique<CTextConverter>(reinterpret_cast<const std::uint8_t*>(src.data()),
                                           static_cast<std::int32_t>(src.size()),
                                           TextTypes::Autodetect, nullptr, TextTypes::Autodetect,
                                           0, 0);
  }
  if (job->DetectSourceType(type) != 1) {
    *error = in.name + ": statistics pass failed";
    return false;
  }
  *text = job->StatisticsText();
  return true;
}

void PrintList() {
  for (TextType t : {0, 1, 2, 3, 4}) {
    std::printf("%-4d %-8s %s\n", t, std::string(TypeShortName(t)).c_str(),
                std::string(TypeLabel(t)).c_str());
  }
  std::printf("%-4d %-8s %s\n", TextTypes::Autodetect, "auto", "detect the type (source only)");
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

  ConsoleHost host(nullptr, stderr);  // no questions: nothing is overwritten by asking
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
      if (!OpenInput(name, &in, &error) || !InspectInput(in, &type, &text, &error)) {
        status = Fail(kFailed, error);
        continue;
      }
      const std::string prefix = names.size() > 1 ? in.name + ": " : "";
      if (cl->detect)
        std::printf("%s%s %d\n", prefix.c_str(), std::string(TypeShortName(type)).c_str(), type);
      if (cl->stats) std::printf("%s%s\n", prefix.c_str(), text.c_str());
    }
    return FinishStdout(status);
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
    if (!OpenInput(names[i], &inputs[i], &error)) return Fail(kFailed, error);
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
    if ((in.deferred && !OpenInput(in.name, &in, &error)) ||
        !ConvertInput(in, out, *cl->from, *cl->to, &error)) {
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
