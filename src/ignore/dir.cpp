// The directory ignore matcher: reading each directory's ignore files, repository
// detection, parent directories, and the precedence of every rule source.
#include "ignore/dir.h"

#include <stdlib.h>

#include <cerrno>
#include <mutex>

#include "base/fatal.h"
#include "base/log.h"
#include "base/utf8.h"
#include "ignore/global_excludes.h"
#include "ignore/path_util.h"
#include "platform/file.h"

namespace ignore {

namespace {

constexpr std::string_view kWalkLog = "ignore::walk";

// Uses lstat, so a symbolic link counts as present even when its target is gone. A failed lookup
// of whatever cause counts as absent.
bool exists_no_follow(const std::string& path) { return platform::lstat_path(path).has_value(); }

// The first line of a file without its line ending. Nothing for a file that cannot be
// opened or is empty; an error for a failed read or a line that is not UTF-8.
std::expected<std::optional<std::string>, IgnoreError> first_line(const std::string& path,
                                                                  bool open_error_is_error) {
  auto fd = platform::open_read(path);
  if (!fd) {
    // The caller chooses: a ".git" already seen as a regular file should open, while a "commondir"
    // file may well be missing.
    if (open_error_is_error)
      return std::unexpected(IgnoreError::from_base(fd.error()).with_path(path));
    return std::optional<std::string>();
  }
  std::string data;
  char buf[4096];
  for (;;) {
    auto n = platform::read_some(fd->get(), std::span<char>(buf, sizeof buf));
    if (!n) return std::unexpected(IgnoreError::from_base(n.error()).with_path(path));
    if (*n == 0) break;
    data.append(buf, *n);
    // Stops once a newline has arrived, so a long file is not read whole; `data` may still hold
    // bytes beyond the first line.
    if (data.find('\n') != std::string::npos) break;
  }
  // An empty file gives nothing, but one that starts with a newline gives an empty string.
  // resolve_git_dir tests for both.
  if (data.empty()) return std::optional<std::string>();
  // Without a newline find returns npos, and substr then takes all the data.
  std::string line = data.substr(0, data.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!base::is_valid_utf8(line))
    return std::unexpected(
        IgnoreError::io(EILSEQ, "stream did not contain valid UTF-8").with_path(path));
  return std::optional<std::string>(std::move(line));
}

// The git directory of `dir` for "info/exclude", or nothing.
std::optional<std::string> resolve_git_dir(const std::string& dir,
                                           std::optional<platform::FileType> git_type,
                                           PartialErrors& errs) {
  std::string dot_git = join_path(dir, ".git");
  // Only a regular ".git" file is read for a pointer. A directory, a link or an unknown type
  // (make_child does not look it up when require_git is off) yields the plain ".git" path.
  if (!git_type || *git_type != platform::FileType::Regular) return dot_git;
  auto line = first_line(dot_git, true);
  if (!line) {
    errs.push(std::move(line.error()));
    return std::nullopt;
  }
  // The prefix is 8 bytes long, and the rest of the line is the path: "gitdir:
  // /r/.git/worktrees/w" gives "/r/.git/worktrees/w".
  if (!*line || (*line)->substr(0, 8) != "gitdir: ") return std::nullopt;
  std::string real = (*line)->substr(8);
  std::string commondir_path = join_path(real, "commondir");
  auto common = first_line(commondir_path, false);
  if (!common) {
    errs.push(std::move(common.error()));
    return std::nullopt;
  }
  if (!*common || (*common)->empty()) return std::nullopt;
  // A value starting with "." is relative to the git directory just found: "../.." from
  // "/r/.git/worktrees/w" leads back to "/r/.git", whose "info/exclude" is then used.
  if ((**common)[0] == '.') return join_path(real, **common);
  return **common;
}

// The matcher of rule files `files`; with `in`, the directory that holds them all, each is
// opened by its name through it.
GitignoreMatcher build_matcher(const std::string& dir, const std::vector<std::string>& files,
                               bool case_insensitive, PartialErrors& errs,
                               const DirHandle* in = nullptr) {
  GitignoreMatcherBuilder b(dir);
  b.case_insensitive(case_insensitive);
  // Files are added in the order given, into one matcher. Exclude files are built without `in`,
  // because the git directory may lie elsewhere.
  for (const std::string& f : files)
    errs.push_unless_io(in ? b.add_file(f, in->open_file(file_name(f))) : b.add_file(f));
  if (b.is_empty()) return GitignoreMatcher();  // the shared empty matcher: no allocation
  auto m = b.build();
  if (!m) {
    errs.push(std::move(m.error()));
    // A failed build costs only this matcher: the error is kept in `errs`, and the node goes on
    // with an empty one.
    return GitignoreMatcher::empty(dir);
  }
  return std::move(*m);
}

}  // namespace

// Reads only the member that belongs to `source`. `rule` is a pointer that match_ignore_files
// fills in, so it is followed for Gitignore alone.
std::string IgnoreMatch::debug() const {
  switch (source) {
    case Source::Override: return "IgnoreMatch(Override(" + override_glob.debug() + "))";
    case Source::Gitignore: return "IgnoreMatch(Gitignore(" + rule->debug() + "))";
    case Source::Types: return "IgnoreMatch(Types(" + type_glob.debug() + "))";
    case Source::Hidden: return "IgnoreMatch(Hidden)";
  }
  return {};
}

// Builds the node of one directory: links it to this node as parent, finds out whether a
// repository starts here, then compiles the rule files that may exist. `names`, when given, is the
// directory's listing and replaces file system lookups; `handle` lets the files be opened through
// the directory.
std::shared_ptr<Ignore::Node> Ignore::make_child(std::string_view dir_view, PartialErrors& errs,
                                                 const DirNames* names,
                                                 const DirHandle* handle) const {
  const Node& p = *n_;
  const IgnoreSettings& s = p.common->settings;
  std::string dir(dir_view);
  auto n = std::make_shared<Node>();
  n->compiled_cache = p.compiled_cache;
  // Only the topmost node of a walk needs its path, since match_ignore_files reads `dir` from that
  // node alone when it re-bases. Deeper nodes leave it unset.
  if (p.above_root) n->dir = dir;
  n->common = p.common;
  n->parent = n_;
  n->root_absolute_path = p.root_absolute_path;
  n->global_gitignore_base = p.global_gitignore_base;

  std::optional<platform::FileType> git_type;
  bool repo = false;
  bool no_dot_git = false;  // known absent, so there is no exclude file to look for
  if (s.require_git && (s.vcs_ignore || s.info_exclude)) {
    if (names) {
      git_type = names->find(".git");
      repo = git_type.has_value();
      no_dot_git = !repo;
    } else if (auto info = platform::lstat_path(join_path(dir, ".git"))) {
      repo = true;
      git_type = info->type;
    } else {
      // Only ENOENT proves that ".git" is absent. After another error, such as a denied lookup,
      // the exclude file is still tried.
      no_dot_git = info.error().io_errno() == ENOENT;
    }
  }
  if (!repo)
    repo = names ? names->find(".jj").has_value() : exists_no_follow(join_path(dir, ".jj"));
  auto may_exist = [&](std::string_view name) { return !names || names->find(name).has_value(); };
  // Also covers the case where the block above was skipped: a listing without ".git" rules the
  // exclude file out.
  if (!may_exist(".git")) no_dot_git = true;
  n->in_repository = repo;
  n->any_repository_in_chain = repo || p.any_repository_in_chain;

  bool ci = s.ignore_file_case_insensitive;
  // Ignore::matched strips the same prefix from paths, so rules and paths are compared in one
  // form.
  std::string root = std::string(strip_dot_prefix(dir));
  if (!p.common->custom_ignore_filenames.empty()) {
    std::vector<std::string> files;
    for (const auto& name : p.common->custom_ignore_filenames)
      if (may_exist(name)) files.push_back(join_path(dir, name));
    n->custom_ignore_matcher = build_matcher(root, files, ci, errs, handle);
  }
  if (s.dot_ignore && may_exist(".ignore"))
    n->dot_ignore_matcher = build_matcher(root, {join_path(dir, ".ignore")}, ci, errs, handle);
  if (s.vcs_ignore && may_exist(".gitignore"))
    n->vcs_ignore_matcher = build_matcher(root, {join_path(dir, ".gitignore")}, ci, errs, handle);
  if (s.info_exclude && !no_dot_git) {
    if (auto git_dir = resolve_git_dir(dir, git_type, errs))
      n->info_exclude_matcher =
          build_matcher(root, {join_path(*git_dir, "info/exclude")}, ci, errs);
  }
  // Comes after the last matcher is set. match_ignore_files passes over a node whose has_rules is
  // false without asking its matchers.
  n->note_rules();
  return n;
}

// Leaves this matcher unchanged and returns a usable child even when some rule files had errors;
// those come back beside it.
std::pair<Ignore, std::optional<IgnoreError>> Ignore::add_child(std::string_view dir,
                                                                const DirNames* names,
                                                                const DirHandle* handle) const {
  PartialErrors errs;
  std::shared_ptr<const Node> n = make_child(dir, errs, names, handle);
  return {Ignore(std::move(n)), std::move(errs).into_error()};
}

std::pair<Ignore, std::optional<IgnoreError>> Ignore::add_parents(
    std::string_view root_path) const {
  const IgnoreSettings& s = n_->common->settings;
  if (!s.parent_dirs && !s.vcs_ignore && !s.info_exclude && !s.global_gitignore)
    return {*this, std::nullopt};
  // The parents become ancestors of the walk's nodes, so they must be in place before a child is
  // added.
  if (n_->parent) base::fatal("Ignore::add_parents called on non-root matcher");
  std::string root(root_path);
  char* real = ::realpath(root.c_str(), nullptr);
  // A root that cannot be resolved is no error here: the matcher comes back without parent rules.
  if (real == nullptr) return {*this, std::nullopt};
  auto abs = std::make_shared<const std::string>(real);
  ::free(real);

  std::vector<std::string> parents;
  // Goes from the nearest parent up to "/": for "/a/b/c" it lists "/a/b", "/a" and "/". The root
  // itself is not among them.
  for (std::string_view p = parent_path(*abs); !p.empty(); p = parent_path(p)) {
    parents.emplace_back(p);
    if (p == "/") break;
  }
  PartialErrors errs;
  Ignore current = *this;
  // Outermost first, so that each node is made as a child of the one above it.
  for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
    const std::string& p = *it;
    // Held while the node is built, so two threads sharing the cache do not both compile the same
    // parent. It is released at the end of each round.
    std::unique_lock lock(n_->compiled_cache->mu);
    auto& map = n_->compiled_cache->map;
    if (auto found = map.find(p); found != map.end()) {
      // The cache holds weak pointers and keeps no node alive; an expired entry is rebuilt and
      // replaced below.
      if (auto live = found->second.lock()) {
        current = Ignore(std::move(live));
        continue;
      }
    }
    std::shared_ptr<Node> n = current.make_child(p, errs);
    n->above_root = true;
    n->root_absolute_path = abs;
    // Replaces the value from make_child, which also counts ".jj" when require_git is off. The
    // chain flag below must be recomputed from the new value.
    n->in_repository =
        s.require_git && s.vcs_ignore &&
        (exists_no_follow(join_path(p, ".git")) || exists_no_follow(join_path(p, ".jj")));
    n->any_repository_in_chain = n->in_repository || current.n_->any_repository_in_chain;
    map[p] = n;
    current = Ignore(std::move(n));
  }
  // A cached parent carries the absolute path of the root it was first built for; the
  // nodes below this root must re-base paths onto this root's own.
  if (current.n_->root_absolute_path && *current.n_->root_absolute_path != *abs) {
    // The cached node may serve other roots at the same time, so the path is changed in a copy.
    // Copying the last node is enough: children take the path from their parent.
    auto copy = std::make_shared<Node>(*current.n_);
    copy->root_absolute_path = abs;
    current = Ignore(std::move(copy));
  }
  return {current, std::move(errs).into_error()};
}

