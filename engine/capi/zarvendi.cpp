// The C interface of the engine: thin wrappers around memory-mode conversion jobs. Nothing
// thrown inside the engine crosses this boundary.
#include "engine/capi/zarvendi.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "engine/TextConverter.h"
#include "engine/TextTypes.h"
#include "engine/restore/KeepWords.h"
#include "engine/restore/RestoreOptions.h"

// The version that the build names, and the one the header tells its callers, are one.
static_assert(ZARVENDI_VERSION_MAJOR == ZARVENDI_BUILD_VERSION_MAJOR &&
                  ZARVENDI_VERSION_MINOR == ZARVENDI_BUILD_VERSION_MINOR,
              "zarvendi.h names another version than the build");

struct zarvendi_stream {
  zv::CTextConverter job;
  zarvendi_stream(int src, int dest) : job(src, dest) {}
};

namespace {

using zv::CTextConverter;
using zv::TextType;

constexpr std::size_t kMaxSource = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// A null source of length 0 is an empty text; the job needs a real pointer for it.
const std::uint8_t* SourceBytes(const void* src) {
  static const std::uint8_t kEmpty[1] = {0};
  return src ? static_cast<const std::uint8_t*>(src) : kEmpty;
}

// Checks shared by every call over a source.
int CheckSource(const void* src, std::size_t src_len) {
  if (!src && src_len > 0) return ZARVENDI_ERROR_NULL_POINTER;
  if (src_len > kMaxSource) return ZARVENDI_ERROR_TOO_LARGE;
  return ZARVENDI_OK;
}

int ConvertImpl(const void* src, std::size_t src_len, int src_type, int dest_type,
                const zarvendi_options* options, void* out, std::size_t out_cap,
                std::size_t* out_len) {
  if (!out_len || (!out && out_cap > 0)) return ZARVENDI_ERROR_NULL_POINTER;
  if (int rc = CheckSource(src, src_len); rc != ZARVENDI_OK) return rc;
  if (!(zv::IsValidType(src_type) || src_type == zv::TextTypes::Autodetect) ||
      !zv::IsValidType(dest_type))
    return ZARVENDI_ERROR_BAD_TYPE;
  // The job reads the source while it writes the output: one buffer cannot be both.
  if (out && out_cap > 0 && src_len > 0) {
    const auto s = reinterpret_cast<std::uintptr_t>(src);
    const auto o = reinterpret_cast<std::uintptr_t>(out);
    if (s < o + out_cap && o < s + src_len) return ZARVENDI_ERROR_OVERLAP;
  }

  // Every source byte gives at most MaxGrowth target bytes. A caller's buffer of that size
  // takes the result directly; otherwise it goes through a region of the library's own.
  const std::size_t worst = static_cast<std::size_t>(zv::MaxGrowth(src_type, dest_type)) * src_len;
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

  zv::KeepWords keep;
  zv::RestoreOptions restore;
  if (options) {
    if (options->keep_count > 0 && !options->keep_words) return ZARVENDI_ERROR_NULL_POINTER;
    for (std::size_t i = 0; i < options->keep_count; ++i) {
      if (!options->keep_words[i]) return ZARVENDI_ERROR_NULL_POINTER;
      if (!keep.Add(options->keep_words[i])) return ZARVENDI_ERROR_BAD_OPTION;
    }
    restore = {options->capitals != 0, options->swiss != 0, &keep};
  }

  CTextConverter job(SourceBytes(src), static_cast<std::int32_t>(src_len),
                     static_cast<TextType>(src_type), region, static_cast<TextType>(dest_type), 0,
                     0);
  if (!job.IsReady()) return ZARVENDI_ERROR_NO_MEMORY;
  job.SetRestoreOptions(restore);
  if (job.Convert() != 1)
    return job.LastCharFailure().kind != CTextConverter::CharFailure::Kind::None
               ? ZARVENDI_ERROR_UNCONVERTIBLE
               : ZARVENDI_ERROR_CONVERSION_FAILED;
  const std::size_t written = static_cast<std::size_t>(job.BytesWritten());
  *out_len = written;
  if (region != out) {
    if (written > out_cap) return ZARVENDI_ERROR_OUTPUT_TOO_SMALL;
    if (written > 0) std::memcpy(out, region, written);
  }
  return ZARVENDI_OK;
}

int DetectImpl(const void* src, std::size_t src_len, int* type) {
  if (!type) return ZARVENDI_ERROR_NULL_POINTER;
  if (int rc = CheckSource(src, src_len); rc != ZARVENDI_OK) return rc;
  CTextConverter job(SourceBytes(src), static_cast<std::int32_t>(src_len),
                     zv::TextTypes::Autodetect, nullptr, zv::TextTypes::Autodetect, 0, 0);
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
  CTextConverter job(SourceBytes(src), static_cast<std::int32_t>(src_len),
                     zv::TextTypes::Autodetect, nullptr, zv::TextTypes::Autodetect, 0, 0);
  if (!job.IsReady()) return ZARVENDI_ERROR_NO_MEMORY;
  std::string text;
  if (job.CollectStatistics(&text) != 1) return ZARVENDI_ERROR_CONVERSION_FAILED;
  *out_len = text.size();
  if (text.size() + 1 > out_cap) return ZARVENDI_ERROR_OUTPUT_TOO_SMALL;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return ZARVENDI_OK;
}

int StreamOpenImpl(int src_type, int dest_type, zarvendi_stream** stream) {
  if (!stream) return ZARVENDI_ERROR_NULL_POINTER;
  *stream = nullptr;
  if (!zv::IsValidType(src_type) || !zv::IsValidType(dest_type)) return ZARVENDI_ERROR_BAD_TYPE;
  std::unique_ptr<zarvendi_stream> s(new (std::nothrow) zarvendi_stream(src_type, dest_type));
  if (!s) return ZARVENDI_ERROR_NO_MEMORY;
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
  CTextConverter& job = stream->job;
  const std::size_t need = job.PushOutputBound(src_len);
  if (out_cap < need) {
    *out_len = need;
    return ZARVENDI_ERROR_OUTPUT_TOO_SMALL;
  }
  auto* dest = static_cast<std::uint8_t*>(out);
  const std::int32_t rc = finishing ? job.Finish(dest, out_cap, out_len)
                                    : job.Feed(static_cast<const std::uint8_t*>(src), src_len, dest,
                                               out_cap, out_len);
  if (rc == 1) return ZARVENDI_OK;
  return job.LastCharFailure().kind != CTextConverter::CharFailure::Kind::None
             ? ZARVENDI_ERROR_UNCONVERTIBLE
             : ZARVENDI_ERROR_CONVERSION_FAILED;
}

// Runs f and turns anything thrown into a return code.
template <typename F>
int Guarded(F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return ZARVENDI_ERROR_NO_MEMORY;
  } catch (...) {
    return ZARVENDI_ERROR_CONVERSION_FAILED;
  }
}

}  // namespace

