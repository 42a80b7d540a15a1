// IgnoreError construction, classification and display.
#include "ignore/error.h"

#include "base/bytes.h"
#include "base/str_cat.h"

namespace ignore {

// Keeps the list as it is, even when it is empty or has one element. Collapsing those cases is
// left to PartialErrors::into_error.
IgnoreError IgnoreError::partial(std::vector<IgnoreError> errors) {
  IgnoreError e(Kind::Partial);
  e.list_ = std::move(errors);
  return e;
}

IgnoreError IgnoreError::io(int errnum, std::string text) {
  IgnoreError e(Kind::Io);
  e.errnum_ = errnum;
  e.b_ = std::move(text);
  return e;
}

IgnoreError IgnoreError::loop(std::string ancestor, std::string child) {
  IgnoreError e(Kind::Loop);
  e.a_ = std::move(ancestor);
  e.b_ = std::move(child);
  return e;
}

// Without a glob, `err` is taken to be the whole message and display() prints it alone.
IgnoreError IgnoreError::glob(std::optional<std::string> glob, std::string err) {
  IgnoreError e(Kind::Glob);
  e.glob_ = std::move(glob);
  e.b_ = std::move(err);
  return e;
}

IgnoreError IgnoreError::unrecognized_file_type(std::string name) {
  IgnoreError e(Kind::UnrecognizedFileType);
  e.b_ = std::move(name);
  return e;
}

IgnoreError IgnoreError::invalid_definition() { return IgnoreError(Kind::InvalidDefinition); }

// The current error is copied into a shared constant, so the original stays as it was and copies
// of the wrapper share one inner error. Wrappers can be stacked, and the last one applied is the
// outermost.
IgnoreError IgnoreError::with_path(std::string path) const {
  IgnoreError e(Kind::WithPath);
  e.a_ = std::move(path);
  e.inner_ = std::make_shared<const IgnoreError>(*this);
  return e;
}

IgnoreError IgnoreError::with_depth(std::size_t depth) const {
  IgnoreError e(Kind::WithDepth);
  e.num_ = depth;
  e.inner_ = std::make_shared<const IgnoreError>(*this);
  return e;
}

IgnoreError IgnoreError::with_path_and_line(const std::string& path, uint64_t line) const {
  IgnoreError e(Kind::WithLineNumber);
  e.num_ = line;
  e.inner_ = std::make_shared<const IgnoreError>(*this);
  if (path.empty()) return e;
  return e.with_path(path);
}

// Looks through the wrappers to the error at the core. Their inner_ is never null, because the
// with_ methods are the only code that creates these kinds and they set it. A Partial counts only
// when it holds exactly one error and that one is I/O; two I/O errors give false, so
// push_unless_io keeps such a list.
bool IgnoreError::is_io() const {
  switch (kind_) {
    case Kind::Io: return true;
    case Kind::WithLineNumber:
    case Kind::WithPath:
    case Kind::WithDepth: return inner_->is_io();
    case Kind::Partial: return list_.size() == 1 && list_[0].is_io();
    default: return false;
  }
}

// Builds the text from the outside in, each wrapper putting its prefix before the inner text. The
// members of a Partial go on separate lines, with no newline after the last.
std::string IgnoreError::display() const {
  switch (kind_) {
    case Kind::Partial: {
      std::string out;
      for (std::size_t i = 0; i < list_.size(); ++i) {
        if (i) out += '\n';
        out += list_[i].display();
      }
      return out;
    }
    case Kind::WithLineNumber: return base::str_cat("line ", num_, ": ", inner_->display());
    case Kind::WithPath: return base::str_cat(a_, ": ", inner_->display());
    // The depth is left out of the user's message; debug() does show it.
    case Kind::WithDepth: return inner_->display();
    case Kind::Loop:
      return base::str_cat("File system loop found: ", b_, " points to an ancestor ", a_);
    case Kind::Io: return b_;
    case Kind::Glob:
      if (glob_) return base::str_cat("error parsing glob '", *glob_, "': ", b_);
      return b_;
    case Kind::UnrecognizedFileType: return base::str_cat("unrecognized file type: ", b_);
    case Kind::InvalidDefinition:
      return "invalid definition (format is type:glob, e.g., html:*.html)";
  }
  // Every kind returns inside the switch, so this only gives the function a value on the path
  // after it.
  return {};
}

// Unlike display(), this shows every layer with its kind. Strings pass through debug_bytes, which
// quotes them.
std::string IgnoreError::debug() const {
  switch (kind_) {
    case Kind::Partial: {
      std::string out = "Partial([";
      for (std::size_t i = 0; i < list_.size(); ++i) {
        if (i) out += ", ";
        out += list_[i].debug();
      }
      return out + "])";
    }
    case Kind::WithLineNumber:
      return base::str_cat("WithLineNumber { line: ", num_, ", err: ", inner_->debug(), " }");
    case Kind::WithPath:
      return base::str_cat("WithPath { path: ", base::debug_bytes(a_), ", err: ", inner_->debug(),
                           " }");
    case Kind::WithDepth:
      return base::str_cat("WithDepth { depth: ", num_, ", err: ", inner_->debug(), " }");
    case Kind::Loop:
      return base::str_cat("Loop { ancestor: ", base::debug_bytes(a_),
                           ", child: ", base::debug_bytes(b_), " }");
    // The errno is not part of the output, so two I/O errors with equal text look the same here.
    case Kind::Io: return base::str_cat("Io(", base::debug_bytes(b_), ")");
    case Kind::Glob:
      return base::str_cat(
          "Glob { glob: ", glob_ ? base::str_cat("Some(", base::debug_bytes(*glob_), ")") : "None",
          ", err: ", base::debug_bytes(b_), " }");
    case Kind::UnrecognizedFileType:
      return base::str_cat("UnrecognizedFileType(", base::debug_bytes(b_), ")");
    case Kind::InvalidDefinition: return "InvalidDefinition";
  }
  return {};
}

// The shortest form: a Partial does not list its members, and the wrappers add neither path, line
// nor depth.
std::string IgnoreError::description() const {
  switch (kind_) {
    case Kind::Partial: return "partial error";
    case Kind::Loop: return "file system loop found";
    case Kind::Glob: return b_;
    case Kind::UnrecognizedFileType: return "unrecognized file type";
    case Kind::InvalidDefinition: return "invalid definition";
    case Kind::WithLineNumber:
    case Kind::WithPath:
    case Kind::WithDepth: return inner_->description();
    case Kind::Io: return b_;
  }
  return {};
}

// Callable only on an rvalue, because it moves the errors out of the collector. None gives
// nullopt, and several give a Partial in the order they were pushed.
std::optional<IgnoreError> PartialErrors::into_error() && {
  if (errors_.empty()) return std::nullopt;
  // A single error is handed back without a Partial around it, so the caller sees its own kind.
  if (errors_.size() == 1) return std::move(errors_[0]);
  return IgnoreError::partial(std::move(errors_));
}

}  // namespace ignore
