// Writes a seed corpus of control files, valid and broken, into the folder given.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/ControlFileBuilder.h"

using zv::test::ControlFileBytes;
using zv::test::LE32;
using zv::test::RawText;
using zv::test::Text;

// Collects the seeds in memory, then writes each to a file named after its case. Exit code 2 means
// wrong arguments, 1 a file that could not be written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  std::vector<std::pair<std::string, std::string>> seeds;
  // The bytes are taken at the call, so f can be changed and reused afterwards without touching
  // the stored seed.
  auto add = [&](const std::string& name, const ControlFileBytes& f) {
    seeds.emplace_back(name, f.Bytes());
  };

  ControlFileBytes plain;
  add("valid-empty-texts", plain);
  ControlFileBytes full;
  full.reserved1 = Text("Aufrufer 1.0");
  full.reserved2 = Text("");
  full.src = Text("/home/anna/Briefe/gruesse.txt");
  full.srcType = 255;
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the e would
  // join \xDF.
  full.dest = Text(
      "/home/anna/Briefe/gr\xFC\xDF"
      "e.txt");
  full.destType = 1;
  full.progress = 3;
  full.notify = 4;
  add("valid-autodetect-windows", full);
  for (int s = 0; s <= 5; ++s) {
    ControlFileBytes f = full;
    f.srcType = static_cast<std::uint16_t>(s);
    // Pairs 0 with 1, 1 with 2 and at last 5 with 0, so the two types differ in each seed.
    f.destType = static_cast<std::uint16_t>((s + 1) % 6);
    add("valid-types-" + std::to_string(s), f);
  }
  ControlFileBytes trailing = full;
  trailing.trailing = "noch mehr Bytes";
  add("valid-trailing", trailing);

  ControlFileBytes f;
  // f starts again from plain before each case, so a seed carries just the change made below.
  f = plain;
  f.magic = "ZARV";
  add("bad-magic", f);
  f = plain;
  f.version = 2;
  add("bad-version-2", f);
  f = plain;
  f.version = 0;
  add("bad-version-0", f);
  f = plain;
  f.destType = 255;
  add("bad-dest-255", f);
  f = plain;
  f.destType = 0;
  add("bad-equal-types", f);
  f = plain;
  f.srcType = 256;
  add("bad-src-256", f);
  f = plain;
  f.src = LE32(0);
  add("bad-length-0", f);
  f = plain;
  // The explicit length 4 keeps both zero bytes; without it the string would end after the a.
  f.src = RawText(std::string("a\0b\0", 4));
  add("bad-inner-zero", f);
  f = plain;
  f.dest = RawText("ohne Ende");
  add("bad-no-terminator", f);
  f = plain;
  f.reserved1 = LE32(0xFFFFFFFF) + "kurz";
  add("bad-huge-length", f);
  f = plain;
  f.dest = LE32(0x7FFFFFFF);
  add("bad-big-length", f);
  const std::string whole = full.Bytes();
  // Prefixes of a valid file, named by length: cut-0 is empty, the last lacks one byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{6}, std::size_t{20},
                          whole.size() - 10, whole.size() - 1})
    seeds.emplace_back("cut-" + std::to_string(cut), whole.substr(0, cut));

  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s/%s\n", argv[1], name.c_str());
      return 1;
    }
  }
  std::printf("%zu seed files in %s\n", seeds.size(), argv[1]);
  return 0;
}
