/*
 * Runs whole batch jobs through RunControlFile and checks the three things a caller can notice:
 * the target file, the boxes shown and the messages sent to the caller's windows. The BatchRun
 * fixture writes the control file into a temporary folder, and its RecordingHost collects boxes
 * and window messages and supplies the answers. These records pile up over several runs in one
 * test, so they are cleared wherever a later check must see one run alone. With a notify window a
 * failed conversion is reported there instead of in the final message box, while error boxes of
 * the engine appear either way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/ControlFile.h"
#include "app/RunControlFile.h"
#include "platform/EngineHost.h"
#include "platform/PosixEndpointFile.h"
#include "res/StringTable.h"
#include "tests/app/ControlFileBuilder.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace zv {
namespace {

using test::BoxEvent;
using test::ControlFileBytes;
using test::Text;

class BatchRun : public ::testing::Test {
 protected:
  void SetUp() override { PosixEndpointFile::Install(); }
  // Writes the control file and runs it; true when the run converted its file.
  bool Run(const ControlFileBytes& f) {
    test::WriteFile(control, f.Bytes());
    return RunControlFile(control.c_str());
  }
  // The expected record of a run that showed exactly one message box and nothing else.
  std::vector<BoxEvent> Messages(const std::string& text) const {
    return {{BoxEvent::Message, text}};
  }

  test::RecordingHost host;
  test::TempDir dir;
  std::string control = dir.File("auftrag.ctl");
};

TEST_F(BatchRun, MessagesOfAFailedLoad) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  ControlFileBytes version2;
  version2.version = 2;
  ControlFileBytes badType;
  // Equals the default source type 0, and a control file with two equal types is refused as bad
  // data.
  badType.destType = 0;
  // The notify handle takes bytes 36 to 39, so 37 bytes end after its first one and cause a read
  // error.
  const std::string cut = ControlFileBytes{}.Bytes().substr(0, 37);
  const std::string p = control;
  const Case cases[] = {
      {"", "Die Steuerdatei '" + p + "' beinhaltet keinen oder einen fehlerhaften Dateiheader !"},
      {version2.Bytes(), "Die Steuerdatei '" + p +
                             "' liegt in einer Version vor, die nicht gelesen werden kann !\n\n"
                             "Lösungsvorschlag: Zarvendi updaten."},
      {badType.Bytes(), "Die Steuerdatei '" + p + "' beinhaltet fehlerhafte Daten !"},
      {cut, "Beim Lesen der Steuerdatei '" + p + "' trat ein Lesefehler auf !"},
  };
  for (const auto& c : cases) {
    host.boxes.clear();
    test::WriteFile(control, c.bytes);
    EXPECT_FALSE(RunControlFile(control.c_str()));
    EXPECT_EQ(host.boxes, Messages(c.text));
  }
  // A control file that fails to load leads to a box only; no window gets a message.
  EXPECT_TRUE(host.windows.empty());

  // The path exactly as given, relative or not.
  host.boxes.clear();
  EXPECT_FALSE(RunControlFile("gibt-es-nicht.ctl"));
  EXPECT_EQ(host.boxes,
            Messages("Die Steuerdatei 'gibt-es-nicht.ctl' konnte nicht geöffnet werden !"));

  // A code outside the known ones must still give a text, the one for an unknown error.
  EXPECT_EQ(ControlFileLoadMessage(0x10000003, "x.ctl"),
            "Beim Lesen der Steuerdatei 'x.ctl' trat ein unbekannter Fehler auf !");
}

TEST_F(BatchRun, ConvertsTheFileAndTalksToTheCallersWindows) {
  const std::string src = dir.File("quelle.txt");
  const std::string dest = dir.File("ziel.txt");
  // The literal is split because "e" is a hex digit and would otherwise become part of the escape
  // \xE1. In the target 0x81 turns into 0xFC and 0xE1 into 0xDF.
  test::WriteFile(src,
                  "Gr\x81\xE1"
                  "e aus M\x81nchen");
  ControlFileBytes f;
  f.reserved1 = Text("wird nicht benutzt");
  f.src = Text(src);
  f.srcType = 0;
  f.dest = Text(dest);
  f.destType = 1;
  f.progress = 7;
  f.notify = 9;
  EXPECT_TRUE(Run(f));
  EXPECT_EQ(test::ReadFile(dest),
            "Gr\xFC\xDF"
            "e aus M\xFCnchen");
  EXPECT_TRUE(host.boxes.empty());
  const auto percentages = host.PercentagesTo(7);
  // Stops the test on a short list, since front() and back() of an empty one are undefined.
  ASSERT_GE(percentages.size(), 2u);
  EXPECT_EQ(percentages.front(), 0u);
  EXPECT_EQ(percentages.back(), 100u);
  const auto notify = host.MessagesTo(9);
  ASSERT_GE(notify.size(), 3u);
  EXPECT_EQ(notify.front(), Msg::PassStart);
  EXPECT_EQ(notify.back(), Msg::PassDone);
}

TEST_F(BatchRun, BinarySourceIsReportedAndNotConverted) {
  // A NUL byte among the first bytes makes a file binary, in every mode.
  const std::string src = dir.File("bild.png");
  const std::string dest = dir.File("ziel.txt");
  // The explicit length is needed because the literal contains zero bytes and would otherwise end
  // at offset 8. The 20 bytes reach up to and including 0x81.
  test::WriteFile(src, std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR Gr\x81\xE1"
                                   "e",
                                   20));
  test::WriteFile(dest, "alt");
  ControlFileBytes f;
  f.src = Text(src);
  f.dest = Text(dest);
  EXPECT_FALSE(Run(f));
  // The target exists, yet no overwrite question is recorded: the binary source is refused before
  // that.
  EXPECT_EQ(host.boxes,
            Messages("Die Datei '" + src + "' ist eine Binärdatei und wird nicht umgewandelt !"));
  EXPECT_EQ(test::ReadFile(dest), "alt");
  // With a notify window the caller learns it as a failure, without a box.
  host.boxes.clear();
  std::filesystem::remove(dest);
  f.notify = 9;
  EXPECT_FALSE(Run(f));
  EXPECT_TRUE(host.boxes.empty());
  // The whole list is compared, so a PassStart before the failure would be an error too.
  EXPECT_EQ(host.MessagesTo(9), std::vector<std::uint32_t>{Msg::PassFailed});
  EXPECT_FALSE(std::filesystem::exists(dest));
}

// "Grüße, Café ½" in UTF-8 and in code page 850, the DOS table of UTF-8 conversions.
const std::string kUtf8Text =
    "Gr\xC3\xBC\xC3\x9F"
    "e, Caf\xC3\xA9 \xC2\xBD\n";
// Two bytes become one for each special character: C3 BC to 81, C3 9F to E1, C3 A9 to 82 and C2 BD
// to AB.
const std::string kDosText =
    "Gr\x81\xE1"
    "e, Caf\x82 \xAB\n";

TEST_F(BatchRun, ConvertsFromAndIntoUtf8) {
  const struct {
    const char* what;
    std::uint16_t srcType, destType;
    std::string in, out;
  } cases[] = {
      {"UTF-8 to DOS", 5, 0, kUtf8Text, kDosText},
      {"DOS to UTF-8", 0, 5, kDosText, kUtf8Text},
      {"detected UTF-8 to DOS", 255, 0, kUtf8Text, kDosText},
  };
  for (const auto& c : cases) {
    const std::string src = dir.File("quelle.txt");
    // The source type makes the name differ per case (ziel-5, ziel-0, ziel-255), so no run meets
    // an existing target and asks about overwriting.
    const std::string dest = dir.File(std::string("ziel-") + std::to_string(c.srcType) + ".txt");
    test::WriteFile(src, c.in);
    ControlFileBytes f;
    f.src = Text(src);
    f.srcType = c.srcType;
    f.dest = Text(dest);
    f.destType = c.destType;
    f.notify = 6;
    host.windows.clear();
    EXPECT_TRUE(Run(f)) << c.what;
    EXPECT_EQ(test::ReadFile(dest), c.out) << c.what;
    EXPECT_EQ(host.MessagesTo(6).back(), Msg::PassDone) << c.what;
  }
  EXPECT_TRUE(host.boxes.empty());
}

// A character that the target code page lacks fails the run like a read error: the engine's
// box names it with its place, and the batch run adds its own message when nobody is notified.
TEST_F(BatchRun, CharacterTheTargetLacksFailsTheConversion) {
  const std::string src = dir.File("euro.txt");
  const std::string dest = dir.File("ziel.txt");
  test::WriteFile(src, kUtf8Text + "Preis: 5 \xE2\x82\xAC\n");
  std::string unmappable(res::String(res::IDS_CHAR_UNMAPPABLE));
  unmappable.replace(unmappable.find("%1"), 2, "U+20AC");
  unmappable.replace(unmappable.find("%2"), 2, "2");
  unmappable.replace(unmappable.find("%3"), 2, "10");
  unmappable += src;
  const std::string failure =
      "Beim Konvertieren der Datei '" + src + "' trat ein Fehler oder Benutzerabbruch auf !";

  ControlFileBytes f;
  f.src = Text(src);
  f.srcType = 5;
  f.dest = Text(dest);
  f.destType = 0;
  EXPECT_FALSE(Run(f));
  EXPECT_EQ(host.boxes,
            (std::vector<BoxEvent>{{BoxEvent::Error, unmappable}, {BoxEvent::Message, failure}}));
  // A failed run makes no target, as a cancelled one.
  EXPECT_FALSE(std::filesystem::exists(dest));

  host.boxes.clear();
  f.dest = Text(dir.File("ziel-2.txt"));
  f.notify = 5;
  EXPECT_FALSE(Run(f));
  // The engine's box stays, but the run's own message is replaced by PassFailed to window 5.
  EXPECT_EQ(host.boxes, (std::vector<BoxEvent>{{BoxEvent::Error, unmappable}}));
  EXPECT_EQ(host.MessagesTo(5).back(), Msg::PassFailed);
}

TEST_F(BatchRun, FailureMessageOnlyWithoutNotifyWindow) {
  const std::string missing = dir.File("fehlt.txt");
  const std::string dest = dir.File("ziel.txt");
  // The engine's error names the path and, on a line of its own, the system's reason for the
  // failed open.
  const std::string openError = std::string(res::String(res::IDS_OPEN_SOURCE_FAILED)) + missing +
                                "\n" + std::strerror(ENOENT);
  const std::string failure =
      "Beim Konvertieren der Datei '" + missing + "' trat ein Fehler oder Benutzerabbruch auf !";

  ControlFileBytes f;
  f.src = Text(missing);
  f.dest = Text(dest);
  EXPECT_FALSE(Run(f));
  EXPECT_EQ(host.boxes,
            (std::vector<BoxEvent>{{BoxEvent::Error, openError}, {BoxEvent::Message, failure}}));

  host.boxes.clear();
  f.notify = 5;
  EXPECT_FALSE(Run(f));
  EXPECT_EQ(host.boxes, (std::vector<BoxEvent>{{BoxEvent::Error, openError}}));
  // The source is never opened, so PassFailed is the single message, without a PassStart.
  EXPECT_EQ(host.MessagesTo(5), (std::vector<std::uint32_t>{Msg::PassFailed}));
}

TEST_F(BatchRun, EmptyPathsLoadButTheConversionFails) {
  ControlFileBytes f;  // four empty texts
  EXPECT_FALSE(Run(f));
  // Unlike a missing file, an empty path brings no error box from the engine, just the message of
  // the batch run.
  EXPECT_EQ(host.boxes, Messages("Beim Konvertieren der Datei '' trat ein Fehler oder "
                                 "Benutzerabbruch auf !"));

  host.boxes.clear();
  f.notify = 4;
  EXPECT_FALSE(Run(f));
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(host.MessagesTo(4).back(), Msg::PassFailed);
}

// A cancel in the middle of the text (at the second query: after the second refill of three)
// makes no target, and an existing one (overwrite answered Yes) keeps its content; the folder
// holds nothing else afterwards.
TEST_F(BatchRun, CancelFromTheNotifyWindowLeavesTheTargetAsItWas) {
  const std::string src = dir.File("lang.txt");
  const std::string dest = dir.File("ziel.txt");
  test::WriteFile(src, std::string(120000, '\x84'));
  int queries = 0;
  host.reply = [&](const test::WindowEvent& e) {
    // The conditional binds last, so the reply is 1 for the second CancelQuery and 0 for
    // everything else. Other messages do not raise the counter, because && stops before it.
    return e.msg == Msg::CancelQuery && ++queries == 2 ? 1 : 0;
  };
  ControlFileBytes f;
  f.src = Text(src);
  f.dest = Text(dest);
  f.notify = 3;
  EXPECT_FALSE(Run(f));
  EXPECT_EQ(queries, 2);
  EXPECT_FALSE(std::filesystem::exists(dest));
  EXPECT_EQ(host.MessagesTo(3).back(), Msg::PassFailed);
  EXPECT_TRUE(host.boxes.empty());

  // Without the reset the count would go on at 3, never equal 2, and the second run would not be
  // cancelled.
  queries = 0;
  test::WriteFile(dest, "alter Inhalt\n");
  // The target exists now, so the run asks once whether to overwrite it; true is the Yes.
  host.answers = {true};
  EXPECT_FALSE(Run(f));
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(test::ReadFile(dest), "alter Inhalt\n");
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].kind, BoxEvent::Question);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(e.path().filename());
  // directory_iterator gives the entries in no fixed order. The exact list shows that the
  // cancelled run left no partial file behind.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"auftrag.ctl", "lang.txt", "ziel.txt"}));
}

}  // namespace
}  // namespace zv
