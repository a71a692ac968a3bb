// Durable replacements without a flush per file. A file that replaces another must be on the
// disk before it takes the other's name, or a crash could leave an empty file where the old
// text was. Instead of flushing each one, finished targets that replace an existing file wait
// here (their temporaries written, their writing to the disk begun, not waited for); once
// Largest() wait, or at Finish, one syncfs per file system makes all of them durable, and
// only then does each take its name (TargetFile::Finish, without a flush of its own). A crash
// leaves each file with its old text or its new one. A full group is finished outside the
// lock, while the other threads go on converting into the next.
//
// New files have no old text to lose: they take their names at once, unflushed, and Finish
// flushes their file systems once at the end, so that a run that ended is on the disk.
// Several threads may use one group.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/TargetFile.h"

namespace zv {

class SyncGroup {
 public:
  // At most this many replacements wait at once: each holds a temporary (of which a signal
  // can remove AtomicFile::kMaxPending) and a descriptor or two, so a quarter of the
  // descriptors the process may open, at most kMaxPending / 4, at least one.
  static std::size_t Largest();

  // What became of a replacement once it was finished: true, or false with its one-line
  // reason.
  using Done = std::function<void(bool ok, const std::string& error)>;

  // Takes a target, everything written, that replaces an existing file (ReplacesExisting());
  // `done` is called once it is finished, maybe on another thread, maybe within this call.
  SyncGroup() = default;
  ~SyncGroup();
  SyncGroup(const SyncGroup&) = delete;
  SyncGroup& operator=(const SyncGroup&) = delete;

  void Add(std::unique_ptr<TargetFile> target, Done done);
  // Notes the file system of a target about to be finished without a flush, by its open
  // descriptor, for the flush at the end.
  void Written(int fd);
  // Finishes every waiting replacement, then flushes the file systems of every file noted or
  // replaced. False when a flush at the end failed, with the reason in *error.
  bool Finish(std::string* error);

  // How many syncfs calls were made.
  std::size_t Flushes() const { return m_flushes; }

 private:
  struct Waiting {
    std::unique_ptr<TargetFile> target;
    Done done;
    int error = 0;  // errno of the flush of its file system
  };
  // Flushes the file systems of `waiting` and finishes each; called without the lock.
  void FinishWaiting(std::vector<Waiting>& waiting);
  // The device of fd, kept (with a descriptor on it) when it is new. False when fstat fails.
  bool NoteDevice(int fd, dev_t* dev);

  const std::size_t m_largest = Largest();
  std::mutex m_lock;
  std::vector<Waiting> m_waiting;
  // A descriptor on each file system written to, for the flush at the end.
  std::vector<std::pair<dev_t, int>> m_devices;
  std::atomic<std::size_t> m_flushes{0};
};

}  // namespace zv
