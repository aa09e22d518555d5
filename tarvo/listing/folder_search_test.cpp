/*
 * Checks the search against small trees worked out by hand and larger generated ones whose order a
 * plain recursion predicts. Most searches run in a confined child process where the temporary tree
 * is the root, so paths such as "/P/2024" are exact and the ancestors' listings can be counted.
 * Paging is tested by feeding each stop back in as the next start and joining the pages. The last
 * tests run on the machine's own mounts and on mount tables given as text.
 */
#include "tarvo/listing/folder_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "tarvo/listing/test_tree.h"

namespace tarvo {

// Stands in the namespace of FoundFolder, outside the unnamed one, because the test library finds
// it by argument-dependent lookup when it prints a failed comparison.
void PrintTo(const FoundFolder& f, std::ostream* out) { *out << f.path << " (" << f.files << ")"; }

namespace {

using testing::TempTree;

std::vector<std::string> paths_of(const std::vector<FoundFolder>& folders) {
  std::vector<std::string> out;
  for (const FoundFolder& f : folders) out.push_back(f.path);
  return out;
}

// Each call gets a fresh context, since the counters in a context add up and would otherwise carry
// into the next page's limit.
FoundFolders search(const std::string& from, Direction direction, std::uint32_t want = 1000,
                    std::uint32_t examine = 1000) {
  // Local to the call, so examined and refused start at 0 and can be compared with exact figures.
  SearchContext context;
  context.extensions = extension_set({".jpg"});
  return folder_search(from, direction, context, want, examine);
}

TEST(PathAncestors, runs_from_the_parent_up_to_the_root) {
  struct Case {
    std::string path;
    std::vector<std::string> ancestors;
  };
  // Repeated slashes disappear from the results, so "//a//b" gives "/a". A relative path has no
  // root to end with: "a/b/c" stops at "a".
  const Case cases[] = {
      {"/home/u/Pictures", {"/home/u", "/home", "/"}},
      {"/home/u/Pictures/", {"/home/u", "/home", "/"}},
      {"/a", {"/"}},
      {"/", {}},
      {"", {}},
      {"a/b/c", {"a/b", "a"}},
      {"a", {}},
      {"/a\\b/c\\d", {"/a\\b", "/"}},  // a backslash belongs to the name
      {"//a//b", {"/a", "/"}},
  };
  for (const Case& c : cases) EXPECT_EQ(path_ancestors(c.path), c.ancestors) << c.path;
}

// The parent with three years, a folder of other files and a link upward:
//   /P (1 picture)  2023 (1) {x (1), y (1)}  2024 (1) {m (1), m/up -> /}  2025 (1)  zz (0) {deep (1)}
void make_years(TempTree& tree) {
  for (const char* folder :
       {"P", "P/2023", "P/2023/x", "P/2023/y", "P/2024", "P/2024/m", "P/2025", "P/zz/deep"}) {
    tree.file(std::string(folder) + "/p.jpg");
  }
  tree.file("P/zz/notes.txt");
  // The link is relative to its own folder, so three steps up from P/2024/m lead to the top. A
  // walk that followed it would never end.
  tree.link("P/2024/m/up", "../../..");
}

TEST(FolderSearch, walks_on_from_a_folder_in_either_direction) {
  TempTree tree;
  make_years(tree);
  VAMU_IN_CONFINED_CHILD(tree.root(), [] {
    struct Case {
      std::string what, from;
      Direction direction;
      std::uint32_t want, examine;
      std::vector<std::string> folders;
      std::string stopped;
      bool done;
      std::uint32_t examined, refused;
    };
    const auto F = Direction::Forward;
    const auto B = Direction::Backward;
    // The examined figures include the ancestors. Forward from /P/2024 lists "/", "/P" and the
    // start, then m, 2025, zz and deep: 7. Backward lists "/" and "/P", then 2023, y and x: 5, as
    // the start itself needs no listing. From the missing /P/2024b forward, the start is the one
    // refused listing; backward it is never opened, so nothing is refused.
    const Case cases[] = {
        {"forward goes on with the folder's own subfolders, then the next sibling",
         "/P/2024",
         F,
         1000,
         1000,
         {"/P/2024/m", "/P/2025", "/P/zz/deep"},
         "",
         true,
         7,
         0},
        {"backward goes on with the previous sibling's subtree, last subfolder first",
         "/P/2024",
         B,
         1000,
         1000,
         {"/P/2023/y", "/P/2023/x", "/P/2023", "/P"},
         "",
         true,
         5,
         0},
        {"a missing folder resumes forward after one refused listing",
         "/P/2024b",
         F,
         1000,
         1000,
         {"/P/2025", "/P/zz/deep"},
         "",
         true,
         6,
         1},
        {"a missing folder resumes backward with the sibling before it",
         "/P/2024b",
         B,
         1000,
         1000,
         {"/P/2024/m", "/P/2024", "/P/2023/y", "/P/2023/x", "/P/2023", "/P"},
         "",
         true,
         7,
         0},
        {"want 0 stops forward after the first child listed",
         "/P",
         F,
         0,
         1000,
         {"/P/2023"},
         "/P/2023",
         false,
         3,
         0},
        {"examine 0 does the same", "/P", F, 1000, 0, {"/P/2023"}, "/P/2023", false, 3, 0},
        {"want 0 stops backward at the first folder popped",
         "/P/2025",
         B,
         0,
         1000,
         {"/P/2024/m"},
         "/P/2024/m",
         false,
         4,
         0},
        {"a stop on a test is not done even when nothing is left",
         "/P/zz",
         F,
         1,
         1000,
         {"/P/zz/deep"},
         "/P/zz/deep",
         false,
         4,
         0},
        {"the next call then runs out", "/P/zz/deep", F, 1, 1000, {}, "", true, 4, 0},
        {"a count-0 folder is walked through but not reported",
         "/P/2025",
         F,
         1000,
         1000,
         {"/P/zz/deep"},
         "",
         true,
         5,
         0},
        {"stopping at the topmost folder backward is done", "/P", B, 1000, 0, {}, "/", true, 1, 0},
        {"the root backward answers at once", "/", B, 1000, 1000, {}, "", true, 0, 0},
        {"the root forward walks all of it",
         "/",
         F,
         1000,
         1000,
         {"/P", "/P/2023", "/P/2023/x", "/P/2023/y", "/P/2024", "/P/2024/m", "/P/2025", "/P/zz/deep"},
         "",
         true,
         10,
         0},
        {"an empty from forward", "", F, 1000, 1000, {}, "", true, 1, 1},
        {"an empty from backward", "", B, 1000, 1000, {}, "", true, 0, 0},
        {"a name placed by its own bytes passes over the listed folder",
         "/p",
         F,
         1000,
         1000,
         {},
         "",
         true,
         2,
         1},
        {"or enters it again",
         "/p",
         B,
         1000,
         1000,
         {"/P/zz/deep", "/P/2025", "/P/2024/m", "/P/2024", "/P/2023/y", "/P/2023/x", "/P/2023", "/P"},
         "",
         true,
         10,
         0},
        {"a trailing slash changes nothing",
         "/P/2024/",
         F,
         1000,
         1000,
         {"/P/2024/m", "/P/2025", "/P/zz/deep"},
         "",
         true,
         7,
         0},
    };
    for (const Case& c : cases) {
      const FoundFolders found = search(c.from, c.direction, c.want, c.examine);
      EXPECT_EQ(paths_of(found.folders), c.folders) << c.what;
      EXPECT_EQ(found.stopped, c.stopped) << c.what;
      EXPECT_EQ(found.done, c.done) << c.what;
      EXPECT_EQ(found.examined, c.examined) << c.what;
      EXPECT_EQ(found.refused, c.refused) << c.what;
      // In this tree a folder holds one picture or none, and those with none must not be reported,
      // so each count is 1.
      for (const FoundFolder& f : found.folders) EXPECT_EQ(f.files, 1u) << c.what << ": " << f.path;
    }
  });
}

// A generated tree and the walk's order by a plain recursion over it.
struct Node {
  std::string name;  // the bytes on disk
  std::uint32_t files = 0;
  bool unreadable = false;
  std::vector<Node> children;
};

// The names are chosen to test byte order: "B" and "Zz" come before "a", and the bytes above 0x7F
// come last. Space, "-" and "." are below "/", so sorting whole paths would put "/a b" before
// "/a/B", while the walk finishes all of "a" first.
const std::vector<std::string> sibling_names = {
    "a", "a b", "a-b", "a.b", "B", "aa", "2023", "2024", "Zz", "\xC3\xA4", ".git", ".hidden", "bad\xFF"};

Node generate(std::mt19937& random, int depth) {
  Node node;
  node.files = static_cast<std::uint32_t>(random() % 3);
  // The top folder stays readable, as the walk could reach nothing without it. About one in eight
  // of the others is closed.
  node.unreadable = depth > 0 && random() % 8 == 0;
  // Five children at the top, up to four at depths 1 to 3 and none at depth 4, which bounds the
  // recursion.
  const std::size_t count = depth == 0 ? 5 : depth < 4 ? random() % 5 : 0;
  // Shuffling a copy and taking names from its front keeps siblings distinct. At most 5 of the 13
  // are needed.
  std::vector<std::string> names = sibling_names;
  std::shuffle(names.begin(), names.end(), random);
  for (std::size_t i = 0; i < count; ++i) {
    Node child = generate(random, depth + 1);
    child.name = names[i];
    node.children.push_back(std::move(child));
  }
  return node;
}

void write_tree(TempTree& tree, const Node& node, const std::string& relative, int depth) {
  tree.folder(relative);
  const std::string here = relative.empty() ? "" : relative + "/";
  // A folder has at most two pictures, so two names are enough. The second is in capitals and must
  // count as well.
  for (std::uint32_t i = 0; i < node.files; ++i) tree.file(here + (i == 0 ? "p.jpg" : "Q.JPG"));
  // This file and the hidden one below are in every folder and must never change a count.
  tree.file(here + "notes.txt");
  tree.file(here + ".h.jpg");
  std::string up;
  // One "../" for each level leads from this folder back to the top of the tree.
  for (int i = 0; i < depth; ++i) up += "../";
  // At depth 0 the way up is empty, and a link cannot have an empty target, so "." is used.
  tree.link(here + "back", up.empty() ? "." : up);
  tree.link(here + "linked.jpg", up + "p.jpg");
  for (const Node& child : node.children) write_tree(tree, child, here + child.name, depth + 1);
  // Done last, since nothing could be created inside the folder once its permissions are gone.
  if (node.unreadable) ::chmod(tree.path(relative).c_str(), 0);
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Every folder of the walk in pre-order with its count, and the listings a
// walk of all of it makes.
void model_order(const Node& node, const std::string& path, std::vector<FoundFolder>& order,
                 std::uint32_t& listed, std::uint32_t& refused) {
  // Holds pointers into the node's children, so only these small pairs are sorted and the subtrees
  // are not copied.
  std::vector<std::pair<std::string, const Node*>> visible;
  for (const Node& child : node.children) {
    // A hidden folder is dropped with everything below it, as the walk never enters it.
    if (child.name.front() != '.') visible.emplace_back(child.name, &child);
  }
  std::sort(visible.begin(), visible.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, child] : visible) {
    const bool enters = !child->unreadable;
    ++listed;
    if (!enters) ++refused;
    // A closed folder still has its place in the order, with a count of 0: the walk tries it, and
    // a page may stop there. Its contents on disk are not part of the expected order.
    order.push_back({joined(path, name), enters ? child->files : 0});
    if (enters) model_order(*child, joined(path, name), order, listed, refused);
  }
}

// The model lists every folder the walk meets, while a search reports only those with matching
// files.
std::vector<FoundFolder> with_files(const std::vector<FoundFolder>& folders) {
  std::vector<FoundFolder> out;
  for (const FoundFolder& f : folders) {
    if (f.files > 0) out.push_back(f);
  }
  return out;
}

// Pages from `from` until the walk is done, each from the last one's stop.
std::vector<FoundFolder> all_pages(std::string from, Direction direction, std::uint32_t want,
                                   std::uint32_t examine, std::size_t most_pages) {
  std::vector<FoundFolder> met;
  // The limit turns a walk that keeps stopping at the same place into a failed test instead of an
  // endless loop.
  for (std::size_t page = 0; page < most_pages; ++page) {
    const FoundFolders found = search(from, direction, want, examine);
    // With want 0 a page may still hold one folder, because the walk stops only after it has
    // reported what it just met.
    EXPECT_LE(found.folders.size(), std::max<std::uint32_t>(want, 1)) << from;
    met.insert(met.end(), found.folders.begin(), found.folders.end());
    if (found.done) return met;
    // An empty stop without done would start the next page from an empty path and lose the place.
    EXPECT_FALSE(found.stopped.empty());
    from = found.stopped;
  }
  ADD_FAILURE() << "the walk did not end within " << most_pages << " pages";
  return met;
}

TEST(FolderSearch, pages_in_either_direction_give_the_whole_order_of_the_tree) {
  // Fixed seeds, so a failing tree can be built again from the seed in the message.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    const Node root = generate(random, 0);
    TempTree tree;
    write_tree(tree, root, "", 0);
    tree.fifo("f.jpg");  // a FIFO is a file of the listing, and it counts

    // The FIFO added above lies in the top folder, hence one more than the generated count.
    std::vector<FoundFolder> order = {{"/", root.files + 1}};
    // Starts at 1 because a forward search from "/" lists the top folder itself before any child.
    std::uint32_t listed = 1, refused = 0;
    model_order(root, "/", order, listed, refused);

    VAMU_IN_CONFINED_CHILD(tree.root(), [&] {
      // The start of a search is never reported, so the top folder is left out forward and the
      // last folder backward. At most two of the top's five children are hidden, so the order has
      // at least four entries and both ranges are valid.
      const std::vector<FoundFolder> after_root = with_files({order.begin() + 1, order.end()});
      std::vector<FoundFolder> before_last = with_files({order.begin(), order.end() - 1});
      std::reverse(before_last.begin(), before_last.end());
      // Pairs of want and examine. The first two stop at nearly every folder, the middle ones let
      // either limit end a page, and the last leaves both wide.
      const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1},    {0, 0},    {3, 5},
                                                               {2, 1000}, {1000, 7}, {1000, 1000}};
      // Each page that is not done moves its stop on by at least one folder, so a correct walk
      // stays well below this number.
      const std::size_t most_pages = 4 * order.size() + 4;
      for (const auto& [want, examine] : sizes) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", want " << want << ", examine " << examine);
        EXPECT_EQ(all_pages("/", Direction::Forward, want, examine, most_pages), after_root);
        EXPECT_EQ(all_pages(order.back().path, Direction::Backward, want, examine, most_pages), before_last);
      }
      // One unbroken call lists each folder once, so its counters must equal the model's. Pages
      // would list the ancestors again each time and give higher figures.
      const FoundFolders whole = search("/", Direction::Forward, 100000, 100000);
      EXPECT_EQ(whole.examined, listed) << "seed " << seed;
      EXPECT_EQ(whole.refused, refused) << "seed " << seed;
    });
  }
}