// Walks from the nearest directory outwards and keeps the first verdict of each kind of source.
// The kinds are ranked only at the end, so a custom rule file far up still beats a ".gitignore"
// beside the path.
IgnoreVerdict Ignore::match_ignore_files(std::string_view path, bool is_dir) const {
  const Common& c = *n_->common;
  const IgnoreSettings& s = c.settings;
  GitignoreVerdict custom = GitignoreVerdict::none(), dot = custom, vcs = custom, exclude = custom,
                   expl = custom, global = custom;
  const bool any_repo = !s.require_git || n_->any_repository_in_chain;
  bool saw_git = false;

  // Most directories have no rule file: their node is passed over at once.
  auto ask = [&](const Node& n, std::string_view p) {
    if (!n.has_rules) {
      // A repository without rule files must still be noted, or git rules from above it would
      // apply inside it.
      if (n.in_repository) saw_git = true;
      return;
    }
    if (custom.is_none()) custom = n.custom_ignore_matcher.matched(p, is_dir);
    if (dot.is_none()) dot = n.dot_ignore_matcher.matched(p, is_dir);
    if (any_repo && !saw_git) {
      if (vcs.is_none()) vcs = n.vcs_ignore_matcher.matched(p, is_dir);
      if (exclude.is_none()) exclude = n.info_exclude_matcher.matched(p, is_dir);
    }
    // Set after the matchers were asked: the ".gitignore" at the top of a repository counts, those
    // of directories above it do not.
    if (n.in_repository) saw_git = true;
  };

  const Node* walk_root = nullptr;
  const Node* n = n_.get();
  // First the nodes of the walk itself, which take the path as given. `n` is left at the first
  // node above the root, where the second loop resumes.
  for (; n != nullptr && !n->above_root; n = n->parent.get()) {
    ask(*n, path);
    walk_root = n;
  }
  if (s.parent_dirs && n_->root_absolute_path && n != nullptr) {
    // Only re-base when some parent directory has rules at all.
    bool any_rules = false;
    for (const Node* q = n; q != nullptr && !any_rules; q = q->parent.get())
      any_rules = q->has_rules;
    if (any_rules) {
      std::string rebased;
      if (walk_root == nullptr || walk_root->dir == ".") {
        rebased = join_path(*n_->root_absolute_path, path);
      } else {
        // The walk root's own path is cut off before joining: with "./src" resolved to "/r/src",
        // the path "src/a.c" becomes "a.c" and then "/r/src/a.c".
        std::string_view rest = path;
        std::string_view wr = strip_dot_prefix(walk_root->dir);
        std::string_view tmp;
        if (strip_component_prefix(path, wr, &tmp)) rest = tmp;
        while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
        rebased = join_path(*n_->root_absolute_path, rest);
      }
      // Continues with the verdicts and `saw_git` of the first loop, so nearer rules still win and
      // a repository found below still shuts out git rules from here.
      for (; n != nullptr; n = n->parent.get()) ask(*n, rebased);
    }
  }
  // Read from the back, so among explicit ignore files the later one wins.
  for (auto it = c.explicit_ignores.rbegin(); it != c.explicit_ignores.rend() && expl.is_none();
       ++it)
    expl = it->matched(path, is_dir);
  if (any_repo) global = c.global.matched(path, is_dir);

  // Highest rank first; a whitelist verdict ends the search just as an ignore does.
  for (const GitignoreVerdict* v : {&custom, &dot, &vcs, &exclude, &global, &expl}) {
    if (!v->is_none())
      return v->map([](const RuleRef& r) {
        IgnoreMatch m;
        m.source = IgnoreMatch::Source::Gitignore;
        m.rule = r.rule;
        return m;
      });
  }
  return IgnoreVerdict::none();
}

