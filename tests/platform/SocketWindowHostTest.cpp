/*
 * Plays both ends of a Unix stream socket pair: the host writes to one end, whose descriptor
 * number serves as the window handle, and the test answers on the other. A send is a 16-byte
 * record answered by four bytes and blocks until the reply or the end of the stream, so the
 * answering peer runs on a second thread. A post expects no answer and is checked on the same
 * thread. The host must be built after the sockets it should accept are open.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/SocketWindowHost.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace zv {
namespace {

using test::BoxEvent;
using test::RecordingHost;

// Fields stand in wire order. The tests expect kind 1 for a send and 2 for a post.
struct Record {
  std::uint32_t msg, wParam, lParam, kind;
  bool operator==(const Record&) const = default;
};

std::uint32_t U32(const unsigned char* p) {
  // Widening each byte before the shift keeps a top byte of 0x80 or more out of a signed int's
  // sign bit. Bytes 04 04 00 00 give 0x0404 whatever the machine's byte order.
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// The calling program's end of one window.
struct Peer {
  // Peer never closes this; the fixture does, so a temporary Peer can borrow another descriptor.
  int fd;
  // Reads one record; false at end of file.
  bool Read(Record* r) const {
    unsigned char b[16];
    std::size_t got = 0;
    // A stream may deliver a record in pieces. On an error or early end, *r stays untouched.
    while (got < sizeof b) {
      ssize_t n = ::read(fd, b + got, sizeof b - got);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    *r = {U32(b), U32(b + 4), U32(b + 8), U32(b + 12)};
    return true;
  }
  void Reply(std::int32_t v) const {
    // -2 becomes 0xFFFFFFFE and travels as FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                static_cast<unsigned char>(u >> 16),
                                static_cast<unsigned char>(u >> 24)};
    ASSERT_EQ(::write(fd, b, 4), 4);
  }
  // Bytes waiting without blocking.
  std::size_t Pending() const {
    char b[64];
    // Peeking leaves the bytes for a later Read. The count stops at 64, and a closed or failing
    // socket also gives 0.
    ssize_t n = ::recv(fd, b, sizeof b, MSG_DONTWAIT | MSG_PEEK);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
};

class SocketWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ours = sv[0];
    peer.fd = sv[1];
  }
  void TearDown() override {
    if (ours >= 0) ::close(ours);
    if (peer.fd >= 0) ::close(peer.fd);
  }
  WindowHandle Handle() const { return static_cast<WindowHandle>(ours); }

  RecordingHost boxes;
  int ours = -1;
  Peer peer{-1};
};

TEST_F(SocketWindows, SentRecordIsLittleEndianAndReplyIsSigned) {
  SocketWindowHost host(boxes);
  std::thread t([&] {
    Record r{};
    ASSERT_TRUE(peer.Read(&r));
    EXPECT_EQ(r, (Record{0x0402, 0x01020304, 0xA0B0C0D0, 1}));
    peer.Reply(-2);
    ASSERT_TRUE(peer.Read(&r));
    EXPECT_EQ(r, (Record{0x0403, 0, 0, 1}));
    peer.Reply(0x12345678);
  });
  EXPECT_EQ(host.SendToWindow(Handle(), 0x0402, 0x01020304, 0xA0B0C0D0), -2);
  EXPECT_EQ(host.SendToWindow(Handle(), 0x0403, 0, 0), 0x12345678);
  t.join();
}

TEST_F(SocketWindows, RawBytesOfARecord) {
  SocketWindowHost host(boxes);
  host.PostToWindow(Handle(), 0x0404, 7, 0x100);
  unsigned char b[16];
  ASSERT_EQ(::read(peer.fd, b, sizeof b), 16);
  const unsigned char want[16] = {0x04, 0x04, 0, 0, 7, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(b, want, 16), 0);
  // A post waits for no reply, and nothing else was written.
  EXPECT_EQ(peer.Pending(), 0u);
}

TEST_F(SocketWindows, WaitsForASlowPeerAlsoOnANonBlockingSocket) {
  // With O_NONBLOCK a read that finds nothing fails at once, so the host must wait for data
  // instead of taking that for a hangup. The peer's 200 ms pause makes it meet this case.
  ASSERT_EQ(::fcntl(ours, F_SETFL, ::fcntl(ours, F_GETFL) | O_NONBLOCK), 0);
  SocketWindowHost host(boxes);
  std::thread t([&] {
    Record r{};
    ASSERT_TRUE(peer.Read(&r));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    peer.Reply(1);
  });
  EXPECT_EQ(host.SendToWindow(Handle(), 0x0403, 0, 0), 1);
  t.join();
}

TEST_F(SocketWindows, HungUpPeerAnswersZeroAndNeverKillsTheRun) {
  SocketWindowHost host(boxes);
  // The peer reads the record and leaves without replying.
  std::thread t([&] {
    Record r{};
    ASSERT_TRUE(peer.Read(&r));
    ::close(peer.fd);
    // Keeps TearDown from closing the number a second time.
    peer.fd = -1;
  });
  EXPECT_EQ(host.SendToWindow(Handle(), 0x0403, 0, 0), 0);
  t.join();
  // Writing to the closed peer would raise SIGPIPE without MSG_NOSIGNAL.
  EXPECT_EQ(host.SendToWindow(Handle(), 0x0403, 0, 0), 0);
  host.PostToWindow(Handle(), 0x0405, 0, 0);
  EXPECT_FALSE(host.IsWindow(Handle()));
}

TEST_F(SocketWindows, PartialReplyCountsAsZeroAndEndsTheWindow) {
  SocketWindowHost host(boxes);
  std::thread t([&] {
    Record r{};
    ASSERT_TRUE(peer.Read(&r));
    // Two of four reply bytes, which would read as 1 if the rest were filled with zeros. Shutting
    // down only the write side ends the reply but lets this end still receive, so Pending can
    // notice a stray record.
    ASSERT_EQ(::write(peer.fd, "\x01\x00", 2), 2);
    ::shutdown(peer.fd, SHUT_WR);
  });
  EXPECT_EQ(host.SendToWindow(Handle(), 0x0403, 0, 0), 0);
  t.join();
  // The stream is out of step: nothing more is written to it.
  host.PostToWindow(Handle(), 0x0404, 0, 0);
  EXPECT_EQ(peer.Pending(), 0u);
}

TEST_F(SocketWindows, OnlySocketsOpenAtStartAreWindows) {
  test::TempDir dir;
  const std::string path = dir.File("plain");
  test::WriteFile(path, "");
  const int file = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(file, 3);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);

  // The file and pipe are already open here and must be refused for not being sockets; the pairs
  // below come too late.
  SocketWindowHost host(boxes);

  int later[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, later), 0);
  int closed[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, closed), 0);
  ::close(closed[0]);
  ::close(closed[1]);

  const WindowHandle notWindows[] = {0,
                                     1,
                                     2,
                                     static_cast<WindowHandle>(file),
                                     static_cast<WindowHandle>(pipeFds[1]),
                                     static_cast<WindowHandle>(later[0]),
                                     static_cast<WindowHandle>(closed[0]),
                                     0x7FFFFFFF,
                                     0x80000003,
                                     0xFFFFFFFF};
  for (WindowHandle h : notWindows) {
    EXPECT_FALSE(host.IsWindow(h)) << h;
    EXPECT_EQ(host.SendToWindow(h, 0x0403, 0, 0), 0) << h;
    host.PostToWindow(h, 0x0404, 0, 0);
  }
  EXPECT_TRUE(host.IsWindow(Handle()));
  EXPECT_EQ(test::ReadFile(path), "");
  EXPECT_EQ(Peer{later[1]}.Pending(), 0u);
  char b;
  // The write end is still open, so an empty pipe would block the read; non-blocking, it returns
  // -1, proving nothing was written.
  ASSERT_EQ(::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK), 0);
  EXPECT_EQ(::read(pipeFds[0], &b, 1), -1);

  // A descriptor number that is closed and reused for another socket is no window either.
  ::close(ours);
  int again[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, again), 0);
  // socketpair may already have reused the freed number, in which case dup2 changes nothing.
  // Either way the handle now names a different socket.
  ASSERT_EQ(::dup2(again[0], Handle()), static_cast<int>(Handle()));
  EXPECT_FALSE(host.IsWindow(Handle()));

  for (int fd : {file, pipeFds[0], pipeFds[1], later[0], later[1], again[0], again[1]}) ::close(fd);
}

TEST_F(SocketWindows, BoxesGoToTheBoxHost) {
  SocketWindowHost host(boxes);
  // One answer for two questions: the second is expected to come back false.
  boxes.answers = {true};
  host.ShowError("e");
  host.ShowMessage("m");
  EXPECT_TRUE(host.AskYesNo("q"));
  EXPECT_FALSE(host.AskYesNo("q2"));
  const std::vector<BoxEvent> want = {{BoxEvent::Error, "e"},
                                      {BoxEvent::Message, "m"},
                                      {BoxEvent::Question, "q"},
                                      {BoxEvent::Question, "q2"}};
  EXPECT_EQ(boxes.boxes, want);
  EXPECT_TRUE(boxes.windows.empty());
}

}  // namespace
}  // namespace zv
