#include "engine/MangleChains.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/Detection.h"
#include "engine/Utf8.h"

namespace zv {

namespace {

namespace T = TextTypes;
constexpr std::int32_t k850 = CodePageTable::kDos850;
constexpr std::int32_t k437 = CodePageTable::kDos437;

// The chains, most common first: where two explain a text equally well, the earlier wins.
// clang-format off
constexpr MangleChains::Chain kChains[] = {
    //  name                    written      dos    shown as     dos   times
    {"utf8>windows",            T::UTF8,     k850,  T::Windows,  k850, 1},
    {"utf8>dos",                T::UTF8,     k850,  T::DOS,      k850, 1},
    {"utf8>cp437",              T::UTF8,     k850,  T::DOS,      k437, 1},
    {"utf8>mac",                T::UTF8,     k850,  T::MacOS,    k850, 1},
    {"utf8>windows>windows",    T::UTF8,     k850,  T::Windows,  k850, 2},
    {"utf8>dos>dos",            T::UTF8,     k850,  T::DOS,      k850, 2},
    {"utf8>cp437>cp437",        T::UTF8,     k850,  T::DOS,      k437, 2},
    {"utf8>mac>mac",            T::UTF8,     k850,  T::MacOS,    k850, 2},
    {"dos>windows",             T::DOS,      k850,  T::Windows,  k850, 1},
    {"windows>dos",             T::Windows,  k850,  T::DOS,      k850, 1},
    {"mac>windows",             T::MacOS,    k850,  T::Windows,  k850, 1},
    {"windows>mac",             T::Windows,  k850,  T::MacOS,    k850, 1},
    {"dos>mac",                 T::DOS,      k850,  T::MacOS,    k850, 1},
    {"mac>dos",                 T::MacOS,    k850,  T::DOS,      k850, 1},
};
// clang-format on

// The bytes of cp in `encoding` (UTF-8 or a code page's table); false when it has none.
bool Write(char32_t cp, const CodePageTable* table, std::string* bytes) {
  if (!table) {
    std::uint8_t u[4];
    bytes->append(reinterpret_cast<const char*>(u), static_cast<std::size_t>(utf8::Encode(cp, u)));
    return true;
  }
  const std::int32_t b = table->FromUnicode(cp);
  if (b < 0) return false;
  bytes->push_back(static_cast<char>(b));
  return true;
}

std::string ToUtf8(std::u32string_view text) {
  std::string s;
  for (char32_t c : text) Write(c, nullptr, &s);
  return s;
}

}  // namespace

// clang-format off
const char32_t MangleChains::kOriginals[kCharacters] = {
    0x00E4, 0x00C4, 0x00F6, 0x00D6, 0x00FC, 0x00DC, 0x00DF,  // ä Ä ö Ö ü Ü ß
    0x20AC, 0x201E, 0x201C, 0x201D, 0x201A, 0x2018, 0x2019,  // € „ “ ” ‚ ‘ ’
    0x2013, 0x2014, 0x2026, 0x00AB, 0x00BB,                  // – — … « »
    0x00E9, 0x00E8, 0x00E0, 0x00E7,                          // é è à ç
    0x00B0,                                                  // °
};
// clang-format on

const MangleChains& MangleChains::Get() {
  static const MangleChains chains;
  return chains;
}

MangleChains::MangleChains() : m_count(std::size(kChains)), m_rows(kChains) {
  m_single.resize(m_count);
  m_letterForms.assign(m_count, 0);
  m_letterOrigins.assign(m_count * kLetters, 0);
  for (std::size_t k = 0; k < m_count; ++k) {
    m_single[k] = m_rows[k].written != TextTypes::UTF8;
    for (std::size_t o = 0; o < kCharacters; ++o) {
      std::u32string damaged;
      const char32_t original = kOriginals[o];
      if (!Damage(k, std::u32string_view(&original, 1), &damaged)) continue;
      // One of the seven letters as the damaged form is far likelier meant as itself: it is
      // no evidence, only noted.
      if (damaged.size() == 1 && IsLetter(damaged[0])) {
        m_letterForms[k] |= 1u << LetterIndex(damaged[0]);
        if (o < kLetters) m_letterOrigins[k * kLetters + LetterIndex(damaged[0])] = original;
        // Made of a small letter (ä ö ü ß, the even rows), it may tell damage inside a word.
        if (o < kLetters && o % 2 == 0)
          m_letterForms[k] |= 1u << (kLetters + LetterIndex(damaged[0]));
        continue;
      }
      m_sequences.push_back(
          {ToUtf8(damaged), static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(o)});
    }
  }
  auto first = [](const Sequence& s) {
    return utf8::Decode(reinterpret_cast<const std::uint8_t*>(s.bytes.data()), s.bytes.size()).cp;
  };
  // By first character, longest first, and then in the order they were made (chain, then
  // character): a total order, so no stable sort (and its temporary buffer) is needed.
  std::sort(m_sequences.begin(), m_sequences.end(), [&](const Sequence& a, const Sequence& b) {
    const char32_t fa = first(a);
    const char32_t fb = first(b);
    if (fa != fb) return fa < fb;
    if (a.bytes.size() != b.bytes.size()) return a.bytes.size() > b.bytes.size();
    return a.chain != b.chain ? a.chain < b.chain : a.original < b.original;
  });
  // Chains that damage the seven letters alike.
  std::vector<std::u32string> letters(m_count);
  for (std::size_t k = 0; k < m_count; ++k) {
    for (std::size_t o = 0; o < kLetters; ++o) {
      std::u32string damaged;
      if (!Damage(k, std::u32string_view(&kOriginals[o], 1), &damaged)) damaged.assign(1, U'?');
      letters[k].append(damaged);
      letters[k].push_back(U'|');
    }
  }
  m_agree.assign(m_count, 0);
  for (std::size_t a = 0; a < m_count; ++a)
    for (std::size_t b = 0; b < m_count; ++b)
      if (m_single[a] == m_single[b] && letters[a] == letters[b]) m_agree[a] |= 1u << b;
  for (Sequence& s : m_sequences) {
    m_longest = std::max(m_longest, s.bytes.size());
    for (std::size_t b = 0; b < std::min<std::size_t>(8, s.bytes.size()); ++b) {
      s.head |= std::uint64_t{static_cast<std::uint8_t>(s.bytes[b])} << (8 * b);
      s.headMask |= std::uint64_t{0xFF} << (8 * b);
    }
  }
  m_first.assign(kIndexedBelow, 0);
  m_end.assign(kIndexedBelow, 0);
  for (std::size_t i = 0; i < m_sequences.size(); ++i) {
    const char32_t f = first(m_sequences[i]);
    if (f >= kIndexedBelow) continue;
    if (m_first[f] == 0) m_first[f] = static_cast<std::uint32_t>(i + 1);
    m_end[f] = static_cast<std::uint32_t>(i + 1);
  }
  BuildTree();
  for (std::size_t k = 0; k < m_count; ++k) {
    const Chain& c = m_rows[k];
    const CodePageTable* shown = CodePageTable::For(c.shownAs, c.shownDos);
    m_written.push_back(c.written == TextTypes::UTF8 ? nullptr
                                                     : CodePageTable::For(c.written, c.writtenDos));
    const auto known = std::find(m_shownTables.begin(), m_shownTables.end(), shown);
    m_shownIndex.push_back(static_cast<std::size_t>(known - m_shownTables.begin()));
    if (known != m_shownTables.end()) continue;
    m_shownTables.push_back(shown);
    std::vector<std::int16_t>& byteOf = m_byteOf.emplace_back(kIndexedBelow, std::int16_t{-1});
    for (std::uint32_t b = 0x80; b < 0x100; ++b) {
      const char32_t cp = shown->ToUnicode(static_cast<std::uint8_t>(b));
      if (cp >= 0x80 && cp < kIndexedBelow)
        byteOf[cp] = static_cast<std::int16_t>(shown->FromUnicode(cp));
    }
  }
}

// The tree over the sequences StartingWith finds, in their order: where several are the same
// bytes, the node where they end has the chains of all and the character of the last.
void MangleChains::BuildTree() {
  // A node with more branches than this finds them in a table.
  constexpr std::size_t kListed = 4;
  std::vector<std::vector<std::pair<std::uint8_t, std::uint32_t>>> branches(1);
  m_nodes.assign(1, Node());
  for (const Sequence& s : m_sequences) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.bytes.data());
    if (utf8::Decode(bytes, s.bytes.size()).cp >= kIndexedBelow) continue;
    std::uint32_t node = 0;
    for (std::size_t i = 0; i < s.bytes.size(); ++i) {
      const auto& listed = branches[node];
      const auto known = std::find_if(listed.begin(), listed.end(),
                                      [&](const auto& b) { return b.first == bytes[i]; });
      if (known != listed.end()) {
        node = known->second;
        continue;
      }
      const auto added = static_cast<std::uint32_t>(m_nodes.size());
      m_nodes.emplace_back();
      branches.emplace_back();
      branches[node].emplace_back(bytes[i], added);
      node = added;
    }
    m_nodes[node].chains |= 1u << s.chain;
    m_nodes[node].original = s.original;
  }
  for (std::size_t k = 0; k < m_nodes.size(); ++k) {
    Node& node = m_nodes[k];
    if (branches[k].size() > kListed) {
      node.branches = kTable;
      node.next = static_cast<std::uint32_t>(m_tables.size());
      std::array<std::uint32_t, 256>& table = m_tables.emplace_back();
      table.fill(0);
      for (const auto& [byte, to] : branches[k]) table[byte] = to;
      continue;
    }
    node.branches = static_cast<std::uint8_t>(branches[k].size());
    node.next = static_cast<std::uint32_t>(m_branchByte.size());
    for (const auto& [byte, to] : branches[k]) {
      m_branchByte.push_back(byte);
      m_branchNode.push_back(to);
    }
  }
  IndexQuads();
}

