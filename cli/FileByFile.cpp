#include "cli/FileByFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "cli/Console.h"
#include "cli/FileList.h"
#include "platform/SyncGroup.h"
#include "platform/TargetFile.h"

namespace zv::cli {

namespace {

// Waiting: in a SyncGroup, which tells later whether it was converted or failed.
enum class Result { Converted, Skipped, Failed, Waiting };

// Makes the folders that `file` lies in, as mkdir -p would.
bool MakeFolders(const std::string& file, std::string* error) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  const std::string folder = file.substr(0, slash);
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  for (std::size_t at = 1;;) {
    const std::size_t next = folder.find('/', at);
    const std::string part = folder.substr(0, next);
    // Another thread may make it at the same moment.
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = ShownName(part) + ": cannot create the folder: " + ErrnoText(errno);
      return false;
    }
    if (next == std::string::npos) return true;
    at = next + 1;
  }
}

class FileConverter {
 public:
  // `counts` by Result, for the files that a SyncGroup finishes later.
  FileConverter(const CommandLine& cl, const Settings& s, SyncGroup& group,
                std::atomic<std::size_t>* counts)
      : m_cl(cl), m_s(s), m_group(group), m_counts(counts) {}

  Result Convert(const FileTask& task) {
    std::string error;
    const Result r = ConvertOne(task, &error);
    if (r == Result::Failed) Say(error);
    return r;
  }

 private:
  Result Skip(const std::string& line) {
    if (!m_cl.quiet) Say(line);
    return Result::Skipped;
  }

  Result ConvertOne(const FileTask& task, std::string* error) {
    if (!task.refusal.empty()) {
      if (!task.refusalFails) return Skip(task.refusal);
      *error = task.refusal;
      return Result::Failed;
    }
    const std::string& name = task.path;
    const std::string shown = ShownName(name);  // in messages
    // Looked at before opening: opening a named pipe would wait for a writer.
    struct stat before {};
    if (name != "-" && ::stat(name.c_str(), &before) == 0 && !S_ISREG(before.st_mode) &&
        !S_ISDIR(before.st_mode)) {
      if (task.found) return Skip(shown + ": not a regular file, skipped");
      if (m_cl.inPlace || m_cl.outputDir) {
        *error = shown + ": not a regular file; " + (m_cl.inPlace ? "-i" : "--output-dir") +
                 " converts regular files only";
        return Result::Failed;
      }
    }
    // -i: a symbolic link stays a link; the file it points to is the one replaced.
    std::string path = name;
    if (m_cl.inPlace) {
      char resolved[PATH_MAX];
      if (!::realpath(name.c_str(), resolved)) {
        *error = shown + ": cannot open: " + ErrnoText(errno);
        return Result::Failed;
      }
      path = resolved;
    }
    Input in;
    if (!OpenInput(path, name, &in, error)) return Result::Failed;
    if (m_cl.inPlace && !in.regular) {
      *error = shown + ": not a regular file; -i converts regular files only";
      return Result::Failed;
    }
    // Before anything is read: reading may set the access time that -p keeps.
    struct stat st {};
    if (::fstat(in.file->Descriptor(), &st) != 0) {
      *error = in.name + ": " + ErrnoText(errno);
      return Result::Failed;
    }
    if (!m_s.binary && IsBinaryFile(in)) {
      if (!m_cl.quiet) SayBinarySkipped(in.name);
      return Result::Skipped;
    }
    Outcome outcome;
    if (m_cl.dryRun) {
      if (!ConvertInput(in, -1, "", m_s, &outcome, error)) return Result::Failed;
      Print(OutcomeLine(in.name, outcome, m_s.to));
      return Result::Converted;
    }
    // -i: into a temporary beside the file, renamed over it unless the file changed meanwhile;
    // the temporary takes over the file's owner, mode, extended attributes and ACL, and with
    // -p its times. --output-dir: into the task's target, written whole or not at all as -o
    // writes.
    auto out = std::make_unique<TargetFile>();
    const std::string& target = m_cl.inPlace ? in.name : task.target;
    if (m_cl.inPlace ? !out->OpenInPlace(in.name, path, in.file->Descriptor(), st, error)
                     : !MakeFolders(target, error) || !out->Open(target, ReadFiles(&in, 1), error))
      return Result::Failed;
    if (m_cl.preserveTimes) out->KeepTimes(st);
    if (!ConvertInput(in, out->Descriptor(), target, m_s, &outcome, error)) return Result::Failed;
    const std::string line = m_cl.verbose ? OutcomeLine(in.name, outcome, m_s.to) : "";
    return Finish(std::move(out), line, error);
  }

  // Gives the written target its name, flushed as the run asks (see SyncGroup): with --sync
  // each file on its own, with --no-sync none, by default a replacement in a group and a new
  // file once at the end. `line` is said once the file is converted.
  Result Finish(std::unique_ptr<TargetFile> out, const std::string& line, std::string* error) {
    const bool grouped = !m_cl.syncEach && !m_cl.noSync;
    if (grouped && out->ReplacesExisting()) {
      m_group.Add(std::move(out), [this, line](bool ok, const std::string& why) {
        if (!ok || !line.empty()) Say(ok ? line : why);
        ++m_counts[static_cast<int>(ok ? Result::Converted : Result::Failed)];
      });
      return Result::Waiting;
    }
    out->SetFlush(m_cl.syncEach);
    if (grouped) m_group.Written(out->Descriptor());
    if (!out->Finish(error)) return Result::Failed;
    if (!line.empty()) Say(line);
    return Result::Converted;
  }

  const CommandLine& m_cl;
  const Settings& m_s;
  SyncGroup& m_group;
  std::atomic<std::size_t>* m_counts;
};

}  // namespace

int ConvertFileByFile(const CommandLine& cl, const Settings& settings) {
  std::vector<std::string> names = cl.inputs;
  if (names.empty()) names.push_back("-");
  const std::vector<FileTask> tasks = ListFiles(names, cl.recursive, cl.outputDir);

  std::size_t jobs = cl.jobs > 0 ? static_cast<std::size_t>(cl.jobs)
                                 : std::max(1u, std::thread::hardware_concurrency());
  jobs = std::min(jobs, std::max<std::size_t>(tasks.size(), 1));
  Settings s = settings;
  if (jobs > 1) s.bar = nullptr;  // bars of several files would overwrite each other

  SyncGroup group;
  std::atomic<std::size_t> counts[4] = {0, 0, 0, 0};
  FileConverter converter(cl, s, group, counts);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < tasks.size();)
      ++counts[static_cast<int>(converter.Convert(tasks[i]))];
  };
  if (jobs == 1) {
    work();
  } else {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs; ++i) threads.emplace_back(work);
    for (auto& t : threads) t.join();
  }
  std::string error;
  const bool flushed = group.Finish(&error);
  if (!flushed) Say(error);
  const std::size_t converted = counts[0], skipped = counts[1], failed = counts[2];
  if (tasks.size() > 1 && !cl.quiet)
    Say(std::to_string(converted) + (cl.dryRun ? " to convert, " : " converted, ") +
        std::to_string(skipped) + " skipped, " + std::to_string(failed) + " failed" +
        (cl.dryRun ? " (nothing written)" : ""));
  return failed > 0 || !flushed ? 1 : 0;
}

}  // namespace zv::cli