TEST(FolderSearch, names_that_are_not_utf8_are_walked_by_their_own_bytes) {
  TempTree tree;
  // If names were turned into valid UTF-8 on the way, this one and the next would both become the
  // U+FFFD name below, and three different folders would be walked as one.
  tree.file("a\xFF/p.jpg");
  tree.file("a\xFE/p.jpg");
  tree.file("a\xFE/inner/p.jpg");
  tree.file("a\xEF\xBF\xBD/p.jpg");  // a real U+FFFD
  tree.file("dir_\xFF\xFE/p.jpg");
  VAMU_IN_CONFINED_CHILD(tree.root(), [] {
    SearchContext context;
    // The context has no extensions here: subfolder names are listed whatever files are asked for.
    EXPECT_EQ(search_list(context, "/").names,
              (std::vector<std::string>{"a\xEF\xBF\xBD", "a\xFE", "a\xFF", "dir_\xFF\xFE"}));
    const std::vector<FoundFolder> all = {
        {"/a\xEF\xBF\xBD", 1}, {"/a\xFE", 1}, {"/a\xFE/inner", 1}, {"/a\xFF", 1}, {"/dir_\xFF\xFE", 1}};
    // With 0 or 1 every page stops after one folder, so the five folders take five pages and a
    // sixth finds the end, within the 10 allowed. With 1000 a single page holds them all.
    for (std::uint32_t examine : {0u, 1u, 1000u}) {
      EXPECT_EQ(all_pages("/", Direction::Forward, 1000, examine, 10), all) << examine;
      const FoundFolders whole = search("/", Direction::Forward, 1000, examine);
      EXPECT_EQ(whole.refused, 0u) << "every folder is listed under its own name";
    }
    // Resuming from a name that is not UTF-8 places the walk by its bytes.
    const FoundFolders after = search("/a\xFE", Direction::Forward, 1000, 1000);
    EXPECT_EQ(after.folders,
              (std::vector<FoundFolder>{{"/a\xFE/inner", 1}, {"/a\xFF", 1}, {"/dir_\xFF\xFE", 1}}));
    const FoundFolders before = search("/a\xFF", Direction::Backward, 1000, 1000);
    EXPECT_EQ(before.folders,
              (std::vector<FoundFolder>{{"/a\xFE/inner", 1}, {"/a\xFE", 1}, {"/a\xEF\xBF\xBD", 1}}));
  });
}