// Every path of four bytes from the root, found by following each branch.
void MangleChains::IndexQuads() {
  struct Path {
    std::uint32_t node;
    std::size_t depth;
    std::uint8_t bytes[kQuadBytes];
    Match found;
  };
  std::vector<Quad> quads;
  std::vector<Path> open{{0, 0, {}, Match()}};
  while (!open.empty()) {
    const Path at = open.back();
    open.pop_back();
    if (at.depth == kQuadBytes) {
      Quad& q = quads.emplace_back();
      std::memcpy(&q.bytes, at.bytes, kQuadBytes);
      q.node = at.node;
      q.chains = at.found.chains;
      q.length = static_cast<std::uint8_t>(at.found.length);
      q.original = at.found.original;
      continue;
    }
    const Node& node = m_nodes[at.node];
    auto follow = [&](std::uint8_t byte, std::uint32_t to) {
      Path next = at;
      next.node = to;
      next.bytes[next.depth++] = byte;
      if (const Node& reached = m_nodes[to]; reached.chains != 0)
        next.found = {next.depth, reached.original, reached.chains};
      open.push_back(next);
    };
    if (node.branches == kTable) {
      for (std::size_t b = 0; b < 256; ++b)
        if (const std::uint32_t to = m_tables[node.next][b]; to != 0)
          follow(static_cast<std::uint8_t>(b), to);
    } else {
      for (std::size_t b = node.next; b < node.next + node.branches; ++b)
        follow(m_branchByte[b], m_branchNode[b]);
    }
  }
  // At most half full, so that a miss ends soon.
  std::size_t size = 16;
  m_quadShift = 28;
  while (size < 2 * quads.size()) {
    size *= 2;
    --m_quadShift;
  }
  m_quads.assign(size, Quad());
  for (const Quad& q : quads) {
    std::size_t at = QuadHash(q.bytes, m_quadShift);
    while (m_quads[at].node != 0) at = (at + 1) & (size - 1);
    m_quads[at] = q;
  }
}

