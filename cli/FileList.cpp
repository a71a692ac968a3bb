/*
 * Turns the names given to a run into an ordered list of tasks. A name is added as it stands or,
 * if it is a folder and recursion is on, walked depth first; problems met on the way become tasks
 * with a refusal, so the listing goes on. Repeats are dropped by resolved path without an output
 * folder and by target path with one, which makes the order of names decide who gets a contested
 * target.
 */
#include "cli/FileList.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "cli/Console.h"
#include "platform/AtomicFile.h"

namespace zv::cli {

namespace fs = std::filesystem;

namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An empty folder leaves the name relative, and "/" with "a" gives "/a", not "//a".
std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

class Lister {
 public:
  explicit Lister(const std::optional<std::string>& outputDir)
      : m_outputDir(outputDir ? std::optional(WithoutTrailingSlashes(*outputDir)) : std::nullopt) {
    // Device and inode identify the folder however its path is spelled. If it does not exist yet,
    // this stays empty and Walk has nothing to leave out.
    struct stat st {};
    if (m_outputDir && ::stat(m_outputDir->c_str(), &st) == 0) m_outputFolder = st;
  }

  void Named(const std::string& name, bool recursive) {
    struct stat st {};
    if (name != "-" && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (!recursive) {
        Refuse(name, ShownName(name) + ": is a directory", true);
        return;
      }
      // The empty prefix keeps the named folder itself out of the targets: with "src" named,
      // src/x/a.txt becomes x/a.txt below the output folder.
      Walk(name, "");
      return;
    }
    const std::string base = WithoutTrailingSlashes(name);
    const std::size_t slash = base.rfind('/');
    Add(name, slash == std::string::npos ? base : base.substr(slash + 1), false);
  }

  std::vector<FileTask> Take() { return std::move(m_tasks); }

 private:
  // The files below `folder`, sorted by name; `below` is the folder's path under the output
  // folder.
  void Walk(const std::string& folder, const std::string& below) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    std::vector<std::pair<std::string, fs::file_type>> entries;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code typeError;
      // The type of the entry itself, not of what a link points to, so a link to a folder cannot
      // lead the walk in circles.
      entries.emplace_back(it->path().filename().string(), it->symlink_status(typeError).type());
    }
    // An error midway also lands here, and the entries read so far are dropped: a folder is listed
    // whole or refused.
    if (ec) {
      Refuse(folder, ShownName(folder) + ": cannot read the folder: " + ec.message(), true);
      return;
    }
    // Directory order is unspecified; sorting makes the task order, and so the winner of a
    // contested target, repeatable.
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, type] : entries) {
      const std::string path = Join(folder, name);
      const std::string under = below.empty() ? name : below + "/" + name;
      if (type == fs::file_type::directory) {
        struct stat st {};
        // Never into the output folder, when it lies in the tree.
        if (m_outputFolder && ::stat(path.c_str(), &st) == 0 &&
            st.st_dev == m_outputFolder->st_dev && st.st_ino == m_outputFolder->st_ino)
          continue;
        Walk(path, under);
      } else if (AtomicFile::IsTemporaryName(name)) {
        // Another run's temporary, or one that a killed run left: never an input. It is not
        // removed: that it is stale cannot be known (a run may still be writing it).
        Refuse(path, ShownName(path) + ": leftover temporary, not converted", false);
      } else if (type == fs::file_type::symlink) {
        std::error_code linkError;
        const fs::file_type to = fs::status(path, linkError).type();
        if (to == fs::file_type::directory) continue;  // links to folders are not followed
        if (linkError || to == fs::file_type::not_found)
          Refuse(path, ShownName(path) + ": broken symbolic link, skipped", false);
        else
          Add(path, under, true);
      } else {
        Add(path, under, true);
      }
    }
  }

  void Add(const std::string& path, const std::string& under, bool found) {
    FileTask task;
    task.path = path;
    task.found = found;
    std::string key;
    // The key stays empty for standard input, which keeps it out of m_seen. A path that cannot be
    // resolved stands for itself.
    if (path != "-") {
      char resolved[PATH_MAX];
      key = ::realpath(path.c_str(), resolved) ? resolved : path;
    }
    if (m_outputDir) {
      task.target = Join(*m_outputDir, under);
      // With output folder "out", x/a.txt claims out/a.txt; x/a.txt again has the same key and is
      // dropped, while y/a.txt has another and is refused. One file reached under two names has
      // two targets and is converted to both.
      const auto [at, added] = m_targets.emplace(task.target, std::make_pair(key, path));
      if (!added) {
        if (at->second.first == key) return;  // the same file again: converted once
        task.refusal = ShownName(path) + ": " + ShownName(task.target) + " is also the output of " +
                       ShownName(at->second.second) + "; not converted";
        task.refusalFails = true;
      }
    } else if (!key.empty() && !m_seen.emplace(key, path).second) {
      return;  // named twice (or through a link): converted once
    }
    m_tasks.push_back(std::move(task));
  }

  void Refuse(const std::string& path, const std::string& line, bool fails) {
    FileTask task;
    task.path = path;
    task.refusal = line;
    task.refusalFails = fails;
    m_tasks.push_back(std::move(task));
  }

  std::optional<std::string> m_outputDir;
  std::optional<struct stat> m_outputFolder;
  std::vector<FileTask> m_tasks;
  std::map<std::string, std::pair<std::string, std::string>> m_targets;  // target: key, path
  std::map<std::string, std::string> m_seen;
};

}  // namespace

std::vector<FileTask> ListFiles(const std::vector<std::string>& names, bool recursive,
                                const std::optional<std::string>& outputDir) {
  Lister lister(outputDir);
  for (const auto& name : names) lister.Named(name, recursive);
  return lister.Take();
}

}  // namespace zv::cli
