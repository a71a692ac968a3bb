// The C interface of the engine: thin wrappers around memory-mode conversion jobs. Nothing
// thrown inside the engine crosses this boundary.
#include "engine/capi/zarvendi.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/BinaryProbe.h"
#include "engine/CodePageTable.h"
#include "engine/ConversionJob.h"
#include "engine/Detection.h"
#include "engine/EnginePath.h"
#include "engine/TextTypes.h"
#include "engine/restore/KeepWords.h"
#include "engine/restore/RestoreOptions.h"
#include "platform/AtomicFile.h"
#include "platform/PosixEndpointFile.h"
#include "platform/ShownName.h"
#include "platform/TargetFile.h"

// The version that the build names, and the one the header tells its callers, are one.
static_assert(ZARVENDI_VERSION_MAJOR == ZARVENDI_BUILD_VERSION_MAJOR &&
                  ZARVENDI_VERSION_MINOR == ZARVENDI_BUILD_VERSION_MINOR,
              "zarvendi.h names another version than the build");

struct zarvendi_stream {
  zv::ConversionJob job;
  zv::KeepWords keep;
  bool failed = false;        // after a failure every call answers ZARVENDI_ERROR_CONVERSION_FAILED
  bool refuseBinary = false;  // a stream over a zarvendi_conversion refuses a binary text
  std::size_t looked = 0;     // bytes of the text looked at for that so far
  zarvendi_stream(int src, int dest) : job(src, dest) {}
};

