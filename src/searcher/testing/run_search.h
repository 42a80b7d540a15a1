// Helpers for tests of the searcher's entry points: search one input in a chosen form
// and collect the recording sink's events.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "searcher/searcher.h"
#include "searcher/testing/recording_sink.h"
#include "searcher/testing/temp_dir.h"

namespace quenn_searcher::testing {

enum class Form {
  Slice,   // search_slice over the bytes
  Reader,  // search_reader over the bytes
  Mapped,  // search_path over a file, memory maps allowed
  Read,    // search_path over a file, memory maps off
};

inline const char* form_name(Form f) {
  switch (f) {
    case Form::Slice: return "slice";
    case Form::Reader: return "reader";
    case Form::Mapped: return "mapped";
    case Form::Read: return "read";
  }
  return "?";
}

struct SearchRun {
  std::vector<std::string> events;
  std::string error;  // display text of the search's error, empty on success
};

// Searches `input` with a searcher built from `builder` (its mmap policy is replaced for
// the file forms) and `detection`.
template <class M>
SearchRun run_search(SearcherBuilder builder, const M& matcher, std::string_view input, Form form,
                     BinaryDetection detection = BinaryDetection::none(),
                     RecordingSink sink = RecordingSink()) {
  if (form == Form::Mapped) builder.mmap(MmapPolicy::Try);
  if (form == Form::Read) builder.mmap(MmapPolicy::Never);
  Searcher searcher = builder.build();
  searcher.set_binary_detection(detection);
  base::Result<void> r;
  switch (form) {
    case Form::Slice:
      r = searcher.search_slice(matcher, input, sink);
      break;
    case Form::Reader:
      r = searcher.search_reader(matcher, SliceReader(input), sink);
      break;
    case Form::Mapped:
    case Form::Read: {
      TempDir dir;
      std::string path = dir.write("input", input);
      r = searcher.search_path(matcher, path, sink);
      break;
    }
  }
  SearchRun run;
  run.events = std::move(sink.events);
  if (!r) run.error = r.error().display();
  return run;
}

}  // namespace quenn_searcher::testing
