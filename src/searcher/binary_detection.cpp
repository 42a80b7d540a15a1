// The debug form of BinaryDetection.
#include "searcher/binary_detection.h"

#include "base/str_cat.h"

namespace quenn_searcher {

// Formats the mode and, for Quit and Convert, its byte; the cast to unsigned hands str_cat a
// number instead of a character type.
std::string BinaryDetection::debug() const {
  switch (mode_) {
    case Mode::None:
      break;
    case Mode::Quit:
      return base::str_cat("BinaryDetection(Quit(", static_cast<unsigned>(byte_), "))");
    case Mode::Convert:
      return base::str_cat("BinaryDetection(Convert(", static_cast<unsigned>(byte_), "))");
  }
  return "BinaryDetection(None)";
}

}  // namespace quenn_searcher