// The type of the file system mounted at `mount_point`, read the plain way.
std::string mounted_type(const std::string& mount_point) {
  std::ifstream table("/proc/self/mountinfo");
  std::string line, type;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // A variable number of optional fields stands before the "-", so the type is found from the
    // separator and not by a fixed position.
    auto dash = std::find(words.begin(), words.end(), "-");
    // The fifth field is the mount point. The later tests make sure that the line has one and that
    // a word follows the separator.
    if (words.size() > 4 && words[4] == mount_point && dash != words.end() && dash + 1 != words.end()) {
      type = *(dash + 1);  // the last mount over a point is the one seen
    }
  }
  return type;
}

TEST(FolderSearch, pseudo_file_systems_are_neither_entered_nor_reported) {
  for (const char* pseudo : {"/proc", "/proc/self", "/sys", "/sys/kernel"}) {
    if (::access(pseudo, F_OK) != 0) continue;  // a container may mount no /sys
    SearchContext context;
    context.extensions = extension_set({""});
    const SearchListing listing = search_list(context, pseudo);
    EXPECT_TRUE(listing.names.empty()) << pseudo;
    EXPECT_EQ(listing.files, 0u) << pseudo;
    EXPECT_EQ(context.examined, 1u);
    EXPECT_EQ(context.refused, 0u) << "not entering is no refusal";
  }
  // devtmpfs and tmpfs share a type number; only the mount tells them apart.
  const std::string dev = mounted_type("/dev");
  // A /dev of any other type, or with no mount of its own, is left unchecked.
  if (dev == "devtmpfs" || dev == "tmpfs") {
    SearchContext context;
    // One comparison covers both cases: a devtmpfs must look empty, and a tmpfs must show its
    // subfolders.
    EXPECT_EQ(search_list(context, "/dev").names.empty(), dev == "devtmpfs") << "/dev is " << dev;
  }
  if (mounted_type("/dev/shm") == "tmpfs") {
    TempTree shm_probe;  // only to make a unique name
    const std::string name = "vamu-" + shm_probe.root().substr(shm_probe.root().rfind('/') + 1);
    const std::string folder = "/dev/shm/" + name;
    // Where the folder cannot be made, this part is passed over without failing.
    if (::mkdir(folder.c_str(), 0700) == 0) {
      SearchContext context;
      const auto names = search_list(context, "/dev/shm").names;
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "tmpfs holds real folders";
      ::rmdir(folder.c_str());
    }
  }
  // Lists "/", then /proc and /proc/self, both treated as empty. The fourth listing is the first
  // folder after "proc" in "/", if there is one, and the limit of 4 stops the walk there, outside
  // /proc.
  const FoundFolders found = search("/proc/self", Direction::Forward, 1000, 4);
  // rfind from position 0 can match only at the start, so this asks whether the path begins with
  // "/proc/".
  for (const FoundFolder& f : found.folders) EXPECT_NE(f.path.rfind("/proc/", 0), 0u) << f.path;
  EXPECT_NE(found.stopped.rfind("/proc", 0), 0u) << found.stopped;
}

