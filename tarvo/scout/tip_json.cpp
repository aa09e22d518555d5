/*
 * Walks a Tip once, deciding member by member what to leave out, and hands the rest to a sink that
 * either streams text or builds a value. The walk is a template holding the order and the omission
 * tests, so a member added there appears in both forms. Every begin needs its matching end,
 * because one sink passes the pair to the JSON writer and the other moves through a stack of open
 * objects.
 */
#include "tarvo/scout/tip_json.h"

#include <cmath>

namespace tarvo::scout {
namespace {

// The omission rules, one place for both forms.
bool is_zero(const Size& s) { return s.width == 0 && s.height == 0; }
bool is_zero(const Counts& c) { return c.nul == 0 && c.control == 0 && c.printable == 0 && c.high == 0; }
bool is_zero(const Taken& t) {
  return t.stamp == 0 && t.offset == 0 && !t.zoned && t.from.empty() && t.zone.empty();
}
// A known place at 0, 0 is kept by its flag alone.
bool is_zero(const Place& p) { return p.latitude == 0 && p.longitude == 0 && !p.known; }

// Both forms walk the Tip through the same sequence of members; only the
// sink differs.
struct TextSink {
  plim::JsonWriter& w;
  void begin(std::string_view key) {
    // An empty key marks the outermost object, which has no member name.
    if (!key.empty()) w.key(key);
    w.begin_object();
  }
  void end() { w.end_object(); }
  void text(std::string_view key, std::string_view v) {
    w.key(key);
    w.text(v);
  }
  void boolean(std::string_view key, bool v) {
    w.key(key);
    w.boolean(v);
  }
  void unsigned_number(std::string_view key, std::uint64_t v) {
    w.key(key);
    w.unsigned_number(v);
  }
  void signed_number(std::string_view key, std::int64_t v) {
    w.key(key);
    w.signed_number(v);
  }
  void number(std::string_view key, double v) {
    w.key(key);
    w.number(v);
  }
};

// Holds a pointer to its own root, so a copied or moved sink would still write into the old one;
// tip_to_value keeps it in place and passes it by reference.
struct ValueSink {
  nlohmann::json root = nlohmann::json::object();
  // Indexed by depth. The deepest nesting in write_tip, such as root, dates, gps, uses indexes 0
  // to 2; nesting past index 3 needs a larger array.
  nlohmann::json* stack[4] = {&root};
  int depth = 0;

  nlohmann::json& top() { return *stack[depth]; }
  void begin(std::string_view key) {
    // The root already exists, so the outermost begin pushes nothing, and its end finds depth 0
    // and does nothing.
    if (key.empty()) return;
    // The assignment yields the element stored in the parent, so the pointer kept on the stack
    // leads into the tree itself.
    nlohmann::json& child = top()[std::string(key)] = nlohmann::json::object();
    stack[++depth] = &child;
  }
  void end() {
    if (depth > 0) --depth;
  }
  void text(std::string_view key, std::string_view v) { top()[std::string(key)] = std::string(v); }
  void boolean(std::string_view key, bool v) { top()[std::string(key)] = v; }
  void unsigned_number(std::string_view key, std::uint64_t v) { top()[std::string(key)] = v; }
  void signed_number(std::string_view key, std::int64_t v) { top()[std::string(key)] = v; }
  void number(std::string_view key, double v) {
    // A real null is stored, since a NaN held as a number would not equal the null parsed from the
    // reply text.
    top()[std::string(key)] = std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
  }
};

template <class Sink>
void size(Sink& out, std::string_view key, const Size& s) {
  if (is_zero(s)) return;
  out.begin(key);
  out.unsigned_number("width", s.width);
  out.unsigned_number("height", s.height);
  out.end();
}

template <class Sink>
void when(Sink& out, std::string_view key, const When& w) {
  // One nonzero field keeps the whole date: stamp 0 with zoned true still writes all three.
  if (tarvo::scout::is_zero(w)) return;
  out.begin(key);
  out.number("stamp", w.stamp);
  out.signed_number("offset", w.offset);
  out.boolean("zoned", w.zoned);
  out.end();
}

template <class Sink>
void write_tip(Sink& out, const Tip& tip) {
  out.begin("");
  if (!tip.format.empty()) out.text("format", tip.format);
  if (!tip.kind.empty()) out.text("kind", tip.kind);
  if (tip.text) out.boolean("text", true);
  if (tip.binary) out.boolean("binary", true);
  size(out, "raster", tip.raster);
  size(out, "aspect", tip.aspect);
  if (tip.orientation != 1) out.unsigned_number("orientation", tip.orientation);
  if (tip.seconds != 0 || std::isnan(tip.seconds)) out.number("seconds", tip.seconds);
  if (tip.animated) out.boolean("animated", true);
  if (tip.corrupted) out.boolean("corrupted", true);
  if (tip.chopped) out.boolean("chopped", true);
  if (!dates_are_zero(tip.dates)) {
    out.begin("dates");
    when(out, "original", tip.dates.original);
    when(out, "digitized", tip.dates.digitized);
    when(out, "modified", tip.dates.modified);
    when(out, "gps", tip.dates.gps);
    when(out, "created", tip.dates.created);
    when(out, "apple", tip.dates.apple);
    out.end();
  }
  if (!is_zero(tip.taken)) {
    out.begin("taken");
    out.number("stamp", tip.taken.stamp);
    out.signed_number("offset", tip.taken.offset);
    out.boolean("zoned", tip.taken.zoned);
    out.text("from", tip.taken.from);
    out.text("zone", tip.taken.zone);
    out.end();
  }
  if (!is_zero(tip.place)) {
    out.begin("place");
    out.number("latitude", tip.place.latitude);
    out.number("longitude", tip.place.longitude);
    out.boolean("known", tip.place.known);
    out.end();
  }
  const Reading& r = tip.reading;
  out.begin("reading");
  if (r.parsed) out.boolean("parsed", true);
  if (r.trouble) out.boolean("trouble", true);
  if (!r.details.empty()) out.text("details", r.details);
  if (r.reads != 0) out.unsigned_number("reads", r.reads);
  if (r.depth != 0) out.unsigned_number("depth", r.depth);
  if (!is_zero(r.counts)) {
    out.begin("counts");
    out.unsigned_number("nul", r.counts.nul);
    out.unsigned_number("control", r.counts.control);
    out.unsigned_number("printable", r.counts.printable);
    out.unsigned_number("high", r.counts.high);
    out.end();
  }
  out.end();
  out.end();
}

}  // namespace

void tip_serialize(const Tip& tip, plim::JsonWriter& writer) {
  TextSink sink{writer};
  write_tip(sink, tip);
}

std::string tip_json_text(const Tip& tip) {
  std::string out;
  // A starting capacity that spares regrowth, not a limit.
  out.reserve(512);
  plim::JsonWriter writer(out);
  tip_serialize(tip, writer);
  return out;
}

nlohmann::json tip_to_value(const Tip& tip) {
  ValueSink sink;
  write_tip(sink, tip);
  // A plain return would copy this member of a local, tree and all; std::move avoids that.
  return std::move(sink.root);
}

}  // namespace tarvo::scout
