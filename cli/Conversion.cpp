#include "cli/Conversion.h"

#include <cstdio>
#include <memory>

#include "cli/Console.h"
#include "cli/ObservedEndpoint.h"
#include "cli/ProgressBar.h"
#include "cli/SpoolFile.h"
#include "engine/ConversionJob.h"
#include "engine/RepairedSource.h"
#include "engine/WordChanges.h"

namespace zv::cli {

namespace {

// Below this size no bar is drawn unless --progress asks for one.
constexpr std::int64_t kProgressMinBytes = 4 << 20;

// Whether the job over `source` gets the bar.
bool WantsBar(const Settings& s, const PosixEndpointFile& source) {
  const std::int64_t length = source.Length();
  if (!s.bar || length < 0 || s.progress == CommandLine::Progress::Off) return false;
  if (s.progress == CommandLine::Progress::On) return true;
  return s.stderrIsTerminal && !s.stdoutIsTerminal && length > kProgressMinBytes;
}

// Why a run stopped on a character, after the input's name: where and on what, as iconv says
// it. `target` names the target with its encoding ("ss:dos").
std::string CharFailureText(const ConversionStatus& f, const std::string& target) {
  using Kind = ConversionStatus::Kind;
  if (f.kind == Kind::Mixed)
    return ": line " + std::to_string(f.line) +
           ": UTF-8 and 8-bit text mixed (name the encoding with -f, or use --repair)";
  std::string where = ":";
  where.append(std::to_string(f.line)).append(":").append(std::to_string(f.column)).append(": ");
  if (f.kind == Kind::Invalid) return where + "invalid UTF-8";
  char cp[16];
  std::snprintf(cp, sizeof cp, "U+%04X", static_cast<unsigned>(f.cp));
  return where + "cannot convert " + cp + " to " + target;
}

// Whether the job may read the source twice: once to find its type, or the encoding of a
// transliteration (the whole text is looked at before it converts), once to convert it.
bool MayReadTwice(const Settings& s) {
  return s.from == TextTypes::Autodetect || (IsTransliterationType(s.from) && !s.lettersOnly);
}

// Starts the look at what changed for a source of type `from` read in the encoding `read` into
// a target written in `written` (Autodetect: only the letters change).
void StartChanges(WordChanges& c, const Settings& s, TextType from, TextType read,
                  TextType written) {
  if (s.lettersOnly)
    c.Start(from, s.to, s.codePage);
  else
    c.Start(from, s.to, s.codePage, read, written);
}

// What a repair had to leave as it was, each place on a line of its own.
void SayUnrepaired(const std::string& name, const RepairedSource& repaired) {
  const std::string chain = MangleChainName(repaired.Found().chain);
  for (const MangleRepair::Unrepaired& u : repaired.Left())
    Say(name + ":" + std::to_string(u.line) + ":" + std::to_string(u.column) +
        ": cannot repair (no " + chain + " damage), left as it was");
}

// A text that looks damaged by a wrong reading, converted without --repair.
void SayDamaged(const std::string& name, const Detection& found) {
  if (found.mangleChain < 0) return;
  Say(name + ": looks damaged by a wrong reading (" + MangleChainName(found.mangleChain) + " " +
      std::to_string(found.mangleConfidence) + "%); --repair mends it");
}

}  // namespace

void SayBinarySkipped(const std::string& name) {
  Say(ShownName(name) + ": binary file, skipped (use --binary to convert it)");
}

std::string OutcomeLine(const std::string& name, const Outcome& o, TextType to) {
  return ShownName(name) + ": " + std::string(TypeShortName(o.from)) + " \xE2\x86\x92 " +
         std::string(TypeShortName(to)) + ", " + std::to_string(o.letters) +
         (o.letters == 1 ? " letter changed" : " letters changed");
}

bool ConvertInput(Input& in, int destFd, const std::string& destName, const Settings& s,
                  Outcome* outcome, std::string* error) {
  if (MayReadTwice(s) && !in.regular) {
    // Detection and conversion read the text once each: a pipe is copied to a file first.
    in.file = SpoolToTempFile(*in.file, in.name, error);
    if (!in.file) return false;
  }
  PosixEndpointFile* source = in.file.get();
  const bool bar = WantsBar(s, *source);

  // The look at what changed sees the source's bytes from the start of the conversion pass
  // (after detection, when the source starts over) and every target byte.
  std::unique_ptr<WordChanges> changes;
  if (s.changes || s.count) {
    WordChanges::Listener listener;
    if (s.changes)
      listener = [&in](std::uint64_t line, const std::string& from, const std::string& to) {
        Print(in.name + ":" + std::to_string(line) + ": " + from + " \xE2\x86\x92 " + to);
      };
    changes = std::make_unique<WordChanges>(std::move(listener));
    changes->SetSubstitution(s.unconvertible == ConversionJob::Unconvertible::Substitute);
  }
  ConversionJob* running = nullptr;
  std::unique_ptr<IEndpointFile> src = std::move(in.file);
  // Repair first: the text's damage from a wrong reading is undone before the look at what
  // changed sees it; --changes lists the repaired words first.
  RepairedSource* repaired = nullptr;
  if (s.repair) {
    auto r = std::make_unique<RepairedSource>(std::move(src));
    if (s.changes)
      r->SetListener([&in](std::uint64_t line, const std::string& from, const std::string& to) {
        Print(in.name + ":" + std::to_string(line) + ": " + from + " \xE2\x86\x92 " + to);
      });
    repaired = r.get();
    src = std::move(r);
  }
  std::unique_ptr<IEndpointFile> target;
  if (destFd >= 0) target = std::make_unique<PosixEndpointFile>(destFd, false);
  if (changes) {
    WordChanges* c = changes.get();
    src = std::make_unique<ObservedEndpoint>(
        std::move(src), [c](const std::uint8_t* p, std::size_t n) { c->Source(p, n); },
        [c, &running, &s] {
          // The pass after a look at the text: the type and encodings that it found, and
          // the code page of the 8-bit lines that a repair reads.
          const Detection& found = running->LastDetection();
          c->SetRepairCodePage(s.repair && found.kind == Detection::Kind::Mixed
                                   ? found.encoding
                                   : TextTypes::Autodetect);
          StartChanges(*c, s, running->GetSrcType(), running->SourceEncoding(),
                       running->TargetEncoding());
        });
    target = std::make_unique<ObservedEndpoint>(
        std::move(target), [c](const std::uint8_t* p, std::size_t n) { c->Target(p, n); });
    // As named; a look at the text before the conversion starts it over with what it found.
    const TextType read = IsTransliterationType(s.from) ? s.fromEncoding : s.from;
    const TextType written = !IsTransliterationType(s.to)            ? s.to
                             : s.toEncoding != TextTypes::Autodetect ? s.toEncoding
                                                                     : read;
    StartChanges(*c, s, s.from, read, written);
  } else if (!target) {
    target = std::make_unique<ObservedEndpoint>(nullptr, nullptr);
  }

  ConversionJob job(std::move(src), s.from, std::move(target), s.to);
  if (bar) job.SetEvents(s.bar);
  running = &job;
  job.SetEndpointNames(in.name, destName);
  job.SetCodePage(s.codePage);
  job.SetUnconvertible(s.unconvertible);
  job.SetLettersOnly(s.lettersOnly);
  job.SetRepair(s.repair);
  if (IsTransliterationType(s.from)) job.SetSourceEncoding(s.fromEncoding);
  if (IsTransliterationType(s.to)) job.SetTargetEncoding(s.toEncoding);
  job.SetRestoreOptions(s.restore);
  job.SetRefuseUnknown(true);  // -f auto: a text of no German form is named by hand
  if (bar) s.bar->Begin(in.name);
  const std::int32_t ok = job.Convert();
  if (bar) s.bar->End();
  // A pipe that broke off ends the job like its end would; the endpoint remembers why.
  if (source->ReadError() != 0) {
    *error = in.name + ": read error: " + ErrnoText(source->ReadError());
    return false;
  }
  if (ok != 1) {
    const ConversionStatus& status = job.Status();
    using Kind = ConversionStatus::Kind;
    if (status.OnCharacter())
      *error = in.name + CharFailureText(status, TypeName(s.to, job.TargetEncoding(), s.codePage));
    else if (status.kind == Kind::UnknownEncoding)
      *error = in.name + ": encoding unknown (" + std::to_string(job.LastDetection().confidence) +
               "% sure it is not German text); name it with -f";
    else if (status.kind == Kind::NoForm)
      *error = in.name + ": " + TypeName(job.GetSrcType()) +
               " text: restoring writes the letters, which " +
               TypeName(s.to, TextTypes::Autodetect, s.codePage) + " lacks";
    else if (status.kind == Kind::Write)
      *error = ShownName(destName) + ": write error: " + ErrnoText(status.error);
    else if (status.kind == Kind::Read || status.kind == Kind::OpenSource)
      *error = in.name + ": " + ErrnoText(status.error);
    else
      *error = in.name + ": conversion failed";
    return false;
  }
  if (changes) changes->Finish();
  if (repaired) SayUnrepaired(in.name, *repaired);
  if (!s.repair) SayDamaged(in.name, job.LastDetection());
  outcome->from = job.GetSrcType();
  outcome->letters = changes ? changes->LettersChanged() : 0;
  return true;
}

}  // namespace zv::cli
