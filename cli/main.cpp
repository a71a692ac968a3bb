// zarvendi-convert: the conversion engine as a command-line filter.
//
// Every input is converted by a stream job over PosixEndpointFile objects: a regular file
// through its descriptor (length known, percentages sent, a second pass rewinds it), a pipe
// or a terminal read to its end in fixed-size pieces (length unknown). Memory stays bounded
// whatever the input's length. -f auto on an input that cannot be read twice first copies it
// to an unnamed temporary file (SpoolFile).
//
// Output that is a file is written whole or not at all: -o OUT, -i and --output-dir go through
// a temporary beside the file (TargetFile), renamed over it only once its inputs converted. -i,
// --output-dir and --dry-run take the files one by one, several at once (FileByFile).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/Conversion.h"
#include "cli/FileByFile.h"
#include "cli/FileList.h"
#include "cli/InputFile.h"
#include "cli/ProgressBar.h"
#include "cli/SpoolFile.h"
#include "engine/ConversionJob.h"
#include "engine/Detection.h"
#include "engine/EnginePath.h"
#include "engine/restore/KeepWords.h"
#include "platform/PosixEndpointFile.h"
#include "platform/TargetFile.h"

#ifndef ZARVENDI_VERSION
#error "ZARVENDI_VERSION comes from the build (cli/CMakeLists.txt)"
#endif