TEST(MountType, reads_the_type_after_the_separator_of_the_mount_asked) {
  // Numbers 2, 23 and 230 begin alike, so a lookup that compared only the first digits would
  // answer with the wrong line.
  const std::string table =
      "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
      "23 27 0:6 / /dev rw,relatime shared:2 master:1 - devtmpfs devtmpfs rw,size=1k\n"
      "230 23 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
      "2 1 0:1 / / rw\n"                     // no separator
      "x7 1 0:1 / /x rw - ext4 /dev/sda1\n"  // no number
      "31 1 0:1 / /y rw -\n"                 // nothing after the separator
      "40 1 0:1 / /z rw - btrfs";            // no final newline
  struct Case {
    std::uint64_t id;
    std::string type;
  };
  // Number 7 must not be found inside "x7", and 3 and 0 are on no line. Number 40 is on a last
  // line without a newline, whose type must still be read in full.
  const Case cases[] = {{21, "proc"}, {23, "devtmpfs"}, {230, "tmpfs"}, {2, ""}, {7, ""},
                        {31, ""},     {40, "btrfs"},    {3, ""},        {0, ""}};
  for (const Case& c : cases) EXPECT_EQ(mount_type(table, c.id), c.type) << c.id;
  EXPECT_EQ(mount_type("", 1), "");
}