namespace {

using zv::ConversionJob;
using zv::TextType;

constexpr std::size_t kMaxSource =
    static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// A null source of length 0 is an empty text; the job needs a real pointer for it.
const std::uint8_t* SourceBytes(const void* src) {
  static const std::uint8_t kEmpty[1] = {0};
  return src ? static_cast<const std::uint8_t*>(src) : kEmpty;
}

// Checks shared by every call over a source. A ZARVENDI_ENGINE_PATH that names no path is
// refused rather than run on another one.
int CheckSource(const void* src, std::size_t src_len) {
  if (!zv::EnginePathProblem().empty()) return ZARVENDI_ERROR_ENGINE_PATH;
  if (!src && src_len > 0) return ZARVENDI_ERROR_NULL_POINTER;
  if (src_len > kMaxSource) return ZARVENDI_ERROR_TOO_LARGE;
  return ZARVENDI_OK;
}

// Where the last conversion on this thread failed on a character.
thread_local zarvendi_position t_lastPosition{};
thread_local zarvendi_failure t_lastFailure{};
// The damage that the last conversion of this thread repaired, or saw and left.
struct LastRepair {
  std::int32_t chain = -1;
  int confidence = 0;
  unsigned long long lines = 0;
  std::vector<zv::MangleRepair::Unrepaired> left;
};
thread_local LastRepair t_lastRepair;

// The choices of one conversion, checked.
struct Choices {
  int srcType = 0;
  int destType = 0;
  TextType srcEncoding = zv::TextTypes::Autodetect;
  TextType destEncoding = zv::TextTypes::Autodetect;
  std::int32_t codePage = zv::CodePageTable::kDos850;
  zv::Unconvertible unconvertible = zv::Unconvertible::Fail;
  bool lettersOnly = false;
  bool repair = false;
  const zarvendi_options* restore = nullptr;
};

// The engine's encoding for an enum zarvendi_encoding, or -1.
TextType EncodingType(int e) {
  switch (e) {
    case ZARVENDI_ENCODING_AUTO: return zv::TextTypes::Autodetect;
    case ZARVENDI_ENCODING_DOS: return zv::TextTypes::DOS;
    case ZARVENDI_ENCODING_WINDOWS: return zv::TextTypes::Windows;
    case ZARVENDI_ENCODING_MACOS: return zv::TextTypes::MacOS;
    case ZARVENDI_ENCODING_UTF8: return zv::TextTypes::UTF8;
    default: return -1;
  }
}

int EncodingEnum(TextType t) {
  switch (t) {
    case zv::TextTypes::DOS: return ZARVENDI_ENCODING_DOS;
    case zv::TextTypes::Windows: return ZARVENDI_ENCODING_WINDOWS;
    case zv::TextTypes::MacOS: return ZARVENDI_ENCODING_MACOS;
    case zv::TextTypes::UTF8: return ZARVENDI_ENCODING_UTF8;
    default: return ZARVENDI_ENCODING_AUTO;
  }
}

int ReadChoices(const zarvendi_conversion& c, bool allowAutodetect, Choices* out) {
  if (!(zv::IsValidType(c.src_type) ||
        (allowAutodetect && c.src_type == zv::TextTypes::Autodetect)) ||
      !zv::IsValidType(c.dest_type))
    return ZARVENDI_ERROR_BAD_TYPE;
  const TextType src = EncodingType(c.src_encoding);
  const TextType dest = EncodingType(c.dest_encoding);
  if (src < 0 || dest < 0) return ZARVENDI_ERROR_BAD_OPTION;
  if (c.dos_code_page != 0 && !zv::CodePageTable::Known(c.dos_code_page))
    return ZARVENDI_ERROR_BAD_OPTION;
  // ASCII lacks the letters that restoring and a letters-only run write as bytes.
  if (c.dos_code_page == zv::CodePageTable::kAscii && !zv::IsTransliterationType(c.dest_type) &&
      (c.letters_only != 0 || zv::IsTransliterationType(c.src_type)))
    return ZARVENDI_ERROR_BAD_OPTION;
  if (c.unconvertible < ZARVENDI_UNCONVERTIBLE_FAIL ||
      c.unconvertible > ZARVENDI_UNCONVERTIBLE_SUBSTITUTE)
    return ZARVENDI_ERROR_BAD_OPTION;
  out->srcType = c.src_type;
  out->destType = c.dest_type;
  out->srcEncoding = src;
  out->destEncoding = dest;
  out->codePage = c.dos_code_page == 0 ? zv::CodePageTable::kDefault : c.dos_code_page;
  out->unconvertible = static_cast<zv::Unconvertible>(c.unconvertible);
  out->lettersOnly = c.letters_only != 0;
  out->repair = c.repair != 0;
  out->restore = c.restore;
  return ZARVENDI_OK;
}

// Gives a job the choices; `keep` holds the words to keep for as long as the job runs.
int Apply(const Choices& c, zv::KeepWords& keep, ConversionJob& job) {
  zv::RestoreOptions restore;
  if (const zarvendi_options* options = c.restore) {
    if (options->keep_count > 0 && !options->keep_words) return ZARVENDI_ERROR_NULL_POINTER;
    for (std::size_t i = 0; i < options->keep_count; ++i) {
      if (!options->keep_words[i]) return ZARVENDI_ERROR_NULL_POINTER;
      if (!keep.Add(options->keep_words[i])) return ZARVENDI_ERROR_BAD_OPTION;
    }
    restore = {options->capitals != 0, options->swiss != 0, &keep, options->rules_only != 0};
  }
  job.SetRestoreOptions(restore);
  job.SetSourceEncoding(c.srcEncoding);
  job.SetTargetEncoding(c.destEncoding);
  job.SetCodePage(c.codePage);
  job.SetUnconvertible(c.unconvertible);
  job.SetLettersOnly(c.lettersOnly);
  job.SetRepair(c.repair);
  return ZARVENDI_OK;
}

// The return code of a job that failed, with the position of a character it failed on.
// The most an n-byte text can become with the choices c. A repair may make a text half as
// long again first: a character that a wrong reading showed in two UTF-8 bytes may be one of
// three.
std::size_t Worst(const Choices& c, std::size_t n) {
  const std::size_t worst =
      ConversionJob::OutputBound(c.srcType, c.destType, c.lettersOnly, c.unconvertible, n);
  return c.repair ? worst + (worst + 1) / 2 : worst;
}

int Failure(const ConversionJob& job) {
  const zv::ConversionStatus& f = job.Status();
  t_lastFailure.system_error = f.error;
  if (f.kind == zv::ConversionStatus::Kind::UnknownEncoding) return ZARVENDI_ERROR_UNKNOWN_ENCODING;
  if (!f.OnCharacter()) return ZARVENDI_ERROR_CONVERSION_FAILED;
  t_lastPosition = {f.line, f.column, static_cast<unsigned long>(f.cp)};
  t_lastFailure.offset = f.offset;
  t_lastFailure.line = f.line;
  t_lastFailure.column = f.column;
  t_lastFailure.codepoint = static_cast<unsigned long>(f.cp);
  return f.kind == zv::ConversionStatus::Kind::Mixed ? ZARVENDI_ERROR_MIXED
                                                     : ZARVENDI_ERROR_UNCONVERTIBLE;
}

// `refuse`: a binary source is refused, and one of type 255 that detection finds no German form
// in (the calls with forms and encodings; the older ones convert both as they always did).
int ConvertImpl(const void* src, std::size_t src_len, const Choices& c, bool refuse, void* out,
                std::size_t out_cap, std::size_t* out_len) {
  t_lastRepair = {};
  if (!out_len || (!out && out_cap > 0)) return ZARVENDI_ERROR_NULL_POINTER;
  if (int rc = CheckSource(src, src_len); rc != ZARVENDI_OK) return rc;
  // The job reads the source while it writes the output: one buffer cannot be both.
  if (out && out_cap > 0 && src_len > 0) {
    const auto s = reinterpret_cast<std::uintptr_t>(src);
    const auto o = reinterpret_cast<std::uintptr_t>(out);
    if (s < o + out_cap && o < s + src_len) return ZARVENDI_ERROR_OVERLAP;
  }
  if (refuse && zv::LooksBinary(SourceBytes(src), src_len)) return ZARVENDI_ERROR_BINARY;

  // A caller's buffer as large as the most the text can become takes the result directly;
  // otherwise it goes through a region of the library's own.
  const std::size_t worst = Worst(c, src_len);
  std::unique_ptr<std::uint8_t[]> own;
  std::uint8_t spare[2];
  std::uint8_t* region = nullptr;
  if (out && out_cap >= worst) {
    region = static_cast<std::uint8_t*>(out);
  } else if (worst == 0) {
    region = spare;
  } else {
    own.reset(new (std::nothrow) std::uint8_t[worst]);
    if (!own) return ZARVENDI_ERROR_NO_MEMORY;
    region = own.get();
  }

  ConversionJob job(SourceBytes(src), static_cast<std::int32_t>(src_len),
                    static_cast<TextType>(c.srcType), region, static_cast<TextType>(c.destType));
  if (!job.IsReady()) return ZARVENDI_ERROR_NO_MEMORY;
  job.SetDestCapacity(worst);
  zv::KeepWords keep;
  if (int rc = Apply(c, keep, job); rc != ZARVENDI_OK) return rc;
  job.SetRefuseUnknown(refuse);
  const std::int32_t converted = job.Convert();
  // The calls from before forms and encodings were known tell nothing of damage.
  if (c.repair)
    t_lastRepair = {job.RepairedChain(), job.RepairedConfidence(), job.RepairedLines(),
                    job.LeftUnrepaired()};
  else if (refuse)
    t_lastRepair = {job.LastDetection().mangleChain, job.LastDetection().mangleConfidence, 0, {}};
  if (converted != 1) return Failure(job);
  const std::size_t written = static_cast<std::size_t>(job.BytesWritten());
  *out_len = written;
  if (region != out) {
    if (written > out_cap) return ZARVENDI_ERROR_OUTPUT_TOO_SMALL;
    if (written > 0) std::memcpy(out, region, written);
  }
  return ZARVENDI_OK;
}

// The choices of the calls from before forms and encodings were known.
int ClassicChoices(int src_type, int dest_type, const zarvendi_options* options, Choices* c) {
  zarvendi_conversion conversion{};
  conversion.src_type = src_type;
  conversion.dest_type = dest_type;
  conversion.restore = options;
  return ReadChoices(conversion, true, c);
}

// What detection finds in src into *out, and with it all it found into *d (may be null).
int DetectTextImpl(const void* src, std::size_t src_len, zarvendi_detection* out,
                   zv::Detection* all = nullptr) {
  if (!out) return ZARVENDI_ERROR_NULL_POINTER;
  if (int rc = CheckSource(src, src_len); rc != ZARVENDI_OK) return rc;
  ConversionJob job(SourceBytes(src), static_cast<std::int32_t>(src_len), zv::TextTypes::Autodetect,
                    nullptr, zv::TextTypes::Autodetect);
  if (!job.IsReady()) return ZARVENDI_ERROR_NO_MEMORY;
  zv::Detection d;
  if (job.Detect(&d) != 1) return ZARVENDI_ERROR_CONVERSION_FAILED;
  if (all) *all = d;
  out->kind = static_cast<int>(d.kind);
  out->type = d.type;
  out->encoding = EncodingEnum(d.encoding);
  out->confidence = d.confidence;
  out->line = d.mixedLine;
  return ZARVENDI_OK;
}

int DetectImpl(const void* src, std::size_t src_len, int* type) {
  if (!type) return ZARVENDI_ERROR_NULL_POINTER;
  if (int rc = CheckSource(src, src_len); rc != ZARVENDI_OK) return rc;
  ConversionJob job(SourceBytes(src), static_cast<std::int32_t>(src_len), zv::TextTypes::Autodetect,
                    nullptr, zv::TextTypes::Autodetect);
  if (!job.IsReady()) return ZARVENDI_ERROR_NO_MEMORY;
  TextType detected = zv::TextTypes::Autodetect;
  if (job.DetectSourceType(&detected) != 1) return ZARVENDI_ERROR_CONVERSION_FAILED;
  *type = detected;
  return ZARVENDI_OK;
}

int StatisticsImpl(const void* src, std::size_t src_len, char* out, std::size_t out_cap,
                   std::size_t* out_len) {
  if (!out_len || (!out && out_cap > 0)) return ZARVENDI_ERROR_NULL_POINTER;
  if (int rc = CheckSource(src, src_len); rc != ZARVENDI_OK) return rc;
  ConversionJob job(SourceBytes(src), static_cast<std::int32_t>(src_len), zv::TextTypes::Autodetect,
                    nullptr, zv::TextTypes::Autodetect);
  if (!job.IsReady()) return ZARVENDI_ERROR_NO_MEMORY;
  std::string text;
  if (job.CollectStatistics(&text) != 1) return ZARVENDI_ERROR_CONVERSION_FAILED;
  *out_len = text.size();
  if (text.size() + 1 > out_cap) return ZARVENDI_ERROR_OUTPUT_TOO_SMALL;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return ZARVENDI_OK;
}

int StreamOpenImpl(const zarvendi_conversion* conversion, bool refuseBinary,
                   zarvendi_stream** stream) {
  t_lastRepair = {};
  if (!stream || !conversion) return ZARVENDI_ERROR_NULL_POINTER;
  *stream = nullptr;
  if (int rc = CheckSource(nullptr, 0); rc != ZARVENDI_OK) return rc;
  Choices c;
  if (int rc = ReadChoices(*conversion, false, &c); rc != ZARVENDI_OK) return rc;
  if (c.repair) return ZARVENDI_ERROR_BAD_OPTION;  // a line may be as long as the whole text
  std::unique_ptr<zarvendi_stream> s(new (std::nothrow) zarvendi_stream(c.srcType, c.destType));
  if (!s) return ZARVENDI_ERROR_NO_MEMORY;
  if (int rc = Apply(c, s->keep, s->job); rc != ZARVENDI_OK) return rc;
  s->refuseBinary = refuseBinary;
  *stream = s.release();
  return ZARVENDI_OK;
}

// One feed (src non-null or src_len 0) or the finish (finishing) of a stream.
int StreamPushImpl(zarvendi_stream* stream, const void* src, std::size_t src_len, bool finishing,
                   void* out, std::size_t out_cap, std::size_t* out_len) {
  if (!stream || !out_len || (!out && out_cap > 0) || (!src && src_len > 0))
    return ZARVENDI_ERROR_NULL_POINTER;
  *out_len = 0;
  if (out && out_cap > 0 && src_len > 0) {
    const auto s = reinterpret_cast<std::uintptr_t>(src);
    const auto o = reinterpret_cast<std::uintptr_t>(out);
    if (s < o + out_cap && o < s + src_len) return ZARVENDI_ERROR_OVERLAP;
  }
  if (stream->failed) return ZARVENDI_ERROR_CONVERSION_FAILED;
  // The same rule as a whole conversion: a NUL byte among the text's first bytes.
  if (stream->refuseBinary && stream->looked < zv::kBinaryProbeBytes && src_len > 0) {
    const std::size_t n = std::min(src_len, zv::kBinaryProbeBytes - stream->looked);
    if (zv::LooksBinary(static_cast<const std::uint8_t*>(src), n)) {
      stream->failed = true;
      return ZARVENDI_ERROR_BINARY;
    }
    stream->looked += n;
  }
  ConversionJob& job = stream->job;
  const std::size_t need = job.PushOutputBound(src_len);
  if (out_cap < need) {
    *out_len = need;
    return ZARVENDI_ERROR_OUTPUT_TOO_SMALL;
  }
  auto* dest = static_cast<std::uint8_t*>(out);
  const std::int32_t rc =
      finishing ? job.Finish(dest, out_cap, out_len)
                : job.Feed(static_cast<const std::uint8_t*>(src), src_len, dest, out_cap, out_len);
  if (rc == 1) return ZARVENDI_OK;
  stream->failed = true;
  return Failure(job);
}

// A regular file of this size or more whose type is settled is converted in pieces of
// kFilePiece bytes, unless the conversion needs the whole text (restore options, repair).
constexpr std::size_t kWholeFileLimit = 32u << 20;
constexpr std::size_t kFilePiece = 4u << 20;

// The bytes of a source file: a regular file mapped, anything else (a pipe, a device, a file
// under /proc that tells the length 0) read to its end.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes() {
    if (m_map) ::munmap(m_map, m_size);
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // 0, or the errno of the failure.
  int Load(int fd, const struct stat& st) {
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
      m_size = static_cast<std::size_t>(st.st_size);
      void* map = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map == MAP_FAILED) return errno;
      m_map = map;
      ::madvise(map, m_size, MADV_SEQUENTIAL);
      return 0;
    }
    m_read.resize(64u << 10);
    for (;;) {
      if (m_size == m_read.size()) m_read.resize(2 * m_read.size());
      const ssize_t n = ::read(fd, m_read.data() + m_size, m_read.size() - m_size);
      if (n == 0) return 0;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      m_size += static_cast<std::size_t>(n);
    }
  }
  const std::uint8_t* Data() const {
    return m_map ? static_cast<const std::uint8_t*>(m_map) : m_read.data();
  }
  std::size_t Size() const { return m_size; }
  bool Mapped() const { return m_map != nullptr; }

 private:
  void* m_map = nullptr;
  std::size_t m_size = 0;
  std::vector<std::uint8_t> m_read;
};

