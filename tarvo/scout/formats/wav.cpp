// WAV files (RIFF form WAVE): the byte rate of the format chunk and the size
// of the data chunk.
#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/running_time.h"

namespace tarvo::scout {
namespace {

constexpr std::uint32_t most_chunks = 256;

struct Chunk {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
};

// The first chunk of this id from offset 12, looking at 256 chunks at most.
Read<Chunk> find_chunk(Slices& s, std::string_view id) {
  std::uint64_t p = 12;
  for (std::uint32_t chunks = 0; chunks < most_chunks; ++chunks) {
    const auto size_at = offset_sum(p, 4);
    if (!size_at) return Outcome::overflow();
    const auto code = view_at(s, p, 4);
    if (!code) return code.error();
    const auto size = read_u32le(s, *size_at);
    if (!size) return size.error();
    if (std::equal(code->begin(), code->end(), as_bytes(id).begin())) return Chunk{p, *size};
    const auto next = offset_sum(p, 8ull + *size + (*size & 1u));
    if (!next) return Outcome::overflow();
    p = *next;
  }
  return Outcome::limit("more chunks than the walk allows");
}

}  // namespace

Outcome parse_wav(Slices& s, Tip& tip, std::uint64_t file_size) {
  tip.format = "wav";
  tip.kind = "audio";
  const auto format = find_chunk(s, "fmt ");
  if (!format) return format.error();
  const auto rate_at = offset_sum(format->offset, 16);
  if (!rate_at) return Outcome::overflow();
  const auto byte_rate = read_u32le(s, *rate_at);
  if (!byte_rate) return byte_rate.error();

  const auto data = find_chunk(s, "data");
  if (!data) return data.error();
  if (data->size == 0 || data->size == 0xFFFFFFFFu) return Outcome::limit("a data size the writer never filled in");
  const auto data_end = offset_sum(data->offset, 8ull + data->size);
  if (!data_end) return Outcome::overflow();
  // A data chunk that claims more than the file holds: cut short, but its
  // claim still gives the running time.
  if (*data_end > file_size) tip.chopped = true;
  if (*byte_rate == 0) return Outcome::malformed("no byte rate");
  set_seconds(tip, static_cast<double>(data->size) / static_cast<double>(*byte_rate));
  return Outcome::parsed();
}

}  // namespace tarvo::scout
