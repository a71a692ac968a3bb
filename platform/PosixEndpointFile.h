// File endpoint on POSIX descriptors. A source is read under a shared flock, a regular target
// written under an exclusive one, so a target that is the running job's source (same path,
// symlink or hard link) or that another job reads cannot be opened. A target is written as
// TargetFile writes it for zarvendi-convert: a regular file into a temporary beside it,
// renamed over it by Commit() (a symbolic link stays a link; the file's mode, owner, ACL and
// extended attributes are kept), a device such as /dev/null directly.
#pragma once

#include <memory>

#include "engine/EndpointFile.h"
#include "platform/TargetFile.h"

namespace zv {

class PosixEndpointFile final : public IEndpointFile {
 public:
  PosixEndpointFile() = default;
  // Wraps a descriptor that is already open (standard input or output); it is not locked,
  // and Close() leaves it open when owned is false. For a regular file, the length and
  // Rewind() count from the descriptor's offset at this moment.
  PosixEndpointFile(int fd, bool owned);
  ~PosixEndpointFile() override;

  bool Open(const std::string& path, OpenMode mode) override;
  bool IsOpen() const override { return m_fd >= 0; }
  std::int64_t Length() const override;
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t n) override;
  std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t n) override;
  std::int64_t Position() const override { return m_position; }
  bool Commit() override;
  void Close() override;
  bool Rewind() override;
  std::int64_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t n) const override;

  int Descriptor() const { return m_fd; }
  // errno of the last failed operation, 0 when none failed.
  int LastError() const override { return m_lastError; }
  // errno of the first failed read, 0 when every read succeeded. It stays until the next
  // Open(): after a failed read every further read returns 0, so a source of unknown length
  // that broke off looks like its end to the job, and only this tells the two apart.
  int ReadError() const { return m_readError; }
  bool ReadFailed() const override { return m_readError != 0; }

  static std::unique_ptr<IEndpointFile> Make();
  // Installs PosixEndpointFile as the engine's file factory, in a program that owns its
  // signals: temporaries are removed when a signal ends it (AtomicFile::RemoveOnSignals).
  static void Install();

 private:
  bool OpenTarget(const std::string& path);

  int m_fd = -1;
  bool m_owned = true;
  // The target (m_fd is its descriptor, or its temporary's).
  std::unique_ptr<TargetFile> m_target;
  std::int64_t m_position = 0;
  std::int64_t m_start = 0;  // offset where the file's content begins for this object
  int m_lastError = 0;
  int m_readError = 0;
};

}  // namespace zv