extern "C" {

int zarvendi_convert(const void* src, size_t src_len, int src_type, int dest_type, void* out,
                     size_t out_cap, size_t* out_len) {
  return Guarded([&] { return ConvertImpl(src, src_len, src_type, dest_type, nullptr, out, out_cap, out_len); });
}

int zarvendi_convert_with_options(const void* src, size_t src_len, int src_type, int dest_type,
                                  const zarvendi_options* options, void* out, size_t out_cap,
                                  size_t* out_len) {
  return Guarded([&] {
    return ConvertImpl(src, src_len, src_type, dest_type, options, out, out_cap, out_len);
  });
}

int zarvendi_detect(const void* src, size_t src_len, int* type) {
  return Guarded([&] { return DetectImpl(src, src_len, type); });
}

int zarvendi_statistics(const void* src, size_t src_len, char* out, size_t out_cap,
                        size_t* out_len) {
  return Guarded([&] { return StatisticsImpl(src, src_len, out, out_cap, out_len); });
}

int zarvendi_stream_open(int src_type, int dest_type, zarvendi_stream** stream) {
  return Guarded([&] { return StreamOpenImpl(src_type, dest_type, stream); });
}

int zarvendi_stream_feed(zarvendi_stream* stream, const void* src, size_t src_len, void* out,
                         size_t out_cap, size_t* out_len) {
  return Guarded([&] { return StreamPushImpl(stream, src, src_len, false, out, out_cap, out_len); });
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
    case ZARVENDI_ERROR_BAD_OPTION: return "a word to keep is not one word";
    case ZARVENDI_ERROR_UNCONVERTIBLE:
      return "a character has no form in the target type, or the source is not valid UTF-8";
    default: return "unknown error code";
  }
}

const char* zarvendi_version(void) { return ZARVENDI_BUILD_VERSION; }

}  // extern "C"
