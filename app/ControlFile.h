// The control file through which another program has one file converted: magic "Zarv",
// version 1, four length-prefixed texts (two reserved, source and target path), the two
// text types and the caller's progress and notify window handles. Plain C++ and POSIX.
#pragma once

#include <cstdint>
#include <memory>

namespace zv {

// Error codes of a failed load.
namespace ControlFileError {
inline constexpr std::uint32_t ERROR_OPEN_FAILED = 110;             // cannot be opened
inline constexpr std::uint32_t ERROR_DISK_OPERATION_FAILED = 1127;  // ended early or read failed
inline constexpr std::uint32_t CF_ERR_HEADER = 0x10000000;          // magic missing or wrong
inline constexpr std::uint32_t CF_ERR_VERSION = 0x10000001;         // version is not 1
inline constexpr std::uint32_t CF_ERR_DATA = 0x10000002;  // a text or type breaks its rule
}  // namespace ControlFileError

class CControlFile {
 public:
  // Bytes of the magic and the only version this reader knows.
  static constexpr char kMagic[4] = {'Z', 'a', 'r', 'v'};
  static constexpr std::uint32_t kVersion = 1;
  // A text is read in steps of this size, so a declared length costs memory only as far as
  // the file really delivers bytes.
  static constexpr std::size_t kReadStep = 64 * 1024;

  CControlFile() = default;
  virtual ~CControlFile() = default;
  CControlFile(const CControlFile&) = delete;
  CControlFile& operator=(const CControlFile&) = delete;

  // Reads and checks the file at path. Returns 1 on success, 0 on failure; after a
  // failure LastError() holds one of the ControlFileError codes (0 after a success).
  std::int32_t Load(const char* path);
  std::uint32_t LastError() const { return m_lastError; }

  // The texts, or nullptr while absent.
  const char* GetReserved1() const { return pszReserved1.get(); }
  const char* GetReserved2() const { return pszReserved2.get(); }
  const char* GetSrcFile() const { return pszSrcFile.get(); }
  const char* GetDestFile() const { return pszDestFile.get(); }
  std::uint32_t GetProgressWnd() const { return nProgressWnd; }
  std::uint32_t GetNotifyWnd() const { return nNotifyWnd; }
  std::int32_t GetSrcType() const { return nSrcType; }
  std::int32_t GetDestType() const { return nDestType; }

 private:
  std::uint32_t Read(int fd);

  // Owned zero-terminated texts, null while absent.
  std::unique_ptr<char[]> pszReserved1;
  std::unique_ptr<char[]> pszReserved2;
  std::unique_ptr<char[]> pszSrcFile;
  std::unique_ptr<char[]> pszDestFile;
  std::uint32_t nProgressWnd = 0;
  std::uint32_t nNotifyWnd = 0;
  std::int32_t nSrcType = 255;
  std::int32_t nDestType = 255;

  std::uint32_t m_lastError = 0;
};

}  // namespace zv
