// The reader the searcher puts in front of every stream it searches: byte-order-mark
// sniffing and removal, pass-through, or transcoding to UTF-8 with replacement.
#pragma once

#include <cerrno>
#include <concepts>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "platform/file.h"
#include "searcher/decoder.h"
#include "searcher/encoding.h"
#include "searcher/line_buffer.h"

namespace quenn_searcher {

// Bytes already in memory, read as a stream.
class SliceReader {
 public:
  explicit SliceReader(std::string_view bytes) : rest_(bytes) {}
  base::Result<std::size_t> read(std::span<char> buf) {
    std::size_t n = std::min(buf.size(), rest_.size());
    std::memcpy(buf.data(), rest_.data(), n);
    rest_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view rest_;
};

// An open file, read from its current position; the file stays the caller's.
class FdReader {
 public:
  explicit FdReader(int fd) : fd_(fd) {}
  base::Result<std::size_t> read(std::span<char> buf) { return platform::read_some(fd_, buf); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct DecoderSettings {
  std::optional<TextEncoding> encoding;  // the decoder to start with; none passes bytes through
  bool pass_utf8_unchanged = true;       // a UTF-8 mark installs no decoder
  bool bom_replaces_encoding = true;     // a UTF-16 mark wins over a set encoding
  bool remove_bom = true;                // the mark's bytes are not passed on
  bool sniff_bom = true;                 // the first bytes are examined for a mark
  friend bool operator==(const DecoderSettings&, const DecoderSettings&) = default;
};

// Repeats a read that was interrupted; every other error is returned as it came.
template <class R>
base::Result<std::size_t> read_retrying(R& r, std::span<char> buf) {
  for (;;) {
    auto n = r.read(buf);
    if (n || n.error().io_errno() != EINTR) return n;
  }
}

template <class R>
  requires ByteReader<std::remove_reference_t<R>>
class TranscodingReader {
 public:
  // `work` is the decode buffer lent for the reader's life; it must hold 4 bytes at least.
  static base::Result<TranscodingReader> make(const DecoderSettings& settings, std::span<char> work,
                                              R source) {
    if (work.size() < 4)
      return std::unexpected(
          base::Error::msg("transcoding reader: the decode buffer must hold at least 4 bytes"));
    std::optional<Decoder> dec;
    if (settings.encoding) dec.emplace(Decoder::make(*settings.encoding));
    return TranscodingReader(settings, work, std::forward<R>(source), std::move(dec));
  }

  TranscodingReader(TranscodingReader&&) = default;

  base::Result<std::size_t> read(std::span<char> out) {
    if (out.empty()) return 0;
    if (!sniffed_) {
      sniffed_ = true;
      if (auto r = sniff(); !r) return std::unexpected(r.error());
    }
    if (!decoder_) {
      if (peek_pos_ < peek_len_) {
        std::size_t n = std::min(out.size(), peek_len_ - peek_pos_);
        std::memcpy(out.data(), peek_ + peek_pos_, n);
        peek_pos_ += n;
        return n;
      }
      if (eof_) return 0;
      return read_retrying(src_, out);
    }
    if (held_pos_ < held_len_) return serve_held(out);
    if (out.size() >= kMinDecodeOutput) return decode_into(out);
    // A room too small for a whole character: decode aside and hand it over in pieces.
    auto n = decode_into(std::span<char>(held_, sizeof held_));
    if (!n || *n == 0) return n;
    held_pos_ = 0;
    held_len_ = *n;
    return serve_held(out);
  }

 private:
  TranscodingReader(const DecoderSettings& settings, std::span<char> work, R source,
                    std::optional<Decoder> dec)
      : settings_(settings), work_(work), src_(std::forward<R>(source)), decoder_(std::move(dec)) {}

  base::Result<void> sniff() {
    const bool run_sniff =
        settings_.sniff_bom && (!settings_.encoding || settings_.bom_replaces_encoding);
    if (!run_sniff && !settings_.remove_bom) return {};
    while (peek_len_ < 3) {
      auto n = read_retrying(src_, std::span<char>(peek_ + peek_len_, 3 - peek_len_));
      if (!n) return std::unexpected(n.error());
      if (*n == 0) {
        eof_ = true;
        break;
      }
      peek_len_ += *n;
    }
    auto p = [&](std::size_t i) { return static_cast<unsigned char>(peek_[i]); };
    if (run_sniff && peek_len_ == 3) {
      if (p(0) == 0xEF && p(1) == 0xBB && p(2) == 0xBF) {
        if (!settings_.pass_utf8_unchanged) set_decoder(TextEncoding::utf8());
      } else if (p(0) == 0xFF && p(1) == 0xFE) {
        set_decoder(TextEncoding::utf16le());
      } else if (p(0) == 0xFE && p(1) == 0xFF) {
        set_decoder(TextEncoding::utf16be());
      }
    }
    if (settings_.remove_bom) {
      if (peek_len_ >= 2 && ((p(0) == 0xFF && p(1) == 0xFE) || (p(0) == 0xFE && p(1) == 0xFF)))
        peek_pos_ = 2;
      else if (peek_len_ == 3 && p(0) == 0xEF && p(1) == 0xBB && p(2) == 0xBF)
        peek_pos_ = 3;
    }
    if (decoder_) {
      // What is left of the peeked bytes is the first raw input of the decoder.
      raw_len_ = peek_len_ - peek_pos_;
      std::memcpy(work_.data(), peek_ + peek_pos_, raw_len_);
      raw_pos_ = 0;
      peek_pos_ = peek_len_;
    }
    return {};
  }

  void set_decoder(TextEncoding enc) { decoder_.emplace(Decoder::make(enc)); }

  base::Result<std::size_t> decode_into(std::span<char> dst) {
    for (;;) {
      if (raw_pos_ == raw_len_ && !eof_) {
        auto n = read_retrying(src_, work_);
        if (!n) return std::unexpected(n.error());
        raw_pos_ = 0;
        raw_len_ = *n;
        if (*n == 0) eof_ = true;
      }
      if (raw_pos_ < raw_len_) {
        auto in = std::span<const unsigned char>(
            reinterpret_cast<const unsigned char*>(work_.data()) + raw_pos_, raw_len_ - raw_pos_);
        DecodeResult r = decoder_->decode(in, dst);
        raw_pos_ += r.read;
        if (r.written > 0) return r.written;
        continue;
      }
      if (finished_) return 0;
      finished_ = true;
      return decoder_->finish(dst);
    }
  }

  std::size_t serve_held(std::span<char> out) {
    std::size_t n = std::min(out.size(), held_len_ - held_pos_);
    std::memcpy(out.data(), held_ + held_pos_, n);
    held_pos_ += n;
    return n;
  }

  DecoderSettings settings_;
  std::span<char> work_;
  R src_;
  std::optional<Decoder> decoder_;
  bool sniffed_ = false;
  bool eof_ = false;       // the source said it has nothing more
  bool finished_ = false;  // the decoder was told the input ended
  char peek_[3] = {};
  std::size_t peek_len_ = 0;
  std::size_t peek_pos_ = 0;
  std::size_t raw_pos_ = 0;
  std::size_t raw_len_ = 0;
  char held_[2 * kMinDecodeOutput] = {};
  std::size_t held_pos_ = 0;
  std::size_t held_len_ = 0;
};

template <class R>
TranscodingReader(const DecoderSettings&, std::span<char>, R&&) -> TranscodingReader<R>;

}  // namespace quenn_searcher
