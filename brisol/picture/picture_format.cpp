/*
 * Compares the head with fixed signatures in turn, the first match deciding, and leaves the
 * drawing test, which has no fixed bytes to compare, for last.
 */
#include "brisol/picture/picture_format.h"

#include <algorithm>
#include <array>

#include "brisol/picture/drawing_prolog.h"

namespace brisol {
namespace {

template <std::size_t N>
bool begins(std::span<const std::uint8_t> head, const std::array<std::uint8_t, N>& magic) {
  // The size test comes first because std::equal reads N bytes of head unchecked.
  return head.size() >= N && std::equal(magic.begin(), magic.end(), head.begin());
}

}  // namespace

PictureFormat picture_format(std::span<const std::uint8_t> head) {
  if (begins(head, std::array<std::uint8_t, 3>{0xFF, 0xD8, 0xFF})) return PictureFormat::jpeg;
  if (begins(head, std::array<std::uint8_t, 8>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) {
    return PictureFormat::png;
  }
  // Classic and BigTIFF, in either byte order.
  if (begins(head, std::array<std::uint8_t, 4>{'I', 'I', 42, 0}) ||
      begins(head, std::array<std::uint8_t, 4>{'M', 'M', 0, 42}) ||
      begins(head, std::array<std::uint8_t, 4>{'I', 'I', 43, 0}) ||
      begins(head, std::array<std::uint8_t, 4>{'M', 'M', 0, 43})) {
    return PictureFormat::tiff;
  }
  // "BM" and a header size that a bitmap can have.
  if (head.size() >= 18 && head[0] == 'B' && head[1] == 'M') {
    // Little-endian whatever the host: bytes 40, 0, 0, 0 give 40.
    const std::uint32_t header = std::uint32_t{head[14]} | (std::uint32_t{head[15]} << 8) |
                                 (std::uint32_t{head[16]} << 16) | (std::uint32_t{head[17]} << 24);
    // Text that merely starts with BM fails here: four spaces read as 0x20202020, far above 124,
    // so the drawing test still runs.
    if (header == 12 || header == 16 || (header >= 40 && header <= 124)) return PictureFormat::bmp;
  }
  if (drawing_prolog(head).drawing) return PictureFormat::svg;
  return PictureFormat::unknown;
}

}  // namespace brisol
