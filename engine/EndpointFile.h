// The file object behind a file-mode conversion job. Any number of jobs may read one file at
// once, but while a job reads or writes a file, no other job writes it. A target is written
// whole or not at all: what a job writes becomes the target's content only by Commit().
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zv {

enum class OpenMode {
  Read,    // the source, shared with other readers
  Probe,   // an existing file for writing; never creates or truncates
  Create,  // the target: written aside, replacing an existing file or creating a new one only
           // when committed
};

class IEndpointFile {
 public:
  virtual ~IEndpointFile() = default;
  virtual bool Open(const std::string& path, OpenMode mode) = 0;
  virtual bool IsOpen() const = 0;
  // Length in bytes; -1 when the length is not known in advance (a pipe or a terminal).
  virtual std::int64_t Length() const = 0;
  // Reads up to n bytes; returns the count read (0 at the end or on an error).
  virtual std::uint32_t Read(std::uint8_t* buffer, std::uint32_t n) = 0;
  // Writes n bytes; returns the count written.
  virtual std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t n) = 0;
  virtual std::int64_t Position() const = 0;
  // Makes what was written the target's content (Create mode); true when nothing needs doing.
  // False when that failed; the file is closed either way.
  virtual bool Commit() { return true; }
  // Closes the file; a target that was not committed is left as it was before the job.
  virtual void Close() = 0;
  // errno of the last failed operation, 0 when none failed or none is known.
  virtual int LastError() const { return 0; }
  // Goes back to where the file started, for a second pass over the same source. False when
  // the file cannot go back (a pipe, a terminal).
  virtual bool Rewind() { return false; }
  // Whether a read failed (as opposed to reaching the end). A source of unknown length ends
  // with a short read, so this is what tells a broken pipe from the end of the text.
  virtual bool ReadFailed() const { return false; }
  // Reads up to n bytes at `offset`, counted from where the file's content begins, without
  // moving the position; several threads may call it at once. Returns the count read (fewer
  // than n only at the end), or -1 when the file cannot be read at an offset (a pipe, a
  // terminal) or the read failed.
  virtual std::int64_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t n) const {
    (void)offset;
    (void)buffer;
    (void)n;
    return -1;
  }
  // Whether the text read from here has had its damage from wrong readings undone already
  // (RepairedSource), so that a repairing job need not wrap it again.
  virtual bool Repairs() const { return false; }
};

using EndpointFileFactory = std::unique_ptr<IEndpointFile> (*)();

// Makes a new, closed file object. Until a factory is installed every open fails.
std::unique_ptr<IEndpointFile> CreateEndpointFile();
EndpointFileFactory InstallEndpointFileFactory(EndpointFileFactory factory);

}  // namespace zv
