// One conversion job: a source and a target endpoint (two files, two memory blocks, two
// endpoints that the caller opened, or pieces handed over one by one), the two text types,
// whoever watches the run (ConversionEvents), and all state of one run. Each run ends with a
// status that says why it failed and where.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ByteQueue.h"
#include "engine/CancelFlag.h"
#include "engine/CodePageTable.h"
#include "engine/ConversionEvents.h"
#include "engine/ConversionStatus.h"
#include "engine/Detection.h"
#include "engine/EncodingProbe.h"
#include "engine/EndpointFile.h"
#include "engine/EnginePath.h"
#include "engine/MangleProbe.h"
#include "engine/MangleRepair.h"
#include "engine/QueryPace.h"
#include "engine/StepRecord.h"
#include "engine/TextTypes.h"
#include "engine/Transcoder.h"
#include "engine/Unconvertible.h"
#include "engine/Utf8.h"
#include "engine/Utf8Emitter.h"
#include "engine/Utf8Validator.h"
#include "engine/bulk/BulkRuns.h"
#include "engine/bulk/PairTally.h"
#include "engine/restore/CapitalsView.h"
#include "engine/restore/PairSteps.h"
#include "engine/restore/RestoreOptions.h"
#include "engine/restore/WindowsFormView.h"

namespace zv {

struct RuleContext;

class ConversionJob : private bulk::PairJudge {
 public:
  static constexpr std::int32_t kInQueueCapacity = 50000;
  static constexpr std::int32_t kOutQueueCapacity = 100000;
  static constexpr std::int32_t kMaxTransfer = 50000;    // most bytes one read or write moves
  static constexpr std::int32_t kRefillThreshold = 100;  // also the percentage divisor base
  static constexpr std::int32_t kFlushThreshold = 50000;
  static constexpr std::int32_t kFlushSize = 49900;
  // A statistics pass over at least this many bytes, with no percentages wanted, counts the
  // source in parts on two threads when the source can be read at any offset.
  static constexpr std::uint64_t kPartsMinimum = bulk::BulkRuns::kPartsMinimum;

  // File mode. The job becomes ready only when both paths are given and non-empty.
  ConversionJob(const char* srcFile, TextType srcType, const char* destFile, TextType destType);
  // Memory mode. The job becomes ready only when pSrc is not null. pDest may be null when
  // only autodetection runs; otherwise it must hold at least MaxGrowth(iSrcType, iDestType)
  // * nSrcLength bytes, or what SetDestCapacity says. A run that would write more fails.
  ConversionJob(const std::uint8_t* src, std::int32_t srcLength, TextType srcType,
                std::uint8_t* dest, TextType destType);
  // Stream mode: file mode over two endpoint objects that the caller has already opened
  // (standard input and output, for example). The source may report its length as unknown
  // (-1); the run then reads to the end of input and sends no percentages. The endpoints stay
  // open until the job is destroyed; a second pass (autodetection first) rewinds the source.
  ConversionJob(std::unique_ptr<IEndpointFile> src, TextType srcType,
                std::unique_ptr<IEndpointFile> dest, TextType destType);
  // Push mode: the caller hands the source over in pieces (Feed) and ends it (Finish), and
  // takes the target bytes as they are ready. The result is exactly that of converting the
  // whole text at once. The job is ready only for a valid source type other than 255.
  ConversionJob(TextType srcType, TextType destType);
  virtual ~ConversionJob();
  ConversionJob(const ConversionJob&) = delete;
  ConversionJob& operator=(const ConversionJob&) = delete;

  // Who watches the runs (nullptr: nobody). Not owned; it must outlive them.
  void SetEvents(IConversionEvents* events) { m_events = events ? events : &m_unwatched; }

  // The whole run: 1 when the whole source was converted and written, else 0.
  std::int32_t Convert();
  // Statistics pass alone. With pText, stores the statistics text there (also on failure).
  std::int32_t CollectStatistics(std::string* pText);
  // Statistics pass and decision; *pType is 255 unless the pass succeeded.
  std::int32_t DetectSourceType(TextType* pType);
  void ResetCounters();

  // The names of the two endpoints (the paths in file mode); a stream's are set by its caller
  // for the messages that name them.
  void SetEndpointNames(const std::string& src, const std::string& dest) {
    cstrSrcFile = src;
    cstrDestFile = dest;
  }
  const std::string& SourceName() const { return cstrSrcFile; }
  const std::string& TargetName() const { return cstrDestFile; }