// 0, or the errno of the failure.
int WriteAll(int fd, const std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

// Detects the source where its type (255), or a transliteration's encoding, is still open,
// and names what it found in `conversion` when the source is text (binary and mixed sources
// stay for the conversion to refuse, or to repair). Tells the type and encoding in `result`;
// `whole` becomes true when the source is not settled. What detection found goes into
// *seen, which stays as it was where the source is settled already.
int SettleSource(const FileBytes& text, zarvendi_conversion* conversion,
                 zarvendi_file_result* result, bool* whole, zv::Detection* seen) {
  zarvendi_conversion& c = *conversion;
  const bool transliterated =
      c.src_type == zv::TextTypes::StandardSz || c.src_type == zv::TextTypes::StandardSs;
  if (c.src_type != zv::TextTypes::Autodetect &&
      (!transliterated || c.src_encoding != ZARVENDI_ENCODING_AUTO || c.letters_only))
    return ZARVENDI_OK;
  zarvendi_detection found{};
  if (int rc = DetectTextImpl(text.Data(), text.Size(), &found, seen); rc != ZARVENDI_OK) return rc;
  if (c.src_type == zv::TextTypes::Autodetect) result->src_type = found.type;
  result->src_encoding = found.encoding;
  if (found.kind != ZARVENDI_KIND_TEXT && found.kind != ZARVENDI_KIND_ASCII) {
    *whole = true;
    return ZARVENDI_OK;
  }
  c.src_type = result->src_type;
  c.src_encoding = found.encoding;
  return ZARVENDI_OK;
}

// The conversion of a whole text into the descriptor `fd`.
int ConvertWholeInto(const FileBytes& text, const Choices& c, int fd,
                     zarvendi_file_result* result) {
  if (text.Size() > kMaxSource) return ZARVENDI_ERROR_TOO_LARGE;
  const std::size_t worst = Worst(c, text.Size());
  std::unique_ptr<std::uint8_t[]> out(new (std::nothrow)
                                          std::uint8_t[std::max<std::size_t>(worst, 1)]);
  if (!out) return ZARVENDI_ERROR_NO_MEMORY;
  std::size_t written = 0;
  if (int rc = ConvertImpl(text.Data(), text.Size(), c, true, out.get(), worst, &written);
      rc != ZARVENDI_OK)
    return rc;
  if (int err = WriteAll(fd, out.get(), written); err != 0) {
    result->error_number = err;
    result->error_in_target = 1;
    return ZARVENDI_ERROR_FILE;
  }
  return ZARVENDI_OK;
}

// The conversion of a text in pieces through a stream into the descriptor `fd`.
int ConvertPiecesInto(const FileBytes& text, const zarvendi_conversion& conversion, int fd,
                      zarvendi_file_result* result) {
  zarvendi_stream* opened = nullptr;
  if (int rc = StreamOpenImpl(&conversion, true, &opened); rc != ZARVENDI_OK) return rc;
  const std::unique_ptr<zarvendi_stream> stream(opened);
  std::vector<std::uint8_t> out(stream->job.PushOutputBound(kFilePiece));
  for (std::size_t at = 0;;) {
    const std::size_t n = std::min(kFilePiece, text.Size() - at);
    std::size_t written = 0;
    const int rc =
        StreamPushImpl(stream.get(), text.Data() + at, n, n == 0, out.data(), out.size(), &written);
    // What converted before a failure is not written: the target gets the whole or nothing.
    if (rc != ZARVENDI_OK) return rc;
    if (int err = WriteAll(fd, out.data(), written); err != 0) {
      result->error_number = err;
      result->error_in_target = 1;
      return ZARVENDI_ERROR_FILE;
    }
    if (n == 0) return ZARVENDI_OK;
    at += n;
  }
}

int ConvertFileImpl(const char* src_path, const char* dest_path,
                    const zarvendi_conversion* conversion, zarvendi_file_result* result) {
  t_lastRepair = {};
  if (!src_path || !conversion) return ZARVENDI_ERROR_NULL_POINTER;
  if (!zv::EnginePathProblem().empty())
    return ZARVENDI_ERROR_ENGINE_PATH;  // before any file is touched
  zarvendi_conversion settled = *conversion;
  Choices c;
  if (int rc = ReadChoices(settled, true, &c); rc != ZARVENDI_OK) return rc;
  *result = {};
  result->src_type = settled.src_type;
  result->src_encoding = settled.src_encoding;
  const auto fileError = [result](int err, bool inTarget) {
    result->error_number = err;
    result->error_in_target = inTarget ? 1 : 0;
    return static_cast<int>(ZARVENDI_ERROR_FILE);
  };

  // In place: the regular file that src_path names. Looked at before opening: opening a named
  // pipe would wait for a writer.
  std::string path = src_path;
  if (!dest_path) {
    struct stat st {};
    if (::stat(src_path, &st) != 0) return fileError(errno, false);
    if (!S_ISREG(st.st_mode)) return fileError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, false);
    char resolved[PATH_MAX];
    if (!::realpath(src_path, resolved)) return fileError(errno, false);
    path = resolved;
  }
  zv::PosixEndpointFile source;
  if (!source.Open(path, zv::OpenMode::Read)) return fileError(source.LastError(), false);
  struct stat st {};
  if (::fstat(source.Descriptor(), &st) != 0) return fileError(errno, false);

  zv::TargetFile target;
  std::string error;
  const bool opened =
      dest_path ? target.Open(dest_path,
                              S_ISREG(st.st_mode)
                                  ? std::vector<zv::ReadFile>{{src_path, st.st_dev, st.st_ino}}
                                  : std::vector<zv::ReadFile>{},
                              &error)
                : target.OpenInPlace(src_path, path, source.Descriptor(), st, &error);
  const auto targetError = [&] {
    switch (target.LastFailure()) {
      case zv::TargetFile::Failure::SameFile: return static_cast<int>(ZARVENDI_ERROR_SAME_FILE);
      case zv::TargetFile::Failure::Changed: return static_cast<int>(ZARVENDI_ERROR_CHANGED);
      default: return fileError(target.LastError(), true);
    }
  };
  if (!opened) return targetError();

  FileBytes text;
  if (int err = text.Load(source.Descriptor(), st); err != 0) return fileError(err, false);
  // A pipe or a device gets the result only once it is whole.
  bool whole = !text.Mapped() || text.Size() < kWholeFileLimit || settled.restore ||
               settled.repair || !target.Replaces();
  zv::Detection seen;
  if (int rc = SettleSource(text, &settled, result, &whole, &seen); rc != ZARVENDI_OK) return rc;
  if (int rc = ReadChoices(settled, true, &c); rc != ZARVENDI_OK) return rc;
  const int rc = whole ? ConvertWholeInto(text, c, target.Descriptor(), result)
                       : ConvertPiecesInto(text, settled, target.Descriptor(), result);
  if (rc != ZARVENDI_OK) return rc;
  if (!target.Finish(&error)) return targetError();
  // A settled source was converted without a look of its own: the damage is the one that
  // detection saw.
  if (!c.repair && t_lastRepair.chain < 0)
    t_lastRepair = {seen.mangleChain, seen.mangleConfidence, 0, {}};
  return ZARVENDI_OK;
}