IgnoreVerdict Ignore::matched(std::string_view path_in, bool is_dir) const {
  std::string_view path = strip_dot_prefix(path_in);
  // If stripping leaves nothing, the path is used as it was given.
  if (path.empty()) path = path_in;
  const Common& c = *n_->common;
  // An override that matches settles the answer, whether it ignores or whitelists; ignore files
  // and types are then not asked.
  if (!c.overrides.is_empty()) {
    OverrideVerdict v = c.overrides.matched(path, is_dir);
    if (!v.is_none())
      return v.map([](const overrides::Glob& g) {
        IgnoreMatch m;
        m.source = IgnoreMatch::Source::Override;
        m.override_glob = g;
        return m;
      });
  }
  IgnoreVerdict remembered = IgnoreVerdict::none();
  if (c.has_ignore_sources) {
    IgnoreVerdict v = match_ignore_files(path, is_dir);
    if (v.is_ignore()) return v;
    // A whitelist from an ignore file is only remembered, because the type selection may still
    // ignore the path.
    if (v.is_whitelist()) remembered = v;
  }
  if (c.types.has_selections()) {
    TypeVerdict v = c.types.matched(path, is_dir);
    auto wrap = [](const types::Glob& g) {
      IgnoreMatch m;
      m.source = IgnoreMatch::Source::Types;
      m.type_glob = g;
      return m;
    };
    if (v.is_ignore()) return v.map(wrap);
    // Replaces a whitelist remembered from the ignore files, so the reported source is the type
    // rule.
    if (v.is_whitelist()) remembered = v.map(wrap);
  }
  return remembered;
}