  // The table of the code page on either side, a CodePageTable number (kDefault: each
  // type's own; 437 or 858 for DOS, ISO-8859-1 or -15 for Windows).
  void SetCodePage(std::int32_t cp) { m_codePage = cp; }
  // What becomes of a character that the target's encoding lacks, and of bytes that are not
  // UTF-8 in a UTF-8 source: the run fails on it with its position, leaves it out (as iconv
  // -c does), or writes a plain stand-in (Substitutes.h).
  using Unconvertible = zv::Unconvertible;
  void SetUnconvertible(Unconvertible u) { m_unconvertible = u; }
  void SetOmitUnconvertible(bool on) {
    m_unconvertible = on ? Unconvertible::Omit : Unconvertible::Fail;
  }
  // A transliterated source: the encoding of its characters (DOS, Windows, MacOS, UTF8), or
  // Autodetect: found from the text before the conversion. Other source types are their own
  // encoding.
  void SetSourceEncoding(TextType e) { m_srcEncoding = e; }
  // A transliterated target: the encoding to write its characters in; Autodetect: the
  // source's.
  void SetTargetEncoding(TextType e) { m_destEncoding = e; }
  // Only the seven letters change and every other byte passes unchanged, as before the
  // program knew encodings. Encodings are then not looked at.
  void SetLettersOnly(bool on) { m_lettersOnly = on; }
  // Repair: a UTF-8 source that a program damaged by reading it in the wrong encoding
  // (MangleChains) has that damage undone, line by line, before anything else; and a source
  // that mixes lines of valid UTF-8 with 8-bit lines converts each line from the encoding it
  // is valid in, instead of failing. A caller that wants to see the repair wraps the source
  // endpoint in a RepairedSource itself.
  void SetRepair(bool on) { m_repair = on; }
  // What the repair of the last conversion found and did: the chain (-1: none) and how sure
  // the look is of it, the lines it repaired, and what it had to leave as it was.
  std::int32_t RepairedChain() const { return m_repairedChain; }
  std::int32_t RepairedConfidence() const { return m_repairedConfidence; }
  std::uint64_t RepairedLines() const { return m_repairedLines; }
  const std::vector<MangleRepair::Unrepaired>& LeftUnrepaired() const { return m_unrepaired; }
  // Both questions at once: the statistics pass and the encoding evidence of the source.
  // 1 when the pass succeeded; *pDetection is filled in either way.
  std::int32_t Detect(Detection* pDetection);
  // Whether a conversion from 255 refuses a source that detection finds no German form in
  // (Detection::Kind::Unknown: UTF-16, another Latin alphabet, Cyrillic): the run fails with
  // ConversionStatus::Kind::UnknownEncoding before its conversion pass writes anything, and
  // LastDetection() tells how sure detection is. Off by default: the text is converted as the
  // counting rule's type, as it always was.
  void SetRefuseUnknown(bool on) { m_refuseUnknown = on; }
  // What the last detection found (the one before a conversion from 255 or from a
  // transliteration of unknown encoding, too).
  const Detection& LastDetection() const { return m_detection; }
  // The encodings that the last conversion read and wrote.
  TextType SourceEncoding() const { return m_usedSrcEncoding; }
  TextType TargetEncoding() const { return m_usedDestEncoding; }
  // Restoring a transliterated text: the options that come on top of the rules. Detection
  // is not affected by them.
  void SetRestoreOptions(const RestoreOptions& options) { m_restore = options; }
  // Whether detection calls a valid UTF-8 text with a multi-byte sequence UTF-8 before the
  // counting rule decides. On by default; the automation interface keeps to the five
  // original types.
  void SetDetectUtf8(bool on) { m_detectUtf8 = on; }
  // The UTF-8 evidence of the last statistics pass (complete only after a pass that
  // succeeded).
  const Utf8Validator& Utf8Evidence() const { return m_utf8Evidence; }
  // The bytes of the source that the last statistics pass judged: all of them, unless it ran
  // for a conversion that nobody watches and stopped where the rest of the text could no
  // longer change the decision (its counts of pairs are then those of the part it judged).
  std::uint64_t CountedBytes() const { return m_countedBytes; }

  // Why and where the last run failed (kind None after one that succeeded).
  const ConversionStatus& Status() const { return m_status; }

  // A caller may point the cancel flag at a flag of its own after construction. The run stops
  // after the step that finds it set to Cancel, and waits before its next step while it is
  // Paused.
  void SetCancelFlag(CancelFlag* pFlag) { pCancelFlag = pFlag; }

  std::int32_t IsReady() const { return bReady; }
  // The source type: the one given, or the one that detection found.
  TextType GetSrcType() const {
    return m_shownSrcType != TextTypes::Autodetect ? m_shownSrcType : iSrcType;
  }
  TextType GetDestType() const { return iDestType; }
  std::uint32_t CountDos() const { return nCountDos; }
  std::uint32_t CountWindows() const { return nCountWindows; }
  std::uint32_t CountMac() const { return nCountMac; }
  std::uint32_t CountSs() const { return nCountSs; }
  std::uint32_t CountSz() const { return nCountSz; }
  // The statistics text of the current counters.
  std::string StatisticsText() const;
  // Bytes written to the target by the last run (memory and stream modes alike).
  std::uint64_t BytesWritten() const { return m_bytesWritten; }