int ReadKeepWordsImpl(const void* text, std::size_t text_len, char* out, std::size_t out_cap,
                      std::size_t* out_len, std::size_t* count) {
  if (!out_len || !count || (!text && text_len > 0) || (!out && out_cap > 0))
    return ZARVENDI_ERROR_NULL_POINTER;
  zv::KeepWords keep;
  std::size_t badLine = 0;
  const std::string_view list(static_cast<const char*>(text), text ? text_len : 0);
  if (!keep.AddList(list, &badLine)) {
    t_lastFailure.line = badLine;
    return ZARVENDI_ERROR_BAD_OPTION;
  }
  const std::vector<std::string_view> words = keep.Words();
  std::size_t need = 0;
  for (const std::string_view w : words) need += w.size() + 1;
  *out_len = need;
  *count = keep.Size();
  if (need > out_cap) return ZARVENDI_ERROR_OUTPUT_TOO_SMALL;
  for (const std::string_view w : words) {
    std::memcpy(out, w.data(), w.size());
    out[w.size()] = '\0';
    out += w.size() + 1;
  }
  return ZARVENDI_OK;
}

// Runs f and turns anything thrown into a return code.
// The call's failure, if any, is the thread's last one.
template <typename F>
int Guarded(F&& f) noexcept {
  t_lastFailure = {};
  int rc = ZARVENDI_ERROR_CONVERSION_FAILED;
  try {
    rc = f();
  } catch (const std::bad_alloc&) {
    rc = ZARVENDI_ERROR_NO_MEMORY;
  } catch (...) {
    rc = ZARVENDI_ERROR_CONVERSION_FAILED;
  }
  if (rc < 0) t_lastFailure.code = rc;
  return rc;
}

}  // namespace

