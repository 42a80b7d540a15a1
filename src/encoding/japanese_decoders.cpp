// The EUC-JP, ISO-2022-JP and Shift_JIS decoders, step for step as the Encoding Standard
// writes them. Where the standard restores bytes to the input after an error, the current
// byte is simply not consumed; ISO-2022-JP's restored escape lead (0x24 or 0x28) is run
// through the state machine at once, which is what reading it again would do.
#include "encoding/japanese_decoders.h"

#include <algorithm>
#include <optional>

#include "encoding/encoding_tables.h"
#include "encoding/lead_trail_decoding.h"

namespace encoding::detail {

namespace tables = encoding_tables;

namespace {

char32_t jis0208_code_point(uint32_t pointer) {
  return tables::index_code_point(tables::kJis0208, tables::kJis0208First, pointer);
}

// Half-width katakana, from the byte that stands for U+FF61.
char32_t katakana(unsigned b, unsigned first) { return 0xFF61 + (b - first); }

}  // namespace

// ---- EUC-JP ----

DecodeResult EucJpDecoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  struct Rules {
    bool jis0212;  // the lead came after 0x8F
    static bool is_lead(unsigned b) { return b == 0x8E || b == 0x8F || in_range(b, 0xA1, 0xFE); }
    static void single(unsigned, char* o, std::size_t& w) { put_replacement(o, w); }
    Pair pair(unsigned lead, unsigned b, char* o, std::size_t& w) {
      if (lead == 0x8E && in_range(b, 0xA1, 0xDF)) return decoded(katakana(b, 0xA1), o, w);
      if (lead == 0x8F && in_range(b, 0xA1, 0xFE)) {
        jis0212 = true;
        return Pair::Longer;
      }
      char32_t cp = 0;
      if (in_range(lead, 0xA1, 0xFE) && in_range(b, 0xA1, 0xFE)) {
        uint32_t pointer = (lead - 0xA1) * 94 + (b - 0xA1);
        cp = jis0212 ? tables::index_code_point(tables::kJis0212, tables::kJis0212First, pointer)
                     : jis0208_code_point(pointer);
      }
      jis0212 = false;
      return decoded(cp, o, w);
    }
  } rules{jis0212_};
  DecodeResult r = decode_lead_trail(rules, lead_, in, out);
  jis0212_ = rules.jis0212;
  return r;
}

// ---- ISO-2022-JP ----

namespace {

// The bytes that decode to themselves in the ASCII state.
bool iso2022_ascii(unsigned char b) { return b < 0x80 && b != 0x0E && b != 0x0F && b != 0x1B; }

}  // namespace

DecodeResult Iso2022JpDecoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  std::size_t i = 0, w = 0;
  char* o = out.data();
  while (i < in.size() && out.size() - w >= kMaxStepOutput) {
    if (state_ == State::Ascii && iso2022_ascii(in[i])) {
      output_ = false;
      const std::size_t end = std::min(in.size(), i + (out.size() - w));
      while (i < end && iso2022_ascii(in[i])) o[w++] = static_cast<char>(in[i++]);
      continue;
    }
    if (state_ == State::LeadByte && in.size() - i >= 2 && in_range(in[i], 0x21, 0x7E) &&
        in_range(in[i + 1], 0x21, 0x7E)) {
      // A whole pair: the lead and the trail steps at once.
      output_ = false;
      char32_t cp = jis0208_code_point((in[i] - 0x21) * 94 + (in[i + 1] - 0x21));
      if (cp != 0)
        put_utf8(cp, o, w);
      else
        put_replacement(o, w);
      i += 2;
      continue;
    }
    if (in[i] == 0x1B && state_ <= State::LeadByte && in.size() - i >= 3) {
      // A whole escape sequence at once, as its three steps would take it.
      if (std::optional<State> next = escape_target(in[i + 1], in[i + 2])) {
        switch_to(*next, o, w);
        i += 3;
        continue;
      }
    }
    if (step(in[i], o, w)) i++;
  }
  return {i, w};
}