MangleChains::Match MangleChains::LongestAt(const std::uint8_t* p, std::size_t n) const {
  Match m;
  std::uint32_t node = 0;
  std::size_t i = 0;
  if (n >= kQuadBytes) {
    std::uint32_t bytes;
    std::memcpy(&bytes, p, kQuadBytes);
    const std::size_t mask = m_quads.size() - 1;
    for (std::size_t at = QuadHash(bytes, m_quadShift); m_quads[at].node != 0;
         at = (at + 1) & mask) {
      if (const Quad& q = m_quads[at]; q.bytes == bytes) {
        m = {q.length, q.original, q.chains};
        node = q.node;
        i = kQuadBytes;
        break;
      }
    }
  }
  for (; i < n; ++i) {
    const Node& at = m_nodes[node];
    if (at.branches == kTable) {
      node = m_tables[at.next][p[i]];
      if (node == 0) break;
    } else {
      const std::uint8_t* bytes = m_branchByte.data() + at.next;
      std::size_t b = 0;
      while (b < at.branches && bytes[b] != p[i]) ++b;
      if (b == at.branches) break;
      node = m_branchNode[at.next + b];
    }
    if (const Node& to = m_nodes[node]; to.chains != 0) m = {i + 1, to.original, to.chains};
  }
  return m;
}

bool MangleChains::IsLetter(char32_t cp) { return LetterIndex(cp) < kLetters; }

bool MangleChains::Damage(std::size_t k, std::u32string_view text, std::u32string* out) const {
  const Chain& c = m_rows[k];
  const CodePageTable* written =
      c.written == TextTypes::UTF8 ? nullptr : CodePageTable::For(c.written, c.writtenDos);
  const CodePageTable* shown = CodePageTable::For(c.shownAs, c.shownDos);
  std::u32string now(text);
  for (std::int32_t round = 0; round < c.times; ++round) {
    std::string bytes;
    for (char32_t cp : now)
      if (!Write(cp, round == 0 ? written : nullptr, &bytes)) return false;
    now.clear();
    for (char b : bytes) now.push_back(shown->ToUnicode(static_cast<std::uint8_t>(b)));
  }
  *out = std::move(now);
  return true;
}

