// The encoding labels of the web's encoding standard, for --encoding.
// TODO(searcher-inputs): replace with TextEncoding::from_label and keep the TextEncoding
// in LowLevelArgs.
#pragma once

#include <string_view>

#include "base/error.h"

namespace vlk::flags {

// The canonical name of the encoding that `label` names (ASCII case ignored, surrounding
// ASCII white space ignored), e.g. "UTF-16LE" for "utf-16"; labels of the "replacement"
// encoding and unknown labels fail with "quenn config error: unknown encoding: {label}".
base::Result<std::string_view> encoding_for_label(std::string_view label);

}  // namespace vlk::flags