// mount_type answers a view into the table it was given and not a copy, so the answer must lie
// inside the table's bytes, however broken the text is.
TEST(MountType, reads_only_the_bytes_it_holds_on_damaged_tables) {
  const std::string sample =
      "21 27 0:20 / /proc rw,relatime - proc proc rw\n23 27 0:6 / /dev rw master:1 - devtmpfs devtmpfs rw\n";
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    // Cuts the sample at a random length, from nothing to all of it, so the table may end in the
    // middle of a number, a separator or a type.
    std::string damaged = sample.substr(0, random() % (sample.size() + 1));
    for (int k = random() % 4; k > 0 && !damaged.empty(); --k) {
      // Overwrites up to three bytes with characters that matter to the parsing: the space, the
      // dash, the newline and digits, or with a byte that is not valid UTF-8.
      damaged[random() % damaged.size()] = " -\n0123\xFF"[random() % 8];
    }
    // A copy of exactly the bytes, so that reading past them would be seen.
    const std::unique_ptr<char[]> held(new char[damaged.size()]);
    std::copy(damaged.begin(), damaged.end(), held.get());
    const std::string_view view(held.get(), damaged.size());
    // Two numbers from the sample and two that are not in it, though the damage can make these
    // appear.
    for (std::uint64_t id : {21u, 23u, 0u, 3u}) {
      const std::string_view type = mount_type(view, id);
      // An empty answer means no type was found, and its pointer need not lie within the table.
      if (!type.empty()) {
        EXPECT_GE(type.data(), view.data());
        EXPECT_LE(type.data() + type.size(), view.data() + view.size());
      }
    }
  }
}

}  // namespace
}  // namespace tarvo
