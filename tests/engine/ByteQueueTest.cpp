#include <gtest/gtest.h>

#include <string>

#include "engine/ByteQueue.h"

namespace zv {
namespace {

const std::uint8_t* Bytes(const char* s) { return reinterpret_cast<const std::uint8_t*>(s); }

void Fill(CByteQueue& q, const std::string& s) {
  q.Write(Bytes(s.data()), static_cast<std::int32_t>(s.size()));
}

std::string Held(const CByteQueue& q) {
  std::string s;
  for (std::int32_t i = 0; i < q.GetCount(); ++i) s += static_cast<char>(q.GetAt(i));
  return s;
}

// A queue whose storage holds `taken` consumed bytes before `held` pending ones, with the
// bytes numbered so that their order can be checked after a compaction.
struct Consumed {
  CByteQueue q{5000};
  std::string all;
  Consumed(int taken, int held) {
    for (int i = 0; i < taken + held; ++i) all += static_cast<char>('A' + i % 26);
    Fill(q, all);
    for (int i = 0; i < taken; ++i) q.Pop();
  }
  std::string Pending() const { return all.substr(all.size() - q.GetCount()); }
};

TEST(ByteQueue, NegativeCapacityBecomesZeroAndDropsEverything) {
  CByteQueue q(-5);
  EXPECT_EQ(q.TailRoom(), 0);
  q.Push('a');
  Fill(q, "abc");
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(q.Pop(), 0);
  EXPECT_EQ(q.PeekFront(), 0);
  EXPECT_EQ(q.PeekBack(), 0);
}

TEST(ByteQueue, EmptyQueueYieldsZeros) {
  CByteQueue q(8);
  std::uint8_t buf[4] = {9, 9, 9, 9};
  EXPECT_EQ(q.Read(buf, 4), 0u);
  EXPECT_EQ(buf[0], 9);
  EXPECT_EQ(q.Pop(), 0);
  EXPECT_EQ(q.GetAt(0), 0);
  EXPECT_EQ(q.CheckIndex(0), -1);
  EXPECT_EQ(q.GetCount(), 0);
}

TEST(ByteQueue, FrontBackAndIndexes) {
  CByteQueue q(8);
  Fill(q, std::string("x\0z", 3));
  EXPECT_EQ(q.GetCount(), 3);
  EXPECT_EQ(q.PeekFront(), 'x');
  EXPECT_EQ(q.PeekBack(), 'z');
  EXPECT_EQ(q.GetAt(1), 0);  // a held NUL
  EXPECT_EQ(q.CheckIndex(1), 1);
  EXPECT_EQ(q.CheckIndex(2), 2);
  EXPECT_EQ(q.CheckIndex(3), -1);
  EXPECT_EQ(q.CheckIndex(-1), -1);
  EXPECT_EQ(q.GetAt(3), 0);
  EXPECT_EQ(q.GetAt(-1), 0);
  EXPECT_EQ(q.Pop(), 'x');
  EXPECT_EQ(q.Pop(), 0);
  EXPECT_EQ(q.GetCount(), 1);  // the NUL was taken, not mistaken for "empty"
  EXPECT_EQ(q.Pop(), 'z');
  EXPECT_TRUE(q.IsEmpty());
}

TEST(ByteQueue, ClearForgetsTheBytesThoughStorageKeepsThem) {
  CByteQueue q(8);
  Fill(q, "abc");
  q.Clear();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(q.PeekFront(), 0);
  EXPECT_EQ(q.PeekBack(), 0);
  EXPECT_EQ(q.TailRoom(), 8);
}

TEST(ByteQueue, PushIntoFullQueue) {
  CByteQueue q(4);
  for (char c : std::string("abcde")) q.Push(static_cast<std::uint8_t>(c));
  EXPECT_EQ(Held(q), "abcd");  // e dropped: full and nothing taken
  EXPECT_EQ(q.Pop(), 'a');
  q.Push('f');  // tail at capacity, one byte taken: compaction makes room
  EXPECT_EQ(Held(q), "bcdf");
  q.Push('g');
  EXPECT_EQ(Held(q), "bcdf");
}

TEST(ByteQueue, CompactionAfterMoreThan2048TakenBytes) {
  // clang-format off
  struct Case {
    const char* op;
    int taken;
    bool compacts;
  } cases[] = {
      {"Pop", 2048, false}, {"Pop", 2049, true}, {"Push", 2048, false},
      {"Push", 2049, true}, {"Read", 2047, false}, {"Read", 2048, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " after " + std::to_string(c.taken));
    Consumed f(c.taken, 951);
    const std::int32_t roomBefore = f.q.TailRoom();
    std::string expect = f.Pending();
    if (std::string(c.op) == "Pop") {
      EXPECT_EQ(f.q.Pop(), static_cast<std::uint8_t>(expect[0]));
      expect.erase(0, 1);
    } else if (std::string(c.op) == "Push") {
      f.q.Push('#');
      expect += '#';
    } else {
      // A Read compacts right after its taking: the byte it takes is the 2049th.
      std::uint8_t b = 0;
      EXPECT_EQ(f.q.Read(&b, 1), 1u);
      EXPECT_EQ(b, static_cast<std::uint8_t>(expect[0]));
      expect.erase(0, 1);
    }
    EXPECT_EQ(Held(f.q), expect);
    const std::int32_t tailAfter = 5000 - f.q.TailRoom();
    if (c.compacts) {
      // The held bytes moved to the start of storage; a Pop that compacted first has taken
      // one byte since.
      const std::int32_t headAfter = std::string(c.op) == "Pop" ? 1 : 0;
      EXPECT_EQ(tailAfter, f.q.GetCount() + headAfter);
    } else {
      const std::int32_t grow = std::string(c.op) == "Push" ? 1 : 0;
      EXPECT_EQ(f.q.TailRoom(), roomBefore - grow) << "nothing moved";
    }
  }
}

TEST(ByteQueue, WriteCompactsFirstAndAppendsAllOrNothing) {
  // clang-format off
  struct Case {
    int held;
    int taken;
    int n;
    int countAfter;
  } cases[] = {
      {95, 0, 10, 95},   // does not fit: the whole block is dropped
      {90, 0, 10, 100},  // fits exactly
      {90, 10, 10, 100}, // tail at capacity, but the compaction first makes room
      {0, 0, 101, 0},
      {50, 0, 0, 50},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.held) + "+" + std::to_string(c.n));
    CByteQueue q(100);
    Fill(q, std::string(c.held + c.taken, 'h'));
    for (int i = 0; i < c.taken; ++i) q.Pop();
    const std::string block(c.n, 'w');
    q.Write(Bytes(block.data()), c.n);
    EXPECT_EQ(q.GetCount(), c.countAfter);
    EXPECT_EQ(q.TailRoom(), 100 - c.countAfter);
    if (c.countAfter > c.held) {
      EXPECT_EQ(q.PeekBack(), 'w');
    }
  }
}

TEST(ByteQueue, ReadTakesAtMostTheCount) {
  CByteQueue q(16);
  Fill(q, "abcdef");
  std::uint8_t buf[16] = {};
  EXPECT_EQ(q.Read(buf, 2), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "ab");
  EXPECT_EQ(q.Read(buf, 100), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "cdef");
  EXPECT_TRUE(q.IsEmpty());
}

}  // namespace
}  // namespace zv
