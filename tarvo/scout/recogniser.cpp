/*
 * Identifies a file from its first bytes and, when given, one later window of it. scout_slices
 * classes the tip as text or binary, then walks the order table, where a row pairs a test with a
 * reader and the first test that matches decides which reader fills the Tip. The reader's Outcome
 * goes through record_outcome, which sets the flags and may ask for a window. finish_tip runs last
 * because it needs the raster, orientation, kind and dates the reader left. Tests and readers
 * share one Slices, whose depth grows with their reads.
 */
#include "tarvo/scout/recogniser.h"

#include <algorithm>
#include <array>
#include <limits>

#include "tarvo/scout/byte_classes.h"
#include "tarvo/scout/dates.h"
#include "tarvo/scout/formats/mpeg_audio_frame.h"
#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/signature_table.h"

using namespace std::string_view_literals;

namespace tarvo::scout {
namespace {

// Every condition of a test is tried left to right and the test stops at the
// first that fails, so a failed test raises `depth` only as far as it read.

bool byte_is(Slices& s, std::uint64_t at, std::uint8_t value) {
  // A byte that is not held makes the test false instead of ending the reading with an error.
  const auto held = soft_view_at(s, at, 1);
  return held && (*held)[0] == value;
}

bool any_of_at(Slices& s, std::uint64_t at, std::initializer_list<std::string_view> patterns) {
  for (const std::string_view p : patterns) {
    if (matches_at(s, at, p)) return true;
  }
  return false;
}

bool jpeg(Slices& s, const Tip&) { return matches_at(s, 0, "\xFF\xD8\xFF"sv); }
bool png(Slices& s, const Tip&) { return matches_at(s, 0, "\x89PNG\r\n\x1A\n"sv); }
bool gif(Slices& s, const Tip&) { return any_of_at(s, 0, {"GIF87a", "GIF89a"}); }

bool bmp(Slices& s, const Tip&) {
  // Two letters are weak evidence, so the header size must also be a listed one: 40 passes, 41
  // does not. If it is not held, the later tests still get their turn.
  if (!matches_at(s, 0, "BM")) return false;
  const auto header = read_u32le(s, 14);
  if (!header) return false;
  constexpr std::uint32_t sizes[] = {12, 40, 52, 56, 64, 108, 124};
  return std::find(std::begin(sizes), std::end(sizes), *header) != std::end(sizes);
}

bool riff(Slices& s, const Tip&) { return matches_at(s, 0, "RIFF"); }
// The sv suffix keeps the NUL bytes. As a plain literal, "II*\0" would shrink to three characters
// and match more files.
bool tiff(Slices& s, const Tip&) { return any_of_at(s, 0, {"II*\0"sv, "MM\0*"sv}); }
bool psd(Slices& s, const Tip&) { return matches_at(s, 0, "8BPS"); }

bool iso_media(Slices& s, const Tip&) {
  if (matches_at(s, 4, "ftyp")) return true;
  if (!any_of_at(s, 4, {"free", "mdat", "moov", "pnot", "skip", "wide"})) return false;
  const auto first = read_u32be(s, 0);
  if (!first) return false;
  // Without ftyp the first box needs a plausible size: 0 runs to the end of the file, 1 means a
  // 64-bit size follows, and any other must cover its own 8-byte header and fit in the file.
  return *first == 0 || *first == 1 || (*first >= 8 && *first <= s.size);
}

bool matroska(Slices& s, const Tip&) { return matches_at(s, 0, "\x1A\x45\xDF\xA3"sv); }
bool flv(Slices& s, const Tip&) { return matches_at(s, 0, "FLV\x01"sv); }
bool asf(Slices& s, const Tip&) {
  return matches_at(s, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv);
}
bool realmedia(Slices& s, const Tip&) { return matches_at(s, 0, ".RMF"); }
bool ogg(Slices& s, const Tip&) { return matches_at(s, 0, "OggS"); }
bool flac(Slices& s, const Tip&) { return matches_at(s, 0, "fLaC"); }

bool mp3(Slices& s, const Tip&) {
  if (matches_at(s, 0, "ID3")) return true;
  if (is_adts(s, 0)) return true;
  // One frame header can occur by chance, so a second must stand exactly where the first frame's
  // length ends.
  const FrameHeader first = read_frame_header(s, 0);
  return first.valid && read_frame_header(s, first.length).valid;
}

bool au(Slices& s, const Tip&) { return matches_at(s, 0, ".snd"); }
bool aiff(Slices& s, const Tip&) { return matches_at(s, 0, "FORM") && any_of_at(s, 8, {"AIFF", "AIFC"}); }
bool mpeg(Slices& s, const Tip&) { return any_of_at(s, 0, {"\0\0\x01\xBA"sv, "\0\0\x01\xB3"sv}); }
bool mpegts(Slices& s, const Tip&) { return is_mpegts(s); }
bool table(Slices& s, const Tip&) { return match_signature(s).has_value(); }
// Needs tip.text, which scout_slices sets before the first test runs.
bool svg(Slices& s, const Tip& tip) { return tip.text && is_svg(s, tip); }

// The RIFF form dispatch. A declared size that reaches past the file marks
// it cut short and the reading goes on.
Outcome read_riff(Slices& s, Tip& tip) {
  const auto declared = read_u32le(s, 4);
  if (!declared) return declared.error();
  // The declared size leaves out the first 8 bytes. Widening before the sum matters: FFFFFFF8 + 8
  // would wrap to 0 in 32 bits and seem to fit.
  if (*declared != 0xFFFFFFFFu && std::uint64_t{*declared} + 8 > s.size) tip.chopped = true;
  const auto form = view_at(s, 8, 4);
  if (!form) return form.error();
  const std::string_view name(reinterpret_cast<const char*>(form->data()), form->size());
  if (name == "AVI ") return parse_avi(s, tip);
  // The MPEG data is looked for from 12, just after the form name.
  if (name == "CDXA") return parse_mpeg(s, tip, 12);
  if (name == "WAVE") return parse_wav(s, tip, s.size);
  if (name == "WEBP") return parse_webp(s, tip);
  tip.format = "riff";
  return Outcome::signature_only();
}

Outcome name_mpegts(Slices&, Tip& tip) {
  tip.format = "mpegts";
  tip.kind = "video";
  return Outcome::signature_only();
}

Outcome name_from_table(Slices& s, Tip& tip) {
  // The test gave only yes or no, so the table is searched again for the row itself.
  const auto row = match_signature(s);
  if (row) {
    tip.format = row->format;
    tip.kind = row->kind;
  }
  return Outcome::signature_only();
}

// Order decides ties: a transport stream is named before the signature table is asked. Lambdas
// without captures supply the extra argument some readers take.
constexpr SignatureTest order[] = {
    {"jpeg", jpeg, parse_jpeg},
    {"png", png, parse_png},
    {"gif", gif, parse_gif},
    {"bmp", bmp, parse_bmp},
    {"riff", riff, read_riff},
    {"tiff", tiff, parse_tiff_picture},
    {"psd", psd, parse_psd},
    {"iso media", iso_media, walk_iso_media},
    {"matroska", matroska, walk_matroska},
    {"flv", flv, walk_flv},
    {"asf", asf, parse_asf},
    {"realmedia", realmedia, parse_realmedia},
    {"ogg", ogg, parse_ogg},
    {"flac", flac, [](Slices& s, Tip& t) { return parse_flac(s, t, 0); }},
    {"mp3", mp3, [](Slices& s, Tip& t) { return parse_mp3(s, t, s.size); }},
    {"au", au, parse_au},
    {"aiff", aiff, parse_aiff},
    {"mpeg", mpeg, [](Slices& s, Tip& t) { return parse_mpeg(s, t, 0); }},
    {"mpegts", mpegts, name_mpegts},
    {"signature table", table, name_from_table},
    {"svg", svg, parse_svg},
};

constexpr std::uint64_t most32 = std::numeric_limits<std::uint32_t>::max();

// What the reading's end says in the Tip; answers the wanted window, if any.
std::optional<std::uint64_t> record_outcome(const Outcome& outcome, bool had_window, std::uint64_t size, Tip& tip) {
  Reading& r = tip.reading;
  switch (outcome.kind) {
    case OutcomeKind::Parsed:
      r.parsed = true;
      return std::nullopt;
    case OutcomeKind::SignatureOnly:
      r.details = "signature only";
      return std::nullopt;
    case OutcomeKind::Limit:
      break;
    case OutcomeKind::NotInSlices:
      r.parsed = true;
      r.trouble = true;
      r.details = outcome.message;
      // An offset at or past the size can never be supplied, so the file is cut short. Below the
      // size a window could help, but it is asked for just once: with a window already given, the
      // reading ends here.
      if (outcome.offset >= size) {
        tip.chopped = true;
      } else if (!had_window) {
        return outcome.offset;
      }
      return std::nullopt;
    case OutcomeKind::Malformed:
      tip.corrupted = true;
      break;
    case OutcomeKind::PastTheEnd:
      tip.chopped = true;
      break;
  }
  r.parsed = true;
  r.trouble = true;
  r.details = outcome.message;
  return std::nullopt;
}

// w x n / d in 128 bits, rounded down; none when it does not fit in 32 bits.
std::optional<std::uint32_t> scaled(std::uint32_t w, std::uint64_t n, std::uint64_t d) {
  __extension__ using Wide = unsigned __int128;
  // At most 96 bits, since w has 32 and n has 64. The caller keeps d from being zero.
  const Wide product = static_cast<Wide>(w) * n / d;
  if (product > most32) return std::nullopt;
  return static_cast<std::uint32_t>(product);
}

}  // namespace

void finish_tip(Tip& tip, std::uint64_t depth) {
  const Size raster = tip.raster;
  const auto [n, d] = tip.pixel_aspect;
  tip.display = raster;
  // Only the side that grows is scaled, so the display is never smaller than the raster: 16/15
  // turns a width of 720 into 768, and 8/9 turns a height of 480 into 540. When scaled gives none,
  // the side keeps its raster value.
  if (n > d && d != 0) {
    if (const auto wide = scaled(raster.width, n, d)) tip.display.width = *wide;
  } else if (d > n && n != 0) {
    if (const auto high = scaled(raster.height, d, n)) tip.display.height = *high;
  }
  // The turn follows the scaling because the pixel aspect belongs to the raster as stored. A
  // second call would turn the raster back.
  if (tip.orientation >= 5 && tip.orientation <= 8) {
    std::swap(tip.raster.width, tip.raster.height);
    std::swap(tip.display.width, tip.display.height);
  }
  if (tip.display != tip.raster) tip.aspect = tip.display;
  tip.taken = choose_taken(tip.dates, tip.kind);
  tip.reading.depth = static_cast<std::uint32_t>(std::min(depth, most32));
}

std::span<const SignatureTest> signature_order() { return order; }

bool is_mpegts(Slices& s) {
  return (byte_is(s, 0, 0x47) && byte_is(s, 188, 0x47) && byte_is(s, 376, 0x47)) ||
         (byte_is(s, 4, 0x47) && byte_is(s, 196, 0x47) && byte_is(s, 388, 0x47));
}

Scouted scout_slices(Bytes tip_bytes, std::optional<Window> window, std::uint64_t size) {
  Slices slices{tip_bytes, window ? window->bytes : Bytes{}, window ? window->offset : 0, size, 0};
  Scouted out;
  Tip& tip = out.tip;
  // Counted straight from the bytes, not through the slices, so this does not raise the depth.
  tip.reading.counts = count_byte_classes(tip_bytes);
  const TextOrBinary classed = text_or_binary(tip_bytes, tip.reading.counts);
  tip.text = classed.text;
  tip.binary = classed.binary;
  tip.reading.reads = window ? 2 : 1;

  if (tip_bytes.empty()) {
    tip.reading.details = "empty";
  } else {
    for (const SignatureTest& test : order) {
      if (!test.matches(slices, tip)) continue;
      const Outcome outcome = test.read(slices, tip);
      out.wanted_offset = record_outcome(outcome, window.has_value(), size, tip);
      // The first match is final: a reader that fails does not pass the file on to later tests.
      break;
    }
  }
  finish_tip(tip, slices.depth);
  return out;
}

}  // namespace tarvo::scout