extern "C" {

int zarvendi_convert(const void* src, size_t src_len, int src_type, int dest_type, void* out,
                     size_t out_cap, size_t* out_len) {
  return zarvendi_convert_with_options(src, src_len, src_type, dest_type, nullptr, out, out_cap,
                                       out_len);
}

int zarvendi_convert_with_options(const void* src, size_t src_len, int src_type, int dest_type,
                                  const zarvendi_options* options, void* out, size_t out_cap,
                                  size_t* out_len) {
  return Guarded([&] {
    Choices c;
    if (int rc = ClassicChoices(src_type, dest_type, options, &c); rc != ZARVENDI_OK) return rc;
    return ConvertImpl(src, src_len, c, false, out, out_cap, out_len);
  });
}

int zarvendi_convert_text(const void* src, size_t src_len, const zarvendi_conversion* conversion,
                          void* out, size_t out_cap, size_t* out_len) {
  return Guarded([&] {
    if (!conversion) return static_cast<int>(ZARVENDI_ERROR_NULL_POINTER);
    Choices c;
    if (int rc = ReadChoices(*conversion, true, &c); rc != ZARVENDI_OK) return rc;
    return ConvertImpl(src, src_len, c, true, out, out_cap, out_len);
  });
}

int zarvendi_convert_file(const char* src_path, const char* dest_path,
                          const zarvendi_conversion* conversion, zarvendi_file_result* result) {
  zarvendi_file_result ignored{};
  zarvendi_file_result* r = result ? result : &ignored;
  return Guarded([&] {
    const int rc = ConvertFileImpl(src_path, dest_path, conversion, r);
    if (r->error_number != 0) t_lastFailure.system_error = r->error_number;
    return rc;
  });
}

long zarvendi_temporary_owner(const char* name) {
  if (!name) return -1;
  const auto owner = zv::AtomicFile::TemporaryOwner(name);
  return owner ? static_cast<long>(owner->size()) : -1;
}

void zarvendi_remove_temporaries_on_signals(void) { zv::AtomicFile::RemoveOnSignals(true); }

void zarvendi_last_position(zarvendi_position* position) {
  if (position) *position = t_lastPosition;
}

void zarvendi_last_failure(zarvendi_failure* failure) {
  if (failure) *failure = t_lastFailure;
}

void zarvendi_last_repair(zarvendi_repair* repair) {
  if (!repair) return;
  repair->chain = zv::MangleChainLiteral(t_lastRepair.chain);
  repair->confidence = *repair->chain ? t_lastRepair.confidence : 0;
  repair->lines = t_lastRepair.lines;
  repair->unrepaired = t_lastRepair.left.size();
}

int zarvendi_last_unrepaired(size_t index, zarvendi_position* spot) {
  if (!spot) return ZARVENDI_ERROR_NULL_POINTER;
  if (index >= t_lastRepair.left.size()) return ZARVENDI_ERROR_BAD_OPTION;
  const zv::MangleRepair::Unrepaired& u = t_lastRepair.left[index];
  *spot = {u.line, u.column, u.cp};
  return ZARVENDI_OK;
}

int zarvendi_detect_text(const void* src, size_t src_len, zarvendi_detection* detection) {
  return Guarded([&] { return DetectTextImpl(src, src_len, detection); });
}

int zarvendi_detect_damage(const void* src, size_t src_len, zarvendi_detection* detection,
                           const char** chain, int* confidence) {
  return Guarded([&] {
    zarvendi_detection ignored;
    zv::Detection d;
    const int rc = DetectTextImpl(src, src_len, detection ? detection : &ignored, &d);
    if (rc != ZARVENDI_OK) return rc;
    const char* name = zv::MangleChainLiteral(d.mangleChain);
    if (chain) *chain = name;
    if (confidence) *confidence = *name ? d.mangleConfidence : 0;
    return static_cast<int>(ZARVENDI_OK);
  });
}

int zarvendi_parse_type(const char* name, int allow_auto, int* type, int* encoding,
                        int* dos_code_page) {
  return Guarded([&] {
    if (!name || !type || !encoding || !dos_code_page)
      return static_cast<int>(ZARVENDI_ERROR_NULL_POINTER);
    const auto named = zv::ParseNamedType(name, allow_auto != 0);
    if (!named) return static_cast<int>(ZARVENDI_ERROR_BAD_TYPE);
    *type = named->type;
    *encoding = EncodingEnum(named->encoding);
    *dos_code_page = named->codePage;
    return static_cast<int>(ZARVENDI_OK);
  });
}

int zarvendi_conversion_table(int src_table, int dest_table, int* table, const char** reason) {
  return Guarded([&] {
    if (!table) return static_cast<int>(ZARVENDI_ERROR_NULL_POINTER);
    thread_local std::string why;
    const auto chosen = zv::CodePageTable::ForConversion(src_table, dest_table, &why);
    if (!chosen) {
      if (reason) *reason = why.c_str();
      return static_cast<int>(ZARVENDI_ERROR_BAD_OPTION);
    }
    *table = *chosen;
    return static_cast<int>(ZARVENDI_OK);
  });
}

size_t zarvendi_type_count(void) { return zv::TypeTable().size(); }

int zarvendi_type_at(size_t index, zarvendi_type_info* info) {
  if (!info) return ZARVENDI_ERROR_NULL_POINTER;
  if (index >= zv::TypeTable().size()) return ZARVENDI_ERROR_BAD_TYPE;
  const zv::TypeInfo& row = zv::TypeTable()[index];
  info->type = row.type;
  info->kind = row.kind == zv::TypeKind::Encoding          ? ZARVENDI_TYPE_KIND_ENCODING
               : row.kind == zv::TypeKind::Transliteration ? ZARVENDI_TYPE_KIND_TRANSLITERATION
                                                           : ZARVENDI_TYPE_KIND_AUTO;
  info->encoding =
      row.kind == zv::TypeKind::Encoding ? EncodingEnum(row.type) : ZARVENDI_ENCODING_AUTO;
  info->name = row.name.data();
  info->label = row.label.data();
  info->alias_count = row.aliases.size();
  return ZARVENDI_OK;
}

int zarvendi_type_alias(size_t index, size_t alias, const char** name, int* dos_code_page) {
  if (!name || !dos_code_page) return ZARVENDI_ERROR_NULL_POINTER;
  if (index >= zv::TypeTable().size() || alias >= zv::TypeTable()[index].aliases.size())
    return ZARVENDI_ERROR_BAD_TYPE;
  const zv::TypeAlias& a = zv::TypeTable()[index].aliases[alias];
  *name = a.name.data();
  *dos_code_page = a.codePage;
  return ZARVENDI_OK;
}

int zarvendi_detect(const void* src, size_t src_len, int* type) {
  return Guarded([&] { return DetectImpl(src, src_len, type); });
}

int zarvendi_statistics(const void* src, size_t src_len, char* out, size_t out_cap,
                        size_t* out_len) {
  return Guarded([&] { return StatisticsImpl(src, src_len, out, out_cap, out_len); });
}

int zarvendi_shown_name(const char* name, char* out, size_t out_cap, size_t* out_len) {
  return Guarded([&] {
    if (!name || !out_len || (!out && out_cap > 0))
      return static_cast<int>(ZARVENDI_ERROR_NULL_POINTER);
    const std::string shown = zv::ShownName(name);
    *out_len = shown.size();
    if (shown.size() + 1 > out_cap) return static_cast<int>(ZARVENDI_ERROR_OUTPUT_TOO_SMALL);
    std::memcpy(out, shown.c_str(), shown.size() + 1);
    return static_cast<int>(ZARVENDI_OK);
  });
}

int zarvendi_read_keep_words(const void* text, size_t text_len, char* out, size_t out_cap,
                             size_t* out_len, size_t* count) {
  return Guarded([&] { return ReadKeepWordsImpl(text, text_len, out, out_cap, out_len, count); });
}

int zarvendi_stream_open(int src_type, int dest_type, zarvendi_stream** stream) {
  zarvendi_conversion conversion{};
  conversion.src_type = src_type;
  conversion.dest_type = dest_type;
  return Guarded([&] { return StreamOpenImpl(&conversion, false, stream); });
}

int zarvendi_stream_open_text(const zarvendi_conversion* conversion, zarvendi_stream** stream) {
  return Guarded([&] { return StreamOpenImpl(conversion, true, stream); });
}

size_t zarvendi_stream_bound(const zarvendi_stream* stream, size_t src_len) {
  if (!stream) return 0;
  try {
    return const_cast<zarvendi_stream*>(stream)->job.PushOutputBound(src_len);
  } catch (...) {
    return 0;
  }
}

int zarvendi_stream_feed(zarvendi_stream* stream, const void* src, size_t src_len, void* out,
                         size_t out_cap, size_t* out_len) {
  return Guarded(
      [&] { return StreamPushImpl(stream, src, src_len, false, out, out_cap, out_len); });
}

int zarvendi_stream_finish(zarvendi_stream* stream, void* out, size_t out_cap, size_t* out_len) {
  return Guarded([&] { return StreamPushImpl(stream, nullptr, 0, true, out, out_cap, out_len); });
}

void zarvendi_stream_close(zarvendi_stream* stream) { delete stream; }

const char* zarvendi_error_text(int code) {
  switch (code) {
    case ZARVENDI_OK: return "success";
    case ZARVENDI_ERROR_NULL_POINTER: return "a required pointer is null";
    case ZARVENDI_ERROR_BAD_TYPE: return "unknown text type";
    case ZARVENDI_ERROR_OUTPUT_TOO_SMALL: return "output buffer too small";
    case ZARVENDI_ERROR_CONVERSION_FAILED: return "the text could not be converted";
    case ZARVENDI_ERROR_TOO_LARGE: return "source longer than 2147483647 bytes";
    case ZARVENDI_ERROR_NO_MEMORY: return "out of memory";
    case ZARVENDI_ERROR_OVERLAP: return "the output buffer overlaps the source";
    case ZARVENDI_ERROR_BAD_OPTION:
      return "a word to keep is not one word, or a choice is out of range";
    case ZARVENDI_ERROR_BINARY: return "the source is binary";
    case ZARVENDI_ERROR_MIXED: return "the source mixes UTF-8 with 8-bit text";
    case ZARVENDI_ERROR_UNKNOWN_ENCODING:
      return "the source's encoding is unknown: no German form explains it";
    case ZARVENDI_ERROR_FILE: return "a file could not be opened, read or written";
    case ZARVENDI_ERROR_SAME_FILE: return "the target is the source file";
    case ZARVENDI_ERROR_CHANGED: return "the file changed while it was converted; left as it was";
    case ZARVENDI_ERROR_ENGINE_PATH:
      return "ZARVENDI_ENGINE_PATH names no engine path (step, portable, sse2, avx2)";
    case ZARVENDI_ERROR_UNCONVERTIBLE:
      return "a character has no form in the target type, or the source is not valid UTF-8";
    default: return "unknown error code";
  }
}

const char* zarvendi_version(void) { return ZARVENDI_BUILD_VERSION; }

}  // extern "C"
