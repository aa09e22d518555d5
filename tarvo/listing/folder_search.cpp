/*
 * Walks a folder tree from a given place without keeping anything between calls. The walk first
 * rebuilds a stack with one frame per ancestor, each holding its sorted subfolders and a cursor
 * set beside the branch that leads to the start. The loop then works on the top frame: forward it
 * enters the next child and reports it at once, backward it goes down to the last descendant and
 * reports a folder when its frame is popped. Every listing goes through one function, which keeps
 * the counters that the stopping test reads.
 */
#include "tarvo/listing/folder_search.h"

#include <algorithm>
#include <limits>

#include "tarvo/listing/folder_listing.h"
#include "tarvo/slash_path.h"

namespace tarvo {
namespace {

constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();

void add_one(std::uint32_t& counter) {
  if (counter < most) ++counter;
}

// The cursor is the index of the next subfolder to enter when walking forward, and one past it
// when walking backward.
struct SearchFrame {
  std::string path;
  std::uint32_t files = 0;
  std::vector<std::string> names;
  std::size_t cursor = 0;
};

// The root already ends in "/", so its children become "/P" and not "//P".
std::string joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The final component of a path, "" when it has none.
std::string_view final_name(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

SearchListing search_list(SearchContext& context, const std::string& path) {
  add_one(context.examined);
  auto reader = FolderReader::open(path);
  if (!reader) {
    add_one(context.refused);
    return {};
  }
  // Tested on the open descriptor, before any entry is read. Such a folder counts as examined but
  // not as refused.
  if (context.pseudo.holds(reader->descriptor())) return {};
  FolderPeek peek = peek_reader(*reader, context.extensions);
  // By their bytes, which a name that is not UTF-8 keeps, so that the walk
  // enters it by its own name.
  std::sort(peek.folders.begin(), peek.folders.end());
  return {peek.files, std::move(peek.folders)};
}

std::vector<std::string> path_ancestors(std::string_view path) {
  // The components, with the root "/" when the path begins with one.
  const bool rooted = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at < path.size()) {
    // Without a further "/" the end is clamped to the path's size and the loop stops after this
    // part. Doubled slashes give empty parts, which are skipped.
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  std::vector<std::string> ancestors;
  // The test comes before the decrement: with three parts, kept runs through 2 and 1. With no
  // parts the loop body never runs.
  for (std::size_t kept = parts.size(); kept-- > 1;) {
    std::string ancestor = rooted ? "/" : "";
    for (std::size_t i = 0; i < kept; ++i) {
      if (i > 0) ancestor += '/';
      ancestor += parts[i];
    }
    ancestors.push_back(std::move(ancestor));
  }
  if (rooted && !parts.empty()) ancestors.push_back("/");
  return ancestors;
}

FoundFolders folder_search(std::string_view from_text, Direction direction, SearchContext& context,
                           std::uint32_t want, std::uint32_t examine) {
  const std::string from(from_text);
  const bool forward = direction == Direction::Forward;
  FoundFolders answer;
  // Moves the answer out, so it may be called only once, as the last step of the search.
  const auto finish = [&](std::string stopped, bool done) {
    answer.stopped = std::move(stopped);
    answer.done = done;
    answer.examined = context.examined;
    answer.refused = context.refused;
    return std::move(answer);
  };
  const auto report = [&](const std::string& path, std::uint32_t files) {
    if (files > 0) answer.folders.push_back({slash_path(path), files});
  };
  // Listings of the ancestors count towards examine too. The test runs only after a folder has
  // been met, so even a limit of 0 moves the walk on by one folder.
  const auto more = [&] { return answer.folders.size() < want && context.examined < examine; };

  std::vector<SearchFrame> stack;
  std::vector<std::string> ancestors = path_ancestors(from);
  std::reverse(ancestors.begin(), ancestors.end());
  for (std::size_t i = 0; i < ancestors.size(); ++i) {
    const std::string_view next = i + 1 < ancestors.size() ? std::string_view(ancestors[i + 1]) : from;
    const std::string_view name = final_name(next);
    SearchListing listing = search_list(context, ancestors[i]);
    // The first name not below the wanted one. Among 2023, 2024, 2025 and zz, "2024" gives index
    // 1: forward steps past it to 2025, backward takes index 0, 2023. The missing "2024b" gives
    // index 2: forward takes 2025, backward takes 2024.
    auto place = std::lower_bound(listing.names.begin(), listing.names.end(), name,
                                  [](const std::string& a, std::string_view b) { return a < b; });
    std::size_t cursor = static_cast<std::size_t>(place - listing.names.begin());
    if (forward && place != listing.names.end() && *place == name) ++cursor;
    stack.push_back({ancestors[i], listing.files, std::move(listing.names), cursor});
  }
  // The start's own subfolders come after it, so only the forward walk lists them. The start
  // itself is not reported in either direction.
  if (forward) {
    SearchListing listing = search_list(context, from);
    stack.push_back({from, listing.files, std::move(listing.names), 0});
  }

  while (!stack.empty()) {
    // This reference dies at the next push_back or pop_back, so the child's path and the cursor
    // are settled before the stack changes.
    SearchFrame& top = stack.back();
    if (forward) {
      if (top.cursor >= top.names.size()) {
        stack.pop_back();
        continue;
      }
      std::string child = joined(top.path, top.names[top.cursor]);
      ++top.cursor;
      SearchListing listing = search_list(context, child);
      report(child, listing.files);
      if (!more()) return finish(slash_path(child), false);
      stack.push_back({std::move(child), listing.files, std::move(listing.names), 0});
    } else {
      if (top.cursor > 0) {
        --top.cursor;
        std::string child = joined(top.path, top.names[top.cursor]);
        SearchListing listing = search_list(context, child);
        // Starts past the last name, so the subfolders are taken from last to first and the folder
        // itself is reported after all of them.
        const std::size_t cursor = listing.names.size();
        stack.push_back({std::move(child), listing.files, std::move(listing.names), cursor});
        continue;
      }
      SearchFrame popped = std::move(top);
      stack.pop_back();
      report(popped.path, popped.files);
      // An empty stack means the topmost ancestor was just popped, so nothing is left before it.
      if (!more()) return finish(slash_path(popped.path), stack.empty());
    }
  }
  return finish("", true);
}

}  // namespace tarvo
