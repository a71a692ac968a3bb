// Replacements flushed together: none takes its file's name before the group's one syncfs,
// all of them do after it, a file that changed meanwhile keeps the other program's text, and
// new files wait for no one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/SyncGroup.h"
#include "platform/TargetFile.h"
#include "tests/support/TempDir.h"

namespace zv {
namespace {

using test::ReadFile;
using test::WriteFile;

// A target that replaces `path` in place, written with `text`.
std::unique_ptr<TargetFile> Replacement(const std::string& path, const std::string& text) {
  const int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(source, 0) << path;
  struct stat st {};
  ::fstat(source, &st);
  auto target = std::make_unique<TargetFile>();
  std::string error;
  EXPECT_TRUE(target->OpenInPlace(path, path, source, st, &error)) << error;
  ::close(source);
  EXPECT_EQ(::write(target->Descriptor(), text.data(), text.size()),
            static_cast<ssize_t>(text.size()));
  EXPECT_TRUE(target->ReplacesExisting());
  return target;
}

// The group's size follows the descriptors the process may open: a soft limit of 40 makes
// groups of 10 here, and is restored afterwards.
class SyncGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &m_saved), 0);
    struct rlimit low = m_saved;
    low.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  }
  void TearDown() override { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

  test::TempDir dir;
  struct rlimit m_saved {};
};

TEST_F(SyncGroupTest, ReplacementsTakeTheirNamesOnlyAfterTheFlush) {
  SyncGroup group;
  ASSERT_EQ(SyncGroup::Largest(), 10u);
  int done = 0;
  int failed = 0;
  auto count = [&](bool ok, const std::string& error) {
    ++done;
    if (!ok) ++failed;
    EXPECT_TRUE(ok) << error;
  };
  for (int i = 0; i < 9; ++i) {
    const std::string path = dir.File("f" + std::to_string(i));
    WriteFile(path, "alt");
    group.Add(Replacement(path, "neu " + std::to_string(i)), count);
  }
  // Nine wait: every file still holds its old text, nothing was flushed.
  EXPECT_EQ(done, 0);
  EXPECT_EQ(group.Flushes(), 0u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ReadFile(dir.File("f" + std::to_string(i))), "alt");
  // The tenth fills the group: one syncfs, then all ten are replaced.
  WriteFile(dir.File("f9"), "alt");
  group.Add(Replacement(dir.File("f9"), "neu 9"), count);
  EXPECT_EQ(done, 10);
  EXPECT_EQ(group.Flushes(), 1u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(ReadFile(dir.File("f" + std::to_string(i))), "neu " + std::to_string(i));

  // A new file is finished at once, unflushed, and flushed with the rest at the end.
  auto fresh = std::make_unique<TargetFile>();
  std::string error;
  ASSERT_TRUE(fresh->Open(dir.File("neu.txt"), {}, &error)) << error;
  EXPECT_FALSE(fresh->ReplacesExisting());
  ASSERT_EQ(::write(fresh->Descriptor(), "x", 1), 1);
  group.Written(fresh->Descriptor());
  fresh->SetFlush(false);
  ASSERT_TRUE(fresh->Finish(&error)) << error;
  EXPECT_EQ(ReadFile(dir.File("neu.txt")), "x");

  // One more waits until Finish, which flushes the group and then the file system once more.
  WriteFile(dir.File("g"), "alt");
  group.Add(Replacement(dir.File("g"), "neu g"), count);
  EXPECT_EQ(ReadFile(dir.File("g")), "alt");
  ASSERT_TRUE(group.Finish(&error)) << error;
  EXPECT_EQ(ReadFile(dir.File("g")), "neu g");
  EXPECT_EQ(done, 11);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(group.Flushes(), 3u);
}

TEST_F(SyncGroupTest, AFileChangedWhileItWaitedKeepsTheOtherText) {
  SyncGroup group;
  const std::string path = dir.File("brief.txt");
  WriteFile(path, "alt");
  std::string reason;
  bool result = true;
  group.Add(Replacement(path, "neu"), [&](bool ok, const std::string& error) {
    result = ok;
    reason = error;
  });
  WriteFile(path, "von anderswo geschrieben");
  std::string error;
  EXPECT_TRUE(group.Finish(&error)) << error;
  EXPECT_FALSE(result);
  EXPECT_NE(reason.find("changed while it was converted"), std::string::npos) << reason;
  EXPECT_EQ(ReadFile(path), "von anderswo geschrieben");
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename(), "brief.txt") << "a temporary was left behind";
}

}  // namespace
}  // namespace zv
