#include "platform/SyncGroup.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/ErrnoText.h"
#include "platform/ShownName.h"

namespace zv {

SyncGroup::~SyncGroup() {
  for (const auto& [dev, fd] : m_devices) ::close(fd);
}

std::size_t SyncGroup::Largest() {
  constexpr std::size_t kMost = AtomicFile::kMaxPending / 4;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMost;
  return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), 1, kMost);
}

bool SyncGroup::NoteDevice(int fd, dev_t* dev) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  *dev = st.st_dev;
  std::lock_guard<std::mutex> hold(m_lock);
  for (const auto& [known, kept] : m_devices)
    if (known == st.st_dev) return true;
  const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (kept >= 0) m_devices.emplace_back(st.st_dev, kept);
  return true;
}

void SyncGroup::Written(int fd) {
  dev_t dev = 0;
  NoteDevice(fd, &dev);
}

void SyncGroup::Add(std::unique_ptr<TargetFile> target, Done done) {
  // The text goes to the disk from now on, while others are converted; the syncfs of the
  // group waits for it.
  ::sync_file_range(target->Descriptor(), 0, 0, SYNC_FILE_RANGE_WRITE);
  std::vector<Waiting> full;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting.push_back({std::move(target), std::move(done)});
    if (m_waiting.size() >= m_largest) full.swap(m_waiting);
  }
  if (!full.empty()) FinishWaiting(full);
}

// One syncfs for each file system among the waiting temporaries, then each takes its name.
// A temporary whose file system could not be flushed is not renamed: the file keeps its old
// text, and the failure is that file's.
void SyncGroup::FinishWaiting(std::vector<Waiting>& waiting) {
  std::vector<std::pair<dev_t, int>> synced;  // device, errno of its syncfs
  for (Waiting& w : waiting) {
    dev_t dev = 0;
    if (!NoteDevice(w.target->Descriptor(), &dev)) {
      w.error = errno;
      continue;
    }
    auto it = std::find_if(synced.begin(), synced.end(),
                           [dev](const std::pair<dev_t, int>& d) { return d.first == dev; });
    if (it == synced.end()) {
      ++m_flushes;
      synced.emplace_back(dev, ::syncfs(w.target->Descriptor()) == 0 ? 0 : errno);
      it = synced.end() - 1;
    }
    w.error = it->second;
  }
  for (Waiting& w : waiting) {
    if (w.error != 0) {
      // The temporary is removed with its target.
      w.done(false, ShownName(w.target->Name()) +
                        ": cannot flush to the disk: " + ErrnoText(w.error) + "; left as it was");
      continue;
    }
    std::string error;
    w.target->SetFlush(false);
    const bool ok = w.target->Finish(&error);
    w.done(ok, error);
  }
  waiting.clear();
}

bool SyncGroup::Finish(std::string* error) {
  std::vector<Waiting> rest;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    rest.swap(m_waiting);
  }
  FinishWaiting(rest);
  std::lock_guard<std::mutex> hold(m_lock);
  for (const auto& [dev, fd] : m_devices) {
    ++m_flushes;
    if (::syncfs(fd) != 0) {
      *error = "cannot flush the written files to the disk: " + ErrnoText(errno);
      return false;
    }
  }
  return true;
}

}  // namespace zv
