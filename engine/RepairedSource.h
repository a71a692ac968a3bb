// A source endpoint whose text is repaired before anybody reads it: it looks at the whole text
// of the endpoint inside it for the damage of a wrong reading (MangleProbe), and serves the
// text with that damage undone (MangleRepair), or the text as it was when it found none. It can
// go back to its start any number of times, whatever the endpoint inside can.
//
// An endpoint inside that can go back to its start (a file) is read in pieces: once for the
// look, once more for the account of the repair when a listener wants its words, and then once
// per pass of the reader, each line repaired as the reader comes to it. Only a piece, the
// repaired lines of one piece and the line that straddles two pieces are held. One that cannot
// (a pipe) is read whole and its repaired text kept, as the reader may want it twice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/EndpointFile.h"
#include "engine/MangleProbe.h"
#include "engine/MangleRepair.h"

namespace zv {

class RepairedSource final : public IEndpointFile {
 public:
  explicit RepairedSource(std::unique_ptr<IEndpointFile> inner);
  // Told each word the repair changes (before the first read), once, before the reader gets
  // the first byte.
  void SetListener(MangleRepair::Listener listener) { m_listener = std::move(listener); }

  bool Open(const std::string& path, OpenMode mode) override;
  bool IsOpen() const override { return m_inner->IsOpen(); }
  // Read in pieces and repaired, the length is known exactly once a pass has reached the end;
  // before that the length of the text inside stands for it.
  std::int64_t Length() const override;
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t n) override;
  std::uint32_t Write(const std::uint8_t*, std::uint32_t) override { return 0; }
  std::int64_t Position() const override { return static_cast<std::int64_t>(m_position); }
  void Close() override { m_inner->Close(); }
  int LastError() const override { return m_inner->LastError(); }
  bool Rewind() override;
  bool ReadFailed() const override { return m_failed; }
  // At an offset only when the text is held whole or passes unrepaired.
  std::int64_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t n) const override;
  bool Repairs() const override { return true; }

  // What the look found and what the repair did (after the first read; the lines repaired and
  // those left once a pass has read to the end, or at once with a listener).
  const MangleProbe::Verdict& Found() const { return m_found; }
  std::uint64_t LinesRepaired() const { return m_repaired; }
  const std::vector<MangleRepair::Unrepaired>& Left() const { return m_left; }

 private:
  enum class Way { Whole, Passed, Streamed };
  static constexpr std::uint32_t kPiece = 1 << 16;

  bool Load();
  bool LoadWhole();
  bool ReadPiece();
  void Restart();
  bool Account();

  std::unique_ptr<IEndpointFile> m_inner;
  MangleRepair::Listener m_listener;
  bool m_loaded = false;
  bool m_failed = false;
  Way m_way = Way::Whole;
  std::vector<std::uint8_t> m_text;  // Whole: the repaired text; Streamed: repaired lines to serve
  std::size_t m_served = 0;
  std::uint64_t m_made =
      0;  // Streamed: the repaired bytes of this pass so far          // Streamed: of m_text
  std::vector<std::uint8_t> m_piece;
  MangleRepair m_repair{0};
  bool m_ended = false;        // Streamed: the text inside has ended in this pass
  bool m_accounted = false;    // m_repaired and m_left are complete
  std::int64_t m_length = -1;  // Streamed: the repaired length, once a pass ended
  std::size_t m_position = 0;
  MangleProbe::Verdict m_found;
  std::uint64_t m_repaired = 0;
  std::vector<MangleRepair::Unrepaired> m_left;
};

}  // namespace zv
