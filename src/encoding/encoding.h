// Text encodings of the web platform: the label lookup that turns a user's name for an
// encoding into one of them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace encoding {

// A label that names no encoding, kept exactly as given.
class UnknownEncodingLabel {
 public:
  explicit UnknownEncodingLabel(std::string_view label) : label_(label) {}
  const std::string& label() const { return label_; }

 private:
  std::string label_;
};

// The encodings a label can name (the web's "replacement" encoding is left out: no label
// may select it).
enum class EncodingId : uint8_t {
  Utf8,
  Ibm866,
  Iso8859_2,
  Iso8859_3,
  Iso8859_4,
  Iso8859_5,
  Iso8859_6,
  Iso8859_7,
  Iso8859_8,
  Iso8859_8I,
  Iso8859_10,
  Iso8859_13,
  Iso8859_14,
  Iso8859_15,
  Iso8859_16,
  Koi8R,
  Koi8U,
  Macintosh,
  Windows874,
  Windows1250,
  Windows1251,
  Windows1252,
  Windows1253,
  Windows1254,
  Windows1255,
  Windows1256,
  Windows1257,
  Windows1258,
  XMacCyrillic,
  Gbk,
  Gb18030,
  Big5,
  EucJp,
  Iso2022Jp,
  ShiftJis,
  EucKr,
  Utf16Be,
  Utf16Le,
  XUserDefined,
};

inline constexpr std::size_t kEncodingCount = static_cast<std::size_t>(EncodingId::XUserDefined) + 1;

class TextEncoding {
 public:
  // The encoding a label names, after trimming ASCII white space and folding ASCII case;
  // none for an unknown label or one of the "replacement" encoding.
  static std::optional<TextEncoding> lookup(std::string_view label);
  // The same, refusing with the label as given.
  static std::expected<TextEncoding, UnknownEncodingLabel> from_label(std::string_view label);

  static constexpr TextEncoding utf8() { return TextEncoding(EncodingId::Utf8); }
  static constexpr TextEncoding utf16le() { return TextEncoding(EncodingId::Utf16Le); }
  static constexpr TextEncoding utf16be() { return TextEncoding(EncodingId::Utf16Be); }

  EncodingId id() const { return id_; }
  // The encoding's canonical name, e.g. "UTF-8", "windows-1252", "Shift_JIS".
  std::string_view name() const;
  // The single-byte encodings decode each byte to at most one code point on its own.
  bool is_single_byte() const;

  friend bool operator==(TextEncoding, TextEncoding) = default;

 private:
  constexpr explicit TextEncoding(EncodingId id) : id_(id) {}
  EncodingId id_;
};

}  // namespace encoding
