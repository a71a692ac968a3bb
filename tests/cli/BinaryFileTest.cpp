// zarvendi-convert and binary files: a named file with a NUL byte in its first 64 KiB is
// skipped unless --binary asks for it; standard input is always converted.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/ToolRunner.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using test::Names;
using test::ReadFile;
using test::RunTool;
using test::Stdin;
using test::WriteFile;
using BinaryInput = test::ToolTest;

const std::string kBinary = std::string("PK\x03\x04\0\0\x84\x94", 8);
const std::string kText =
    "Gr\x81\xE1"
    "e";
const std::string kTextConverted =
    "Gr\xFC\xDF"
    "e";

std::string Skipped(const std::string& name) {
  return "zarvendi-convert: " + name + ": binary file, skipped (use --binary to convert it)\n";
}

// In each mode that names files the binary one is left out with one line, untouched, and the
// run still succeeds; the text beside it is converted.
TEST_F(BinaryInput, SkippedInEveryModeWithOneLine) {
  const std::string bin = dir.File("data.bin"), text = dir.File("text.txt"),
                    out = dir.File("out.txt");
  WriteFile(bin, kBinary);
  WriteFile(text, kText);
  auto r = RunTool({"-f", "dos", "-t", "windows", bin, text});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, Skipped(bin));
  EXPECT_EQ(r.out, kTextConverted);

  r = RunTool({"-f", "dos", "-t", "windows", "-o", out, text, bin});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, Skipped(bin));
  EXPECT_EQ(ReadFile(out), kTextConverted);

  r = RunTool({"-f", "auto", "-t", "windows", "-i", bin, text});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, Skipped(bin) + "zarvendi-convert: 1 converted, 1 skipped, 0 failed\n");
  EXPECT_EQ(ReadFile(text), kTextConverted);
  EXPECT_TRUE(ReadFile(bin) == kBinary);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"data.bin", "text.txt", "out.txt"}));

  // With only binary inputs, OUT gets what standard output would: nothing.
  WriteFile(out, "old");
  r = RunTool({"-f", "dos", "-t", "windows", "-o", out, bin});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(out), "");

  // A skipped file does not hide a failure beside it. Files are converted at once, one per
  // processor, so the two lines may come in either order.
  r = RunTool({"-f", "dos", "-t", "windows", "-i", bin, dir.File("missing.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(Skipped(bin)), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir.File("missing.txt") + ": cannot open"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("0 converted, 1 skipped, 1 failed\n"), std::string::npos) << r.err;
}

// --binary converts such a file as any other; standard input is never judged, from a pipe or
// from a file.
TEST_F(BinaryInput, ConvertedOnRequestAndFromStandardInput) {
  const std::string bin = dir.File("data.bin");
  const std::string converted = std::string("PK\x03\x04\0\0\xE4\xF6", 8);
  WriteFile(bin, kBinary);
  auto r = RunTool({"-f", "dos", "-t", "windows", "--binary", bin});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == converted);

  r = RunTool({"-f", "dos", "-t", "windows", "--binary", "-i", bin});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(bin) == converted);

  for (const Stdin in : {Stdin::Pipe, Stdin::File}) {
    r = RunTool({"-f", "dos", "-t", "windows"}, kBinary, test::Options(in));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == converted);
  }
}

// Only the first 64 KiB are looked at: a NUL in its last byte counts, one after it does not.
TEST_F(BinaryInput, NulWithinTheFirst64KiB) {
  struct Case {
    std::size_t nulAt;
    bool skipped;
  };
  for (const Case c : {Case{0, true}, Case{65535, true}, Case{65536, false}}) {
    std::string text(70000, 'a');
    text[c.nulAt] = '\0';
    text += "\x84";
    const std::string file = dir.File("t.txt");
    WriteFile(file, text);
    const auto r = RunTool({"-f", "dos", "-t", "windows", file});
    EXPECT_EQ(r.status, 0) << c.nulAt;
    EXPECT_EQ(r.err, c.skipped ? Skipped(file) : "") << c.nulAt;
    EXPECT_EQ(r.out.size(), c.skipped ? 0u : text.size()) << c.nulAt;
  }
}

}  // namespace
}  // namespace zv