bool Iso2022JpDecoder::step(unsigned char b, char* o, std::size_t& w) {
  if (b == 0x1B && state_ <= State::TrailByte) {
    // Cutting a pair short is an error; the escape sequence is read either way.
    if (state_ == State::TrailByte) put_replacement(o, w);
    state_ = State::EscapeStart;
    return true;
  }
  switch (state_) {
    case State::Ascii:
    case State::Roman:
      output_ = false;
      if (b >= 0x80 || b == 0x0E || b == 0x0F)
        put_replacement(o, w);
      else if (state_ == State::Roman && b == 0x5C)
        put_utf8(0x00A5, o, w);
      else if (state_ == State::Roman && b == 0x7E)
        put_utf8(0x203E, o, w);
      else
        o[w++] = static_cast<char>(b);
      return true;
    case State::Katakana:
      output_ = false;
      if (in_range(b, 0x21, 0x5F))
        put_utf8(katakana(b, 0x21), o, w);
      else
        put_replacement(o, w);
      return true;
    case State::LeadByte:
      output_ = false;
      if (in_range(b, 0x21, 0x7E)) {
        lead_ = b;
        state_ = State::TrailByte;
      } else {
        put_replacement(o, w);
      }
      return true;
    case State::TrailByte: {
      state_ = State::LeadByte;
      char32_t cp = 0;
      if (in_range(b, 0x21, 0x7E)) cp = jis0208_code_point((lead_ - 0x21) * 94 + (b - 0x21));
      if (cp != 0)
        put_utf8(cp, o, w);
      else
        put_replacement(o, w);
      return true;
    }
    case State::EscapeStart:
      if (b == 0x24 || b == 0x28) {
        lead_ = b;
        state_ = State::Escape;
        return true;
      }
      output_ = false;
      state_ = output_state_;
      put_replacement(o, w);
      return false;
    case State::Escape: {
      std::optional<State> next = escape_target(lead_, b);
      if (!next) {
        escape_error(o, w);
        return false;
      }
      lead_ = 0;
      switch_to(*next, o, w);
      return true;
    }
  }
  return true;
}

std::optional<Iso2022JpDecoder::State> Iso2022JpDecoder::escape_target(unsigned char lead,
                                                                       unsigned char b) {
  if (lead == 0x28 && b == 0x42) return State::Ascii;
  if (lead == 0x28 && b == 0x4A) return State::Roman;
  if (lead == 0x28 && b == 0x49) return State::Katakana;
  if (lead == 0x24 && (b == 0x40 || b == 0x42)) return State::LeadByte;
  return std::nullopt;
}

void Iso2022JpDecoder::switch_to(State next, char* o, std::size_t& w) {
  state_ = output_state_ = next;
  // Two escape sequences with nothing between them are an error.
  if (output_) put_replacement(o, w);
  output_ = true;
}

void Iso2022JpDecoder::escape_error(char* o, std::size_t& w) {
  unsigned char lead = lead_;
  lead_ = 0;
  output_ = false;
  state_ = output_state_;
  put_replacement(o, w);
  // The lead is read again in the state before the escape, which never reads a byte twice.
  step(lead, o, w);
}

std::size_t Iso2022JpDecoder::finish(std::span<char> out) {
  std::size_t w = 0;
  char* o = out.data();
  for (;;) {
    switch (state_) {
      case State::TrailByte:
        state_ = State::LeadByte;
        put_replacement(o, w);
        return w;
      case State::EscapeStart:
        output_ = false;
        state_ = output_state_;
        put_replacement(o, w);
        return w;
      case State::Escape:
        // The end is seen again in the state the restored lead leaves.
        escape_error(o, w);
        continue;
      default:
        return w;
    }
  }
}

// ---- Shift_JIS ----

namespace {

// A lead's row, the byte less 0x81 below 0xA0, else less 0xC1; a trail's column, the byte
// less 0x40 below 0x7F, else less 0x41.
constexpr auto kShiftJisLead = places_in(0x81, 0x9F, 0xE0, 0xFC);
constexpr auto kShiftJisTrail = places_in(0x40, 0x7E, 0x80, 0xFC);

}  // namespace

DecodeResult ShiftJisDecoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  struct Rules {
    static bool is_lead(unsigned b) { return kShiftJisLead[b] != kNoPlace; }
    static void single(unsigned b, char* o, std::size_t& w) {
      if (b == 0x80)
        put_utf8(0x80, o, w);
      else if (in_range(b, 0xA1, 0xDF))
        put_utf8(katakana(b, 0xA1), o, w);
      else
        put_replacement(o, w);
    }
    static Pair pair(unsigned lead, unsigned b, char* o, std::size_t& w) {
      uint32_t column = kShiftJisTrail[b];
      if (column == kNoPlace) return Pair::None;
      uint32_t pointer = kShiftJisLead[lead] * 188 + column;
      // The end-user-defined area maps to the Private Use Area.
      char32_t cp = in_range(pointer, 8836, 10715) ? 0xE000 + (pointer - 8836)
                                                   : jis0208_code_point(pointer);
      return decoded(cp, o, w);
    }
  } rules;
  return decode_lead_trail(rules, lead_, in, out);
}

}  // namespace encoding::detail
