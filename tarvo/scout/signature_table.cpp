/*
 * Walks a fixed table from the top and answers the first row whose magic stands at offset 0.
 */
#include "tarvo/scout/signature_table.h"

using namespace std::string_view_literals;

namespace tarvo::scout {
namespace {

// In the order they are tried.
constexpr SignatureRow rows[] = {
    {"MAC "sv, "ape", "audio"},
    {"wvpk"sv, "wavpack", "audio"},
    {"#!AMR"sv, "amr", "audio"},
    {"Creative Voice File"sv, "voc", "audio"},
    {"MThd"sv, "midi", "audio"},
    {"\x0B\x77"sv, "ac3", "audio"},
    {"FWS"sv, "swf", ""},
    {"CWS"sv, "swf", ""},
    {"PK\x03\x04"sv, "zip", ""},
    {"Rar!"sv, "rar", ""},
    {"7z\xBC\xAF\x27\x1C"sv, "7z", ""},
    {"\x1F\x8B"sv, "gzip", ""},
    {"%PDF"sv, "pdf", ""},
    {"MZ"sv, "exe", ""},
    {"SQLite format 3"sv, "sqlite", ""},
};

}  // namespace

std::optional<SignatureRow> match_signature(Slices& slices) {
  for (const SignatureRow& row : rows) {
    // A magic longer than the held bytes just fails to match: a 2-byte file "MZ" passes over the
    // 4-byte "MAC " and still reaches its own row.
    if (matches_at(slices, 0, row.magic)) return row;
  }
  return std::nullopt;
}

}  // namespace tarvo::scout