  // Push mode. Each call takes all n bytes and writes what is ready to out; Finish writes the
  // rest. They need at most PushOutputBound(n) bytes of room (n = 0 for Finish) and refuse
  // less (-1, nothing taken). 1 on success, 0 when the conversion failed (then and after).
  // *written is what was written to out, also on failure.
  std::int32_t Feed(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t room,
                    std::size_t* written);
  std::int32_t Finish(std::uint8_t* out, std::size_t room, std::size_t* written);
  std::size_t PushOutputBound(std::size_t n);

  // Memory mode: the bytes that pDest holds. OutputBound(n) is enough for any n-byte source
  // with the choices made on this job (re-encoding and stand-ins make a text grow).
  void SetDestCapacity(std::size_t n) { m_destCapacity = n; }
  std::size_t OutputBound(std::size_t n) const {
    return OutputBound(iSrcType, iDestType, m_lettersOnly, m_unconvertible, n);
  }
  static std::size_t OutputBound(TextType src, TextType dest, bool lettersOnly, Unconvertible u,
                                 std::size_t n);

  // Selects the plain per-step driver instead of the bulk one (tests compare the two).
  void UseReferencePath(bool on) { m_referencePath = on; }
  // The clock that paces the cancel queries; nullptr: the steady clock (tests hold it still
  // or move it on).
  void SetQueryClock(QueryPace::Now now) { m_queryPace.SetClock(now); }

 private:
  // Endpoint operations, called by the drivers.
  std::int32_t OpenEndpoints(std::int32_t bInputOnly);
  // Source size in bytes; -1 when not known in advance (stream mode over a pipe).
  std::int64_t GetSourceSize() const;
  std::uint32_t ReadChunk(std::uint32_t n);
  std::uint32_t ReadSource(std::uint8_t* to, std::uint32_t n);
  std::uint32_t ReadTranscoded(std::uint32_t n);
  std::uint32_t WriteChunk(std::uint32_t n);
  std::int32_t CloseEndpoints(std::int32_t ok);

  // The per-character steps; each is called by its pass only.
  std::int32_t ConvertStep();
  std::int32_t CountStep();

  // What the restoration rules may look at, as of now.
  RuleContext Context() const;

  std::int32_t Init(TextType src, TextType dest);
  std::int32_t Converted();
  void FillEvidence(Detection& d) const;
  std::int32_t Push(const std::uint8_t* p, std::size_t n, bool finishing, std::uint8_t* out,
                    std::size_t room, std::size_t* written);
  void SendStartMessages();
  void SendCompletion(std::int32_t ok);
  bool CancelRequested(bool ask);
  std::int32_t RunPass(bool counting, std::int32_t ok);
  template <typename Refill, typename Ended, typename Flush, typename Stop>
  std::int32_t Drive(bool counting, bool bulk, bool waits, Refill&& refill, Ended&& ended,
                     Flush&& flush, Stop&& stop);
  std::int32_t Advance(bool counting, bool bulk);
  void BeginConversion();
  PartCounter::ReadAtFn SourceReadAt(std::uint64_t total) const;
  std::int32_t CountInParts(std::uint64_t total);
  void AddCounts(const bulk::Counts& counts);
  PairVerdict JudgeConvertPair() override;
  PairCount JudgeCountPair() override;
  bool WordIsKept() const;
  bool PairInAddress() const;
  void FailOnCharacter(ConversionStatus::Kind kind, char32_t cp);
  void Fail(ConversionStatus status);
  void Fail(ConversionStatus::Kind kind, int error = 0) { Fail(ConversionStatus{kind, error}); }
  // After detection for a conversion from 255: whether SetRefuseUnknown refuses what it found.
  // A refused run fails, as one whose stages cannot be planned, before its conversion pass.
  bool RefusesDetected();
  void TakeTranscoderFailure();
  bool CanReadSourceAgain() const;
  void PositionInSource(ConversionStatus* status) const;
  std::int32_t ProbePass();
  void Decide();
  bool Settled(const bulk::PairTally::Tally& rest) const;
  bool NeedsProbe() const;
  std::int32_t PlanStages(bool probed);
  void PreparePush();
  void BeginTranscoding(TextType from, TextType to, TextType repairCodePage);
  void RepairSource();
  void RestoreSource();

