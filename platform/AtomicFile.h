// The temporary file through which a target is written whole or not at all: created in the
// target's folder (so the final rename cannot cross file systems) with O_EXCL, and renamed
// over the target only by Commit(). Until then an existing target is untouched and a new one
// does not exist; a temporary that is not committed is removed, and, in a program that asked
// for it (RemoveOnSignals), also when the program is ended by SIGINT, SIGTERM or SIGHUP.
// Several threads may each have temporaries pending at once (up to kMaxPending are removed by
// a signal; beyond that Create refuses in such a program).
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace zv {

// What a temporary that replaces an existing file takes over from it, besides its owner and
// mode.
struct KeepOfReplaced {
  int from = -1;            // a descriptor of the existing file (for its attributes)
  bool attributes = false;  // every extended attribute, the ACL (system.posix_acl_access)
                            // included; a file system without them is no failure
};

class AtomicFile {
 public:
  // How many temporaries of the process a signal can remove.
  static constexpr int kMaxPending = 1024;

  // What a temporary that replaces an existing file takes over from it (see KeepOfReplaced).
  using Keep = KeepOfReplaced;

  // Has SIGINT, SIGTERM and SIGHUP remove every pending temporary before they end the
  // program (a signal that the program's starter ignores stays ignored). For a program that
  // owns its signals; inside another program (a library's caller), onlyWhereDefault leaves
  // every signal that already has a handler to it, and takes only those that would end the
  // program anyway. The first call decides.
  static void RemoveOnSignals(bool onlyWhereDefault = false);

  // Whether a file name (without its folder) is one that Create gives a temporary: the
  // target's name after a dot, then ".zarvendi-" and six letters or digits, or that mark
  // alone (".brief.txt.zarvendi-a8Xk2Q", ".zarvendi-a8Xk2Q"). A folder walk leaves such
  // files alone: they are a run's temporaries, or left over by one that was killed.
  static bool IsTemporaryName(std::string_view name);
  // The target name that such a temporary belongs to ("brief.txt"; empty for the mark alone,
  // which a name too long to hold both gets), or std::nullopt for a name that is none.
  static std::optional<std::string_view> TemporaryOwner(std::string_view name);

  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary for `target`. With `existing` (the status of the regular file it
  // replaces) the temporary gets that file's owner, where allowed, and mode, and what `keep`
  // asks for; without, the mode a newly created file gets (0666 less the umask). False with
  // the reason in LastError() and a one-line text in *error (the names in it quoted as
  // ShownName shows them), which the caller puts after the target's name.
  bool Create(const std::string& target, const struct stat* existing, std::string* error,
              const Keep& keep = {});
  int Descriptor() const { return m_fd; }
  const std::string& Path() const { return m_temp; }
  // Flushes the temporary to the disk (unless `flush` is false: the caller has made its text
  // durable, or chose not to), closes it and renames it over the target. On a failure the
  // temporary is removed and *error says why without naming the target ("cannot replace: No
  // such file or directory"): the caller names it.
  bool Commit(std::string* error, bool flush = true);
  // Closes and removes the temporary (done by the destructor too), also when its folder was
  // moved or renamed meanwhile.
  void Discard();
  // errno of the last failure.
  int LastError() const { return m_lastError; }

 private:
  bool CopyAttributes(int from, std::string* error);

  std::string m_target;
  std::string m_temp;
  int m_fd = -1;
  int m_folder = -1;  // the temporary's folder (O_PATH), wherever it has gone since
  int m_slot = -1;    // where a signal finds the temporary's name
  int m_lastError = 0;
};

}  // namespace zv