bool MangleChains::Reverse(std::size_t k, std::u32string_view run, std::u32string* out) const {
  const Chain& c = m_rows[k];
  const CodePageTable* shown = CodePageTable::For(c.shownAs, c.shownDos);
  const CodePageTable* written =
      c.written == TextTypes::UTF8 ? nullptr : CodePageTable::For(c.written, c.writtenDos);
  // Called for every run of a damaged text: the buffers stay from call to call.
  thread_local std::string bytes;
  out->assign(run);
  for (std::int32_t round = 0; round < c.times; ++round) {
    bytes.clear();
    for (char32_t cp : *out)
      if (cp < 0x80 || !Write(cp, shown, &bytes)) return false;
    out->clear();
    if (written) {
      for (char b : bytes) out->push_back(written->ToUnicode(static_cast<std::uint8_t>(b)));
      continue;
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
      const utf8::Decoded d = utf8::Decode(p + i, bytes.size() - i);
      if (!d.valid) return false;
      out->push_back(d.cp);
      i += static_cast<std::size_t>(d.length);
    }
  }
  return true;
}

bool MangleChains::ReverseBytes(std::size_t k, const std::uint8_t* p, std::size_t n,
                                std::vector<std::uint8_t>& out) const {
  const std::int16_t* byteOf = m_byteOf[m_shownIndex[k]].data();
  const CodePageTable* written = m_written[k];
  if (!written) {
    // UTF-8 read wrongly: the reversal is shorter than the run, and made in `out` itself.
    const std::size_t start = out.size();
    out.resize(start + n);
    const std::ptrdiff_t length = ReverseInto(k, p, n, out.data() + start);
    out.resize(start + (length < 0 ? 0 : static_cast<std::size_t>(length)));
    return length >= 0;
  }
  thread_local std::vector<std::uint8_t> bytes;
  thread_local std::vector<std::uint8_t> next;
  const std::uint8_t* in = p;
  std::size_t length = n;
  for (std::int32_t round = 0; round < m_rows[k].times; ++round) {
    // The bytes the characters were shown for.
    bytes.clear();
    for (std::size_t i = 0; i < length;) {
      const utf8::Decoded d = utf8::Decode(in + i, length - i);
      if (!d.valid || d.cp < 0x80 || d.cp >= kIndexedBelow || byteOf[d.cp] < 0) return false;
      bytes.push_back(static_cast<std::uint8_t>(byteOf[d.cp]));
      i += static_cast<std::size_t>(d.length);
    }
    // Read as the first encoding, a code page's characters.
    // (`in` may point into `next`: it is read no more.)
    next.clear();
    for (std::uint8_t b : bytes) {
      std::uint8_t u[4];
      const int w = utf8::Encode(written->ToUnicode(b), u);
      next.insert(next.end(), u, u + w);
    }
    in = next.data();
    length = next.size();
  }
  out.insert(out.end(), in, in + length);
  return true;
}

std::ptrdiff_t MangleChains::ReverseInto(std::size_t k, const std::uint8_t* p, std::size_t n,
                                         std::uint8_t* to) const {
  const std::int16_t* byteOf = m_byteOf[m_shownIndex[k]].data();
  const std::uint8_t* in = p;
  std::size_t length = n;
  for (std::int32_t round = 0; round < m_rows[k].times; ++round) {
    // The byte each character was shown for: one for two bytes or more, so that the second
    // round writes only over what it has read.
    std::uint8_t* w = to;
    for (std::size_t i = 0; i < length;) {
      const utf8::Decoded d = utf8::Decode(in + i, length - i);
      if (!d.valid || d.cp < 0x80 || d.cp >= kIndexedBelow || byteOf[d.cp] < 0) return -1;
      *w++ = static_cast<std::uint8_t>(byteOf[d.cp]);
      i += static_cast<std::size_t>(d.length);
    }
    length = static_cast<std::size_t>(w - to);
    // They must be UTF-8.
    for (std::size_t i = 0; i < length;) {
      const utf8::Decoded d = utf8::Decode(to + i, length - i);
      if (!d.valid) return -1;
      i += static_cast<std::size_t>(d.length);
    }
    in = to;
  }
  return static_cast<std::ptrdiff_t>(length);
}

const char* MangleChainLiteral(std::int32_t chain) {
  const MangleChains& chains = MangleChains::Get();
  if (chain < 0 || static_cast<std::size_t>(chain) >= chains.Count()) return "";
  // The names are literals of the chain table: they end with a NUL.
  return chains.At(static_cast<std::size_t>(chain)).name.data();
}

std::string MangleChainName(std::int32_t chain) { return MangleChainLiteral(chain); }

}  // namespace zv