  // Restoring into UTF-8: the rules see the text around each pair in its Windows form.
  WindowsFormView m_windowsView;
  // The restore options and what the rules see for a pair in a word of capitals.
  RestoreOptions m_restore;
  CapitalsView m_capitalsView;
  // The full table of the code page on the other side of a conversion to or from UTF-8.
  const CodePageTable* m_table = nullptr;
  // The target forms of the bytes of a code-page source, and whether the runs follow the
  // position in it (for a character that the target lacks).
  CodePageForms m_forms{};
  CharacterEncoder m_formEncoder;
  bool m_trackPosition = false;
  // The text's encoding as a whole-text look found it (before a conversion that needs it).
  EncodingProbe m_probe;
  // Detection for a conversion that nobody watches: the look at the encoding tallies the
  // places of pairs and the code-page letters of the whole text as well, so that the
  // statistics pass can stop (or not start) once the decision is settled.
  bool m_settle = false;
  bulk::PairTally m_tally;
  std::uint64_t m_countedBytes = 0;
  // The same look for the damage of a wrong reading.
  MangleProbe m_mangle;
  // A repaired memory source, and the source it stands in for during the run.
  std::vector<std::uint8_t> m_repairedText;
  const std::uint8_t* m_unrepairedBase = nullptr;
  std::int32_t m_unrepairedLength = 0;
  std::int32_t m_repairedChain = -1;
  std::int32_t m_repairedConfidence = 0;
  std::uint64_t m_repairedLines = 0;
  std::vector<MangleRepair::Unrepaired> m_unrepaired;
  // A conversion that changes the encoding as well as the form: the source goes through the
  // transcoder first, and the steps see it in the target's encoding.
  bool m_transcoding = false;
  Transcoder m_transcoder;
  std::vector<std::uint8_t> m_raw;
  std::vector<std::uint8_t> m_pending;
  std::size_t m_pendingAt = 0;
  bool m_sourceDone = false;
  bool m_transcodeFailed = false;
  std::uint64_t m_sourceRead = 0;
  TextType m_shownSrcType = TextTypes::Autodetect;
  // The characters of a UTF-8 source, and where the conversion stands in it.
  Utf8Emitter m_emitter;

  // Where the source comes from and the target goes: two files by name, two memory blocks,
  // two endpoints that the caller opened, or pieces pushed by the caller.
  enum class Mode { File, Memory, Stream, Push };
  Mode m_mode = Mode::File;
  IConversionEvents m_unwatched;
  IConversionEvents* m_events = &m_unwatched;
  QueryPace m_queryPace;

  CancelFlag* pCancelFlag = nullptr;
  const std::uint8_t* pSrcBase = nullptr;
  const std::uint8_t* pSrcCursor = nullptr;
  std::int32_t nSrcLength = 0;
  std::uint8_t* pDestBase = nullptr;
  std::uint8_t* pDestCursor = nullptr;
  std::string cstrSrcFile;
  std::string cstrDestFile;
  std::unique_ptr<IEndpointFile> fileSrc;
  std::unique_ptr<IEndpointFile> fileDest;
  std::int32_t bReady = 0;
  CancelFlag iOwnCancelFlag{CancelState::Go};
  TextType iSrcType = TextTypes::Autodetect;
  TextType iDestType = TextTypes::Autodetect;
  std::uint32_t nCountDos = 0;
  std::uint32_t nCountWindows = 0;
  std::uint32_t nCountMac = 0;
  std::uint32_t nCountSs = 0;
  std::uint32_t nCountSz = 0;
  CByteQueue inQueue{kInQueueCapacity};
  CByteQueue outQueue{kOutQueueCapacity};
  StepRecord m_lastStep;
  // The many steps at once of a run that does not take single steps (UseReferencePath).
  bulk::BulkRuns m_bulk{inQueue, outQueue, m_lastStep, *this, kFlushThreshold};

  bool m_pushBegun = false;   // the first push has prepared the conversion
  bool m_streamUsed = false;  // a pass has read from the stream source
  bool m_referencePath = ForcedEnginePath() == EnginePath::Step;
  std::uint64_t m_bytesWritten = 0;
  std::size_t m_destCapacity = 0;
  bool m_writeFailed = false;

  std::int32_t m_codePage = 850;
  Unconvertible m_unconvertible = Unconvertible::Fail;
  TextType m_srcEncoding = TextTypes::Autodetect;
  TextType m_destEncoding = TextTypes::Autodetect;
  TextType m_usedSrcEncoding = TextTypes::Autodetect;
  TextType m_usedDestEncoding = TextTypes::Autodetect;
  bool m_lettersOnly = false;
  bool m_repair = false;
  bool m_refuseUnknown = false;
  Detection m_detection;
  bool m_detectUtf8 = true;
  Utf8Validator m_utf8Evidence;
  ConversionStatus m_status;
};

}  // namespace zv
