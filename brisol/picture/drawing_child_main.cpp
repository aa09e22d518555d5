/*
 * Serves requests from standard input one after another, until the input ends, stays quiet too
 * long or the allowed number of drawings is used up. The limits are parsed and the library loaded
 * first, then the fence goes up, and only after that is a request read, so drawing bytes are
 * parsed inside the fence. Each drawing is an exchange: the child answers its natural size, the
 * parent sends the size to draw at, and the child answers a head and the pixels. A refusal is an
 * ordinary answer and the loop goes on, while a malformed request ends the process.
 */
#include "brisol/picture/drawing_child_main.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brisol/picture/drawing_fence.h"
#include "brisol/picture/drawing_frames.h"
#include "brisol/picture/drawing_limits.h"
#include "brisol/picture/drawing_render.h"
#include "brisol/picture/rsvg_api.h"
#include "brisol/sandbox/sandbox_enter.h"

namespace brisol {
namespace {

// std::_Exit runs no destructors or exit handlers and need not flush streams, so the text is
// written straight to the descriptor first.
[[noreturn]] void leave(int code, std::string_view text = {}) {
  if (!text.empty()) {
    const std::string line = std::string(text) + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  }
  std::_Exit(code);
}

class InputFrames final : public FrameSource {
 public:
  // Fills the whole of `out` or returns false. A pipe may hand over fewer bytes than asked, so the
  // rest is read in further turns; input that ends part-way counts as a failure.
  bool read(std::span<std::uint8_t> out) override {
    while (!out.empty()) {
      const ssize_t n = ::read(STDIN_FILENO, out.data(), out.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out = out.subspan(static_cast<std::size_t>(n));
    }
    return true;
  }
};

// A pipe may take only part of the bytes, so the rest is sent in further turns. With SIGPIPE
// ignored, a closed pipe shows up here as a failed write.
void answer(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) leave(0);  // the parent is gone
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

void answer(std::string_view text) {
  answer(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void refuse(const DrawingFault& fault) { answer(refusal_answer(fault.kind, fault.text)); }

// The whole text must be a decimal number from 1 to 4294967295: "12" gives 12, while "12s", "-1",
// "0" and an empty text give nothing.
std::optional<std::uint32_t> number(const char* text) {
  if (text == nullptr) return std::nullopt;
  const std::string_view view(text);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc() || end != view.data() + view.size() || value == 0) return std::nullopt;
  return value;
}

DrawingLimits limits_from(int argc, const char* const* argv) {
  if (argc != 6) leave(2, "the request: expected the processor seconds, memory, idle seconds and drawings");
  const auto processor = number(argv[2]);
  const auto memory = number(argv[3]);
  const auto idle = number(argv[4]);
  const auto drawings = number(argv[5]);
  if (!processor || !memory || !idle || !drawings)
    leave(2, "the request: limits must be whole numbers above 0");
  DrawingLimits limits;
  limits.processor_seconds = *processor;
  // Megabytes to bytes, widened before the shift: 4096 becomes 4294967296, which 32 bits could not
  // hold.
  limits.memory_bytes = std::uint64_t{*memory} << 20;
  limits.idle_seconds = *idle;
  limits.drawings_per_child = *drawings;
  return limits;
}

// Whether a request arrives within the idle time.
bool request_comes(std::uint32_t idle_seconds) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&input, 1, static_cast<int>(idle_seconds) * 1000);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

// The kernel ends this process once this drawing has used its own
// processor time: the soft limit moves to what is used so far plus that.
void allow_processor_time(std::uint32_t seconds) {
  rusage used{};
  rlimit limit{};
  if (::getrusage(RUSAGE_SELF, &used) != 0 || ::getrlimit(RLIMIT_CPU, &limit) != 0)
    leave(3, "sandbox: limits");
  // The kernel counts processor time over the process's whole life, in whole seconds here: 3.2 s
  // user and 1.1 s system give 3 + 1 + 1 = 5, so an allowance of 10 sets the limit to 15.
  const auto so_far = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1);
  limit.rlim_cur = std::min(limit.rlim_max, so_far + seconds);
  if (::setrlimit(RLIMIT_CPU, &limit) != 0) leave(3, "sandbox: limits");
}

void draw_one(const HeldDrawing& drawing, PictureSize size, const DrawingLimits& limits) {
  const std::uint64_t bytes = std::uint64_t{size.width} * size.height * 4;
  if (bytes > limits.memory_bytes) return refuse({RefusalKind::memory, "the pixels alone pass the limit"});
  std::vector<std::uint8_t> pixels;
  try {
    pixels.resize(bytes);
  } catch (const std::bad_alloc&) {
    return refuse({RefusalKind::memory, "out of memory"});
  }
  // The head is sent only after drawing succeeded, so a refusal never follows half an answer.
  if (auto drawn = drawing.draw(size, pixels); !drawn) return refuse(drawn.error());
  answer(pixels_answer_head(size));
  answer(pixels);
}

}  // namespace

void drawing_child_main(int argc, const char* const* argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const DrawingLimits limits = limits_from(argc, argv);
  if (auto library = rsvg_library(); !library) leave(4, library.error());

  SandboxFence fence;
  fence.readable = drawing_readable_paths();
  fence.memory_bytes = limits.memory_bytes;
  fence.processor_seconds = child_processor_seconds(limits);
  if (auto entered = sandbox_enter(fence); !entered) leave(3, entered.error());

  InputFrames input;
  // Refused and undrawn requests count too, since `continue` still runs the increment.
  for (std::uint32_t drawn = 0; drawn < limits.drawings_per_child; ++drawn) {
    if (!request_comes(limits.idle_seconds)) leave(0);
    DrawingRequest request = read_drawing_request(input, limits.drawing_bytes);
    if (request.kind == DrawingRequest::Kind::ended) leave(0);
    if (request.kind != DrawingRequest::Kind::drawing) leave(2, "the request: not a drawing");
    allow_processor_time(limits.processor_seconds);
    auto drawing = HeldDrawing::read(request.drawing);
    request.drawing = {};
    if (!drawing) {
      refuse(drawing.error());
      continue;
    }
    answer(size_answer(drawing->natural_size()));
    const DrawingRequest size = read_drawing_request(input, limits.drawing_bytes);
    if (size.kind == DrawingRequest::Kind::ended) leave(0);
    if (size.kind != DrawingRequest::Kind::draw_at) leave(2, "the request: not a size to draw at");
    // Nothing is answered for 0 by 0; the next thing read is a new request.
    if (size.size.width == 0 && size.size.height == 0) continue;  // left undrawn
    draw_one(*drawing, size.size, limits);
  }
  leave(0);
}

}  // namespace brisol
