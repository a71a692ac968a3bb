/*
 * Checks which files CControlFile::Load accepts, which error code it gives for the others and what
 * the getters return afterwards. A test takes the valid default bytes, changes single fields or
 * cuts off the end, and LoadBytes writes them to a temporary file and loads that. The loader
 * object lives for a whole test, so the loops also cover loading after a failed load. The global
 * operator new is replaced to measure the largest single request, and it records that just while
 * one test holds the tracking flag up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "app/ControlFile.h"
#include "tests/app/ControlFileBuilder.h"
#include "tests/support/TempDir.h"

// The largest single allocation while g_trackAllocations is set, to show that a declared
// text length costs memory only as far as the file delivers bytes.
namespace {
std::atomic<bool> g_trackAllocations{false};
std::atomic<std::size_t> g_largestAllocation{0};
}  // namespace

// GCC takes the free() of a pointer from this replaced operator new for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Replaces the allocator of the whole test program, so what the loader requests through new passes
// here too; operator new[] forwards to it by default.
void* operator new(std::size_t n) {
  if (g_trackAllocations.load(std::memory_order_relaxed) &&
      n > g_largestAllocation.load(std::memory_order_relaxed))
    g_largestAllocation.store(n, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhausted memory, so a request for 0 bytes
  // asks for 1.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zv {
namespace {

using namespace ControlFileError;
using test::ControlFileBytes;
using test::LE32;
using test::RawText;
using test::Text;

class ControlFileLoad : public ::testing::Test {
 protected:
  // Loads bytes written to a file; returns the error code (0 after a success).
  std::uint32_t LoadBytes(const std::string& bytes) {
    test::WriteFile(path, bytes);
    const std::int32_t ok = cf.Load(path.c_str());
    // A result of 1 has to go with code 0, and a result of 0 with a non-zero code.
    EXPECT_EQ(ok == 1, cf.LastError() == 0) << "result and error code disagree";
    EXPECT_TRUE(ok == 0 || ok == 1);
    return cf.LastError();
  }
  // Members are initialised in this order: dir has to exist before path asks it for a name.
  test::TempDir dir;
  std::string path = dir.File("job.ctl");
  CControlFile cf;
};

TEST_F(ControlFileLoad, FortyByteFileWithFourEmptyTexts) {
  const std::string bytes = ControlFileBytes{}.Bytes();
  // 4 magic + 4 version + 5 + 5 + 5 + 2 + 5 + 2 + 4 + 4 = 40. An empty text takes 5 bytes: a
  // length of 1 and its zero byte.
  ASSERT_EQ(bytes.size(), 40u);
  ASSERT_EQ(LoadBytes(bytes), 0u);
  for (const char* t : {cf.GetReserved1(), cf.GetReserved2(), cf.GetSrcFile(), cf.GetDestFile()}) {
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "");
  }
  EXPECT_EQ(cf.GetSrcType(), 0);
  EXPECT_EQ(cf.GetDestType(), 1);
  EXPECT_EQ(cf.GetProgressWnd(), 0u);
  EXPECT_EQ(cf.GetNotifyWnd(), 0u);
}

TEST_F(ControlFileLoad, FieldsAreLittleEndianInTheirOrder) {
  ControlFileBytes f;
  f.reserved1 = Text("r1");
  f.reserved2 = Text("zweiter Text");
  f.src = Text("/tmp/Qu\xE4lle.txt");
  f.srcType = 4;
  f.dest = Text("ziel");
  f.destType = 2;
  // Stored as the bytes 01 02 03 04, so a reader with the wrong byte order would return
  // 0x01020304.
  f.progress = 0x04030201;
  f.notify = 0xFFFFFFFE;
  ASSERT_EQ(LoadBytes(f.Bytes()), 0u);
  EXPECT_STREQ(cf.GetReserved1(), "r1");
  EXPECT_STREQ(cf.GetReserved2(), "zweiter Text");
  EXPECT_STREQ(cf.GetSrcFile(), "/tmp/Qu\xE4lle.txt");
  EXPECT_STREQ(cf.GetDestFile(), "ziel");
  EXPECT_EQ(cf.GetSrcType(), 4);
  EXPECT_EQ(cf.GetDestType(), 2);
  EXPECT_EQ(cf.GetProgressWnd(), 0x04030201u);
  EXPECT_EQ(cf.GetNotifyWnd(), 0xFFFFFFFEu);
}

TEST_F(ControlFileLoad, Utf8TypeIsKeptOnBothSides) {
  for (const auto& [src, dest] : {std::pair<std::uint16_t, std::uint16_t>{5, 2}, {1, 5}}) {
    ControlFileBytes f;
    f.srcType = src;
    f.destType = dest;
    ASSERT_EQ(LoadBytes(f.Bytes()), 0u) << src << " -> " << dest;
    EXPECT_EQ(cf.GetSrcType(), src);
    EXPECT_EQ(cf.GetDestType(), dest);
  }
}

TEST_F(ControlFileLoad, TableOfFiles) {
  // clang-format off
  struct Case {
    const char* what;
    // Works on fresh valid bytes with source type 0 and target type 1, so srcType = 5 alone gives
    // the accepted pair 5 to 1.
    std::function<void(ControlFileBytes&)> change;
    std::uint32_t code;
  } cases[] = {
      {"source type 255 (autodetection)", [](auto& f) { f.srcType = 255; }, 0},
      {"trailing bytes", [](auto& f) { f.trailing = std::string(100, '\xFF'); }, 0},
      {"every type pair 0-4", [](auto& f) { f.srcType = 4, f.destType = 3; }, 0},
      {"wrong magic", [](auto& f) { f.magic = "zarv"; }, CF_ERR_HEADER},
      {"version 0", [](auto& f) { f.version = 0; }, CF_ERR_VERSION},
      {"version 2", [](auto& f) { f.version = 2; }, CF_ERR_VERSION},
      {"version 1 big-endian", [](auto& f) { f.version = 0x01000000; }, CF_ERR_VERSION},
      {"target type 255", [](auto& f) { f.destType = 255; }, CF_ERR_DATA},
      {"equal types", [](auto& f) { f.srcType = 3, f.destType = 3; }, CF_ERR_DATA},
      {"source type 256", [](auto& f) { f.srcType = 256; }, CF_ERR_DATA},
      {"source type 5 (UTF-8)", [](auto& f) { f.srcType = 5; }, 0},
      {"target type 5 (UTF-8)", [](auto& f) { f.srcType = 0, f.destType = 5; }, 0},
      {"UTF-8 target of autodetection", [](auto& f) { f.srcType = 255, f.destType = 5; }, 0},
      {"UTF-8 on both sides", [](auto& f) { f.srcType = 5, f.destType = 5; }, CF_ERR_DATA},
      {"source type 6", [](auto& f) { f.srcType = 6; }, CF_ERR_DATA},
      {"target type 6", [](auto& f) { f.destType = 6; }, CF_ERR_DATA},
      {"source type 254", [](auto& f) { f.srcType = 254; }, CF_ERR_DATA},
      {"target type 256", [](auto& f) { f.destType = 256; }, CF_ERR_DATA},
      {"first text of length 0", [](auto& f) { f.reserved1 = LE32(0); }, CF_ERR_DATA},
      {"target text of length 0", [](auto& f) { f.dest = LE32(0); }, CF_ERR_DATA},
      {"zero byte before the last",
       [](auto& f) { f.src = RawText(std::string("a\0b\0", 4)); }, CF_ERR_DATA},
      {"no terminating zero", [](auto& f) { f.reserved2 = RawText("ab"); }, CF_ERR_DATA},
  };
  // clang-format on
  for (const auto& c : cases) {
    ControlFileBytes f;
    c.change(f);
    EXPECT_EQ(LoadBytes(f.Bytes()), c.code) << c.what;
  }

  // The progress handle starts at offset 32 and the notify handle at 36: a cut at 38 leaves two
  // bytes of the second, a cut at 33 one byte of the first.
  const std::string whole = ControlFileBytes{}.Bytes();
  EXPECT_EQ(LoadBytes(whole.substr(0, 38)), ERROR_DISK_OPERATION_FAILED) << "inside the handles";
  EXPECT_EQ(LoadBytes(whole.substr(0, 33)), ERROR_DISK_OPERATION_FAILED) << "inside the handles";
  EXPECT_EQ(LoadBytes(""), CF_ERR_HEADER) << "empty file";
  EXPECT_EQ(LoadBytes("Zar"), CF_ERR_HEADER) << "three bytes";
}

TEST_F(ControlFileLoad, EveryCutShortFileFails) {
  ControlFileBytes f;
  f.src = Text("quelle.txt");
  f.dest = Text("ziel.txt");
  const std::string whole = f.Bytes();
  ASSERT_EQ(LoadBytes(whole), 0u);
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const std::uint32_t code = LoadBytes(whole.substr(0, n));
    if (n < 4)
      EXPECT_EQ(code, CF_ERR_HEADER) << n;
    else
      EXPECT_EQ(code, ERROR_DISK_OPERATION_FAILED) << n;
  }
}

TEST_F(ControlFileLoad, HugeDeclaredLengthEndsWithAnErrorWithoutAllocatingIt) {
  for (std::string ControlFileBytes::*field :
       {&ControlFileBytes::reserved1, &ControlFileBytes::src, &ControlFileBytes::dest}) {
    ControlFileBytes f;
    // The length claims 4294967295 bytes, but just "kurz" and the fields behind it follow, so the
    // text runs into the end of the file.
    f.*field = LE32(0xFFFFFFFF) + "kurz";
    // The peak is reset for each field because operator new can only raise it. The flag is up
    // during LoadBytes alone, so the checks below are not counted.
    g_largestAllocation = 0;
    g_trackAllocations = true;
    const std::uint32_t code = LoadBytes(f.Bytes());
    g_trackAllocations = false;
    EXPECT_EQ(code, ERROR_DISK_OPERATION_FAILED);
    EXPECT_LE(g_largestAllocation.load(), std::size_t{1} << 20);
  }
}

TEST_F(ControlFileLoad, PathsThatCannotBeRead) {
  EXPECT_EQ(cf.Load(dir.File("fehlt.ctl").c_str()), 0);
  EXPECT_EQ(cf.LastError(), ERROR_OPEN_FAILED);
  // Linux lets a directory be opened for reading and fails at the first read, yet Load has to
  // report a failed open.
  EXPECT_EQ(cf.Load(dir.Path().c_str()), 0);
  EXPECT_EQ(cf.LastError(), ERROR_OPEN_FAILED);
  EXPECT_EQ(cf.Load(nullptr), 0);
  EXPECT_EQ(cf.LastError(), ERROR_OPEN_FAILED);
}

TEST_F(ControlFileLoad, NewObjectAndTextsKeptByAnEarlyFailure) {
  EXPECT_EQ(cf.GetSrcFile(), nullptr);
  EXPECT_EQ(cf.GetReserved1(), nullptr);
  EXPECT_EQ(cf.GetSrcType(), 255);
  EXPECT_EQ(cf.GetDestType(), 255);
  EXPECT_EQ(cf.GetProgressWnd(), 0u);
  EXPECT_EQ(cf.GetNotifyWnd(), 0u);

  ControlFileBytes f;
  f.src = Text("alt.txt");
  ASSERT_EQ(LoadBytes(f.Bytes()), 0u);
  f.version = 2;
  // The version stands before the texts, so this load fails before it reads one and the old texts
  // stay. A filled getter is therefore no sign of success.
  ASSERT_EQ(LoadBytes(f.Bytes()), CF_ERR_VERSION);
  EXPECT_STREQ(cf.GetSrcFile(), "alt.txt");
  // A later failure releases what the earlier load held.
  f.version = 1;
  f.src = Text("neu.txt");
  f.destType = 255;
  // The target type comes after both file names, so the new source text has already replaced
  // alt.txt when 255 is refused.
  ASSERT_EQ(LoadBytes(f.Bytes()), CF_ERR_DATA);
  EXPECT_STREQ(cf.GetSrcFile(), "neu.txt");
}

}  // namespace
}  // namespace zv