namespace zv::cli {
namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Fail(int status, const std::string& reason) {
  Say(reason);
  return status;
}

// The whole of a small file given by an option (a list of words to keep).
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
  constexpr std::size_t kLargest = 64u << 20;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = ShownName(path) + ": " + ErrnoText(errno);
    return false;
  }
  // Read straight into the text, sized by what the file says it holds (one byte more, to see
  // its end without a second call), and grown if it holds more.
  struct stat st {};
  std::size_t room = 65536;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
    room = std::min<std::size_t>(static_cast<std::size_t>(st.st_size), kLargest) + 1;
  int err = 0;
  std::size_t have = 0;
  text->resize(room);
  while (have <= kLargest) {
    if (have == text->size()) text->resize(std::min(2 * have, kLargest + 1));
    const ssize_t n = ::read(fd, text->data() + have, text->size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text->resize(std::min(have, kLargest + 1));
  if (err != 0 || have > kLargest) {
    *error =
        ShownName(path) + ": " + (err != 0 ? ErrnoText(err) : std::string("larger than 64 MiB"));
    return false;
  }
  return true;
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

// The statistics pass over one input (a job whose target type is 255), after a look at its
// encoding. The two read the input once each: a pipe is copied to a file first.
bool InspectInput(Input& in, Detection* detection, std::string* text, Utf8Validator* utf8,
                  std::string* error) {
  if (!in.regular) {
    in.file = SpoolToTempFile(*in.file, in.name, error);
    if (!in.file) return false;
  }
  PosixEndpointFile* source = in.file.get();
  // A statistics pass never writes; the target endpoint is only a stand-in.
  ConversionJob job(std::move(in.file), TextTypes::Autodetect,
                    std::make_unique<PosixEndpointFile>(STDOUT_FILENO, false),
                    TextTypes::Autodetect);
  job.SetEndpointNames(in.name, "");
  const std::int32_t ok = job.Detect(detection);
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

// The line of --detect: the type's name and number first, as scripts read them, then the
// encoding and how sure the form is ("ss 3 utf8 87%", "ss 3 ascii 100%"); "ascii" and
// "binary" for a text that any type reads alike and for no text at all; where UTF-8 and 8-bit
// lines meet, the line ("ss 3 mixed utf8+windows line 12"); "unknown 90%" for a text that no
// German form explains.
std::string DetectionLine(const Detection& d) {
  using Kind = Detection::Kind;
  if (d.kind == Kind::Binary) return "binary";
  if (d.kind == Kind::Unknown) return "unknown " + std::to_string(d.confidence) + "%";
  if (d.kind == Kind::Ascii) return "ascii";
  std::string line = std::string(TypeShortName(d.type)) + " " + std::to_string(d.type) + " ";
  if (d.kind == Kind::Mixed)
    return line + "mixed utf8+" + std::string(TypeShortName(d.encoding)) + " line " +
           std::to_string(d.mixedLine);
  // A text of ASCII alone (with pairs or letters of no code page) fits every encoding.
  const std::string encoding =
      d.encoding == TextTypes::Autodetect ? "ascii" : std::string(TypeShortName(d.encoding));
  line += encoding + " " + std::to_string(d.confidence) + "%";
  // A UTF-8 text damaged by a wrong reading: the chain and how sure ("mangled utf8>windows
  // 97%").
  if (d.mangleChain >= 0)
    line += " mangled " + MangleChainName(d.mangleChain) + " " +
            std::to_string(d.mangleConfidence) + "%";
  return line;
}

// The line of --stats that follows the statistics text: what the pass saw of UTF-8.
std::string Utf8EvidenceText(const Utf8Validator& v) {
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

// The type table: each type with its number, then its other names, grouped by the table of
// the code page they ask for, and the transliterations with each encoding.
void PrintList() {
  for (const TypeInfo& info : TypeTable())
    std::printf("%-4d %-8s %s\n", info.type, std::string(info.name).c_str(),
                std::string(info.label).c_str());
  std::printf("\nOther names, in any case:\n");
  for (const TypeInfo& info : TypeTable()) {
    const auto aliases = info.aliases;
    const bool severalPages = std::any_of(aliases.begin(), aliases.end(), [&](const TypeAlias& a) {
      return a.codePage != aliases.front().codePage;
    });
    for (std::size_t i = 0; i < aliases.size();) {
      std::string names, note(info.name);
      const std::int32_t page = aliases[i].codePage;
      for (; i < aliases.size() && aliases[i].codePage == page; ++i)
        names.append(names.empty() ? "" : " ").append(aliases[i].name);
      if (severalPages)
        note.append(", ")
            .append(CodePageTable::Name(info.type, page))
            .append(page == CodePageTable::kDefault ? " (the default)"
                    : page == CodePageTable::kAscii ? " (a target only)"
                                                    : "");
      else if (!info.charset.empty())
        note.append(" (").append(info.charset).append(")");
      std::printf("  %-41s %s\n", names.c_str(), note.c_str());
    }
  }
  std::printf(
      "\n"
      "A transliteration with the encoding of its other characters, FORM:ENCODING (any\n"
      "name of dos, windows, mac or utf8 after the colon; without one the encoding is\n"
      "found from the text, and a target keeps the source's):\n");
  for (const TypeInfo& form : TypeTable()) {
    if (form.kind != TypeKind::Transliteration) continue;
    std::string line = " ";
    for (const TypeInfo& encoding : TypeTable())
      if (encoding.kind == TypeKind::Encoding) line += " " + TypeName(form.type, encoding.type);
    std::printf("%s\n", line.c_str());
  }
}

// The line of --version --verbose: the engine built into the program and the path its jobs
// take, e.g. "engine 1.6, path avx2 (the fastest this processor runs)".
std::string EnginePathLine() {
  const EnginePath forced = ForcedEnginePath(), running = RunningEnginePath();
  std::string line = "engine " ZARVENDI_VERSION ", path " + std::string(EnginePathName(running));
  if (forced == EnginePath::Best) return line + " (the fastest this processor runs)";
  if (forced == running) return line + " (forced by ZARVENDI_ENGINE_PATH)";
  return line + " (ZARVENDI_ENGINE_PATH asks for " + std::string(EnginePathName(forced)) +
         ", which this processor lacks)";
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
  // A path that the engine does not know is not replaced by another one.
  if (const std::string problem = EnginePathProblem(); !problem.empty())
    return Fail(kUsage, problem);
  if (cl->action == CommandLine::Action::Help) {
    std::fputs(UsageText().c_str(), stdout);
    return FinishStdout(kOk);
  }
  if (cl->action == CommandLine::Action::List) {
    PrintList();
    return FinishStdout(kOk);
  }
  if (cl->action == CommandLine::Action::Version) {
    std::fputs("zarvendi-convert " ZARVENDI_VERSION "\n", stdout);
    if (cl->verbose) std::printf("%s\n", EnginePathLine().c_str());
    return FinishStdout(kOk);
  }

  ProgressBar bar(stderr);
  SetBar(&bar);
  PosixEndpointFile::Install();

  std::vector<std::string> names = cl->inputs;
  if (names.empty()) names.push_back("-");

  if (cl->action == CommandLine::Action::Inspect) {
    // --detect -r: a folder stands for the files below it, as for -i.
    int status = kOk;
    for (const FileTask& task : ListFiles(names, cl->recursive, std::nullopt)) {
      const std::string& name = task.path;
      if (!task.refusal.empty()) {
        if (task.refusalFails) status = kFailed;
        Say(task.refusal);
        continue;
      }
      struct stat st {};
      if (task.found && ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        Say(ShownName(name) + ": not a regular file, skipped");
        continue;
      }
      Input in;
      Detection detection;
      std::string text;
      Utf8Validator utf8;
      if (!OpenInput(name, name, &in, &error) ||
          !InspectInput(in, &detection, &text, &utf8, &error)) {
        status = Fail(kFailed, error);
        continue;
      }
      const std::string prefix = names.size() > 1 ? in.name + ": " : "";
      // --detect names every named input, also a single one; standard input has no name.
      if (cl->detect)
        std::printf("%s%s\n", name == "-" ? "" : (in.name + ": ").c_str(),
                    DetectionLine(detection).c_str());
      if (cl->stats) {
        std::printf("%s%s\n", prefix.c_str(), text.c_str());
        std::printf("%s%s\n", prefix.c_str(), Utf8EvidenceText(utf8).c_str());
        std::printf("%s%s\n", prefix.c_str(), EncodingEvidenceText(detection).c_str());
      }
    }
    return FinishStdout(status);
  }

  // The words to keep, from every --keep-words list.
  KeepWords keep;
  for (const std::string& file : cl->keepWordFiles) {
    std::string text;
    if (!ReadWholeFile(file, &text, &error)) return Fail(kUsage, error);
    std::size_t line = 0;
    if (!keep.TakeList(std::move(text), &line))
      return Fail(kUsage, ShownName(file) + ":" + std::to_string(line) + ": not one word");
  }

  Settings settings;
  settings.restore = {cl->capitals, cl->swiss, &keep, cl->rulesOnly};
  settings.from = *cl->from;
  settings.to = *cl->to;
  settings.fromEncoding = cl->fromEncoding;
  settings.toEncoding = cl->toEncoding;
  settings.codePage = cl->CodePage();
  settings.unconvertible = cl->substitute          ? ConversionJob::Unconvertible::Substitute
                           : cl->omitUnconvertible ? ConversionJob::Unconvertible::Omit
                                                   : ConversionJob::Unconvertible::Fail;
  settings.lettersOnly = cl->lettersOnly;
  settings.repair = cl->repair;
  settings.binary = cl->binary;
  settings.progress = cl->progress;
  settings.stderrIsTerminal = ::isatty(STDERR_FILENO) == 1;
  settings.stdoutIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  settings.bar = &bar;
  settings.changes = cl->changes;
  settings.count = cl->verbose || cl->dryRun;
  settings.quiet = cl->quiet;

  // Each file on its own: one that fails is left as it was, and the others still go.
  if (cl->FileByFile()) return FinishStdout(ConvertFileByFile(*cl, settings));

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

  TargetFile out;
  out.SetFlush(!cl->noSync);
  if (cl->output && *cl->output != "-") {
    if (!out.Open(*cl->output, ReadFiles(inputs.data(), inputs.size()), &error))
      return Fail(kFailed, error);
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
      if (!cl->quiet) SayBinarySkipped(in.name);
      in.file.reset();  // let go of it now, as a conversion would
      continue;
    }
    Outcome outcome;
    if (!ConvertInput(in, out.Descriptor(), out.Name(), settings, &outcome, &error))
      return Fail(kFailed, error);
    if (cl->verbose) Say(OutcomeLine(in.name, outcome, settings.to));
  }
  if (!out.Finish(&error)) return Fail(kFailed, error);
  return FinishStdout(kOk);
}

}  // namespace
}  // namespace zv::cli

int main(int argc, char** argv) { return zv::cli::Run(argc, argv); }
