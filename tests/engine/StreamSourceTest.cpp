// A source of unknown length (a pipe) is read to its end; a read that fails on the way is a
// failure of the run, not the end of the text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/TextConverter.h"
#include "tests/support/RecordingHost.h"

namespace zv {
namespace {

// Delivers `text` with no length known in advance, then either the end or a failed read.
// Like the file endpoints, a read returns fewer bytes than asked only at the end.
class PipeLikeSource final : public IEndpointFile {
 public:
  PipeLikeSource(std::string text, bool failAtEnd)
      : m_text(std::move(text)), m_failAtEnd(failAtEnd) {}
  bool Open(const std::string&, OpenMode) override { return true; }
  bool IsOpen() const override { return true; }
  std::int64_t Length() const override { return -1; }
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t n) override {
    std::uint32_t got = static_cast<std::uint32_t>(m_text.size() - m_pos);
    if (got > n) got = n;
    std::memcpy(buffer, m_text.data() + m_pos, got);
    m_pos += got;
    if (got < n && m_pos == m_text.size() && m_failAtEnd) m_failed = true;
    return got;
  }
  std::uint32_t Write(const std::uint8_t*, std::uint32_t) override { return 0; }
  std::int64_t Position() const override { return static_cast<std::int64_t>(m_pos); }
  void Close() override {}
  bool ReadFailed() const override { return m_failed; }

 private:
  std::string m_text;
  std::size_t m_pos = 0;
  bool m_failAtEnd;
  bool m_failed = false;
};

class StringSink final : public IEndpointFile {
 public:
  explicit StringSink(std::string* out) : m_out(out) {}
  bool Open(const std::string&, OpenMode) override { return true; }
  bool IsOpen() const override { return true; }
  std::int64_t Length() const override { return 0; }
  std::uint32_t Read(std::uint8_t*, std::uint32_t) override { return 0; }
  std::uint32_t Write(const std::uint8_t* b, std::uint32_t n) override {
    m_out->append(reinterpret_cast<const char*>(b), n);
    return n;
  }
  std::int64_t Position() const override { return static_cast<std::int64_t>(m_out->size()); }
  void Close() override {}

 private:
  std::string* m_out;
};

std::string Text(std::size_t size) {
  std::string s;
  while (s.size() < size)
    s += "Gr\x81\xe1"
         "e aus der Strasse, Kapitaen! ";
  s.resize(size);
  return s;
}

TEST(StreamSource, ReadToTheEndWithoutPercentages) {
  for (std::size_t size : {0u, 1u, 120000u}) {
    test::RecordingHost host;
    const std::string src = Text(size);
    std::string out;
    CTextConverter job(std::make_unique<PipeLikeSource>(src, false), TextTypes::DOS,
                       std::make_unique<StringSink>(&out), TextTypes::Windows, 5, 0);
    ASSERT_EQ(job.Convert(), 1) << size;
    EXPECT_EQ(out.size(), src.size());
    EXPECT_EQ(out.find('\x81'), std::string::npos);
    // Only the start and the end position: the length was not known.
    EXPECT_EQ(host.PercentagesTo(5), (std::vector<std::uint32_t>{0, 100}));
    EXPECT_TRUE(host.boxes.empty());
  }
}

TEST(StreamSource, AFailedReadFailsTheRunAndKeepsWhatWasConverted) {
  test::RecordingHost host;
  const std::string src = Text(70000);
  std::string out;
  CTextConverter job(std::make_unique<PipeLikeSource>(src, true), TextTypes::DOS,
                     std::make_unique<StringSink>(&out), TextTypes::Windows, 0, 9);
  job.SetEndpointNames("-", "-");
  EXPECT_EQ(job.Convert(), 0);
  // What was converted before the failed read is written, and nothing after it.
  std::string whole;
  CTextConverter reference(std::make_unique<PipeLikeSource>(src, false), TextTypes::DOS,
                           std::make_unique<StringSink>(&whole), TextTypes::Windows, 0, 0);
  ASSERT_EQ(reference.Convert(), 1);
  EXPECT_GT(out.size(), 0u);
  EXPECT_LT(out.size(), whole.size());
  EXPECT_EQ(whole.compare(0, out.size(), out), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].kind, test::BoxEvent::Error);
  EXPECT_EQ(host.boxes[0].text.rfind("Fehler beim Lesen der Datei !", 0), 0u);
  EXPECT_EQ(host.MessagesTo(9).back(), Msg::PassFailed);
}

}  // namespace
}  // namespace zv