bool Ignore::match_entry(const DirEntry& entry) const {
  const std::string& path = entry.path();
  bool is_dir = entry.is_dir();
  IgnoreVerdict v = matched(path, is_dir);
  // The hidden rule applies only when nothing else matched, so a whitelisted ".github" stays
  // visible.
  if (v.is_none() && n_->common->settings.hidden && !entry.is_stdin()) {
    // A name that is not UTF-8 is never hidden, whatever its first byte.
    std::string_view name = file_name(path);
    if (!name.empty() && name[0] == '.' && base::is_valid_utf8(name)) {
      IgnoreMatch m;
      m.source = IgnoreMatch::Source::Hidden;
      v = IgnoreVerdict::ignore(m);
    }
  }
  // True tells the caller to skip the entry. A whitelist and no verdict both give false and differ
  // only in the log.
  if (v.is_ignore()) {
    VLK_DEBUG(kWalkLog, "ignoring ", path, ": ", v.debug());
    return true;
  }
  if (v.is_whitelist()) VLK_DEBUG(kWalkLog, "whitelisting ", path, ": ", v.debug());
  return false;
}

IgnoreBuilder::IgnoreBuilder() = default;

Ignore IgnoreBuilder::build(const std::optional<std::string>& cwd) const {
  std::optional<std::string> base = cwd ? cwd : global_gitignore_base;
  auto common = std::make_shared<Ignore::Common>();
  common->overrides = overrides;
  common->types = types;
  common->explicit_ignores = explicit_ignores;
  common->custom_ignore_filenames = custom_ignore_filenames;
  common->settings = settings;
  if (settings.global_gitignore)
    common->global = build_global_matcher(base, settings.ignore_file_case_insensitive);
  // The names that make_child looks for in a directory, with the custom ones added after the fixed
  // four.
  common->special_names = {".git", ".jj", ".ignore", ".gitignore"};
  for (const auto& name : custom_ignore_filenames) common->special_names.push_back(name);
  // Lets `matched` skip the walk up the nodes when no source could answer. Overrides, types and
  // the hidden rule are left out because they are tested separately.
  common->has_ignore_sources = settings.dot_ignore || settings.global_gitignore ||
                               settings.vcs_ignore || settings.info_exclude ||
                               !custom_ignore_filenames.empty() || !explicit_ignores.empty();
  auto n = std::make_shared<Ignore::Node>();
  // One cache per build; make_child hands it on, so the whole tree shares the compiled parents.
  n->compiled_cache = std::make_shared<Ignore::Cache>();
  n->dir = dir;
  n->common = std::move(common);
  // This node holds settings and reads no rule files itself. The flag ends the first loop of
  // match_ignore_files and makes the first child record its path.
  n->above_root = true;
  n->global_gitignore_base = base;
  return Ignore(std::move(n));
}

}  // namespace ignore
