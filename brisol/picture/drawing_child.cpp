#include "brisol/picture/drawing_child.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <optional>

#include "brisol/picture/drawing_child_main.h"
#include "brisol/picture/drawing_fence.h"
#include "brisol/picture/drawing_frames.h"
#include "brisol/picture/imaging_failure.h"
#include "brisol/sandbox/lasting_thread.h"
#include "brisol/sandbox/sandbox_child.h"
#include "plim/os_error.h"
#include "plim/tick_text.h"
#include "plim/unique_fd.h"

namespace brisol {

using Clock = std::chrono::steady_clock;

struct KeptDrawingChild {
  SandboxChild child;
  plim::UniqueFd answers;  // the child's standard output
  std::uint32_t drawn = 0;
  Clock::time_point last_used = Clock::now();
  std::optional<std::uint32_t> exit_code;  // once reaped
};

namespace {

constexpr std::size_t error_tail_limit = 4096;
constexpr std::size_t kept_children = 4;

// The child's two outputs and its input, under one deadline: answers are
// read, requests written, and what the child says on its standard error
// kept (its last few kilobytes) all the while, so that it never waits on a
// full pipe.
class ChildChannel final : public FrameSource {
 public:
  enum class Ended { no, timed_out, closed, failed };

  ChildChannel(KeptDrawingChild& child, Clock::time_point deadline) : child_(child), deadline_(deadline) {}

  bool read(std::span<std::uint8_t> out) override { return move(out.data(), out.size(), false); }
  // A child that is gone fails the write (EPIPE) instead of ending this
  // process with SIGPIPE.
  bool write(std::string_view bytes) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    const bool written =
        move(reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes.data())), bytes.size(), true);
    if (!written && !sigismember(&before, SIGPIPE)) {
      const timespec now{0, 0};
      while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written;
  }

  Ended ended() const { return ended_; }
  const std::string& error_tail() const { return tail_; }

  // What is left on its standard error once it has ended, within the deadline.
  void drain_errors() {
    while (child_.child.errors && take_errors()) {
    }
  }

 private:
  bool take_errors() {
    pollfd ready{child_.child.errors.get(), POLLIN, 0};
    if (::poll(&ready, 1, remaining()) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(child_.child.errors.get(), buffer, sizeof buffer);
    if (n <= 0) {
      if (n == 0 || errno != EINTR) child_.child.errors.reset();
      return false;
    }
    tail_.append(buffer, static_cast<std::size_t>(n));
    if (tail_.size() > error_tail_limit) tail_.erase(0, tail_.size() - error_tail_limit);
    return true;
  }

  int remaining() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
  }

  bool move(std::uint8_t* data, std::size_t size, bool writing) {
    const int fd = writing ? child_.child.input.get() : child_.answers.get();
    while (size > 0) {
      pollfd ready[2] = {{fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0},
                         {child_.child.errors ? child_.child.errors.get() : -1, POLLIN, 0}};
      const int count = ::poll(ready, 2, remaining());
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return stop(Ended::failed);
      if (count == 0) return stop(Ended::timed_out);
      if (ready[1].revents != 0) take_errors();
      if (ready[0].revents == 0) continue;
      const ssize_t n = writing ? ::write(fd, data, size) : ::read(fd, data, size);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return stop(Ended::closed);
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool stop(Ended why) {
    ended_ = why;
    return false;
  }

  KeptDrawingChild& child_;
  Clock::time_point deadline_;
  Ended ended_ = Ended::no;
  std::string tail_;
};

// Ends the child, if it still runs, and reaps it: its exit code (1 after our kill).
std::uint32_t end_child(KeptDrawingChild& child) {
  if (child.exit_code) return *child.exit_code;
  child.child.input.reset();
  (void)child_kill(child.child.process);  // it may have ended by itself
  const auto code = child_wait(child.child.process);
  child.exit_code = code ? *code : 0x80000000u | SIGKILL;
  return *child.exit_code;
}

bool tells_of_memory(std::string_view text) {
  for (const std::string_view words :
       {"memory allocation of", "failed to allocate", "out of memory", "Cannot allocate memory"}) {
    if (text.find(words) != std::string_view::npos) return true;
  }
  return false;
}

// The last line the child wrote on its standard error, made safe to show.
std::string last_error_line(const std::string& tail) {
  std::string_view rest = tail;
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == ' '))
    rest.remove_suffix(1);
  if (const auto end = rest.rfind('\n'); end != std::string_view::npos) rest.remove_prefix(end + 1);
  std::string line;
  for (const char c : rest.substr(0, 300))
    line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  return line;
}

// Why a child that did not answer did not: its limits, or how it ended.
std::string unanswered(const std::string& path, const DrawingLimits& limits, KeptDrawingChild& child,
                       ChildChannel& channel) {
  if (channel.ended() == ChildChannel::Ended::timed_out) {
    end_child(child);
    return fmt::format("thumbnail: {}: {}", path, took_too_long(limits.wall_seconds));
  }
  const std::uint32_t code = end_child(child);
  channel.drain_errors();
  const bool signalled = (code & 0x80000000u) != 0;
  const int signal = static_cast<int>(code & 0xFF);
  // The kernel's processor limits: the soft one signals, the hard one kills.
  if (signalled && (signal == SIGXCPU || signal == SIGKILL)) {
    return fmt::format("thumbnail: {}: {}", path, took_too_long(limits.processor_seconds));
  }
  if (tells_of_memory(channel.error_tail()))
    return fmt::format("thumbnail: {}: {}", path, needed_too_much(limits));
  std::string how = signalled ? fmt::format("signal {} ({})", signal,
                                            ::sigdescr_np(signal) ? ::sigdescr_np(signal) : "unknown")
                              : fmt::format("exit code {}", code);
  std::string text =
      fmt::format("thumbnail: {}: the drawing process ended before it answered, {}", path, how);
  if (const std::string line = last_error_line(channel.error_tail()); !line.empty()) text += "; " + line;
  return text;
}

std::string refused(const std::string& path, const DrawingLimits& limits, const DrawingAnswer& answer) {
  if (answer.refusal == RefusalKind::memory)
    return fmt::format("thumbnail: {}: {}", path, needed_too_much(limits));
  return imaging_failure_text(path, {last_error_line(answer.text), ImagingCode::bad_image});
}

// The failure of an answer that is not the one asked for.
std::string failed(const std::string& path, const DrawingLimits& limits, const DrawingAnswer& answer,
                   KeptDrawingChild& child, ChildChannel& channel) {
  if (answer.kind == DrawingAnswer::Kind::refused) return refused(path, limits, answer);
  if (answer.kind == DrawingAnswer::Kind::bad) {
    return fmt::format("thumbnail: {}: the drawing process answered badly, {}", path, answer.text);
  }
  return unanswered(path, limits, child, channel);
}

std::uint64_t pixel_bytes(PictureSize size) {
  const std::uint64_t area = std::uint64_t{size.width} * size.height;
  return area > UINT64_MAX / 4 ? UINT64_MAX : area * 4;
}

std::string own_executable() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return "vamu";
  path.resize(static_cast<std::size_t>(n));
  return path;
}

std::atomic<DrawingChildren*> process_children{nullptr};

void use_children(const std::string& program) {
  static std::once_flag once;
  // For the life of the process.
  std::call_once(once, [&] { process_children.store(new DrawingChildren(program)); });
}

}  // namespace

DrawingChildren::DrawingChildren(std::string program, DrawingLimits limits)
    : program_(std::move(program)), limits_(limits) {}

DrawingChildren::~DrawingChildren() {
  for (auto& child : idle_) end_child(*child);
}

std::size_t DrawingChildren::started() const {
  std::lock_guard held(lock_);
  return started_;
}

std::size_t DrawingChildren::kept() const {
  std::lock_guard held(lock_);
  return idle_.size();
}

std::unique_ptr<KeptDrawingChild> DrawingChildren::checkout(std::string& failure) {
  // A kept child is taken unless it has ended or is about to end itself
  // (it waits idle_seconds by its own clock, which starts before ours).
  const auto fresh_for =
      std::chrono::seconds(limits_.idle_seconds) - std::chrono::seconds(limits_.idle_seconds / 4 + 1);
  for (;;) {
    std::unique_ptr<KeptDrawingChild> kept;
    {
      std::lock_guard held(lock_);
      if (idle_.empty()) break;
      kept = std::move(idle_.back());
      idle_.pop_back();
    }
    if (Clock::now() - kept->last_used < fresh_for && !child_ended_within(kept->child.process, 0))
      return kept;
    end_child(*kept);
  }

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    failure = plim::last_os_error_text();
    return nullptr;
  }
  plim::UniqueFd answers(ends[0]);
  plim::UniqueFd answering(ends[1]);
  ChildStart start;
  start.program = program_;
  start.arguments = {drawing_child_argument, std::to_string(limits_.processor_seconds),
                     std::to_string(limits_.memory_bytes >> 20), std::to_string(limits_.idle_seconds),
                     std::to_string(limits_.drawings_per_child)};
  if (program_ == "/proc/self/exe") start.name = own_executable();
  start.environment = drawing_child_environment();
  std::optional<plim::Result<SandboxChild>> started;
  run_on_lasting_thread([&] { started.emplace(sandbox_start(start, std::move(answering))); });
  if (!*started) {
    failure = started->error();
    return nullptr;
  }
  {
    std::lock_guard held(lock_);
    ++started_;
  }
  // Requests are written under the deadline, never blocking.
  ::fcntl((*started)->input.get(), F_SETFL, ::fcntl((*started)->input.get(), F_GETFL) | O_NONBLOCK);
  return std::make_unique<KeptDrawingChild>(
      KeptDrawingChild{std::move(**started), std::move(answers), 0, Clock::now(), std::nullopt});
}

void DrawingChildren::checkin(std::unique_ptr<KeptDrawingChild> child) {
  child->last_used = Clock::now();
  if (++child->drawn < limits_.drawings_per_child) {
    std::lock_guard held(lock_);
    if (idle_.size() < kept_children) {
      idle_.push_back(std::move(child));
      return;
    }
  }
  end_child(*child);
}

plim::Result<Picture> DrawingChildren::draw(const std::string& path, std::span<const std::uint8_t> drawing,
                                            const SizeChooser& choose, std::uint64_t total_memory) {
  if (drawing.size() > limits_.drawing_bytes) {
    return plim::failure(fmt::format("thumbnail: {}: {}", path, too_large_to_draw(drawing.size(), limits_)));
  }
  std::string start_failure;
  std::unique_ptr<KeptDrawingChild> child = checkout(start_failure);
  if (!child)
    return plim::failure(
        fmt::format("thumbnail: {}: the drawing process could not start: {}", path, start_failure));
  // Whatever way this ends but a drawing, the child goes with it.
  struct Ending {
    std::unique_ptr<KeptDrawingChild>& child;
    ~Ending() {
      if (child) end_child(*child);
    }
  } ending{child};

  ChildChannel channel(*child, Clock::now() + std::chrono::seconds(limits_.wall_seconds));
  if (!channel.write(drawing_request(drawing)))
    return plim::failure(unanswered(path, limits_, *child, channel));
  const DrawingAnswer size = read_size_answer(channel);
  if (size.kind != DrawingAnswer::Kind::size)
    return plim::failure(failed(path, limits_, size, *child, channel));
  const PictureSize natural = size.size;
  if (natural.width == 0 || natural.height == 0) {
    return plim::failure(fmt::format("thumbnail: the library gave no size for this picture, {} by {}",
                                     natural.width, natural.height));
  }
  auto target = choose(natural);
  if (!target) return plim::failure(std::move(target.error()));
  const PictureSize drawn{std::max<std::uint32_t>(target->width, 1),
                          std::max<std::uint32_t>(target->height, 1)};

  // Measured by the pixels it would be drawn at, before the child is asked.
  const std::uint64_t need = pixel_bytes(drawn);
  if (need > total_memory / 2) {
    return plim::failure(
        fmt::format("thumbnail: {} by {} pixels would need {} to decode, more than half of this machine's {}",
                    drawn.width, drawn.height, plim::size_text(need), plim::size_text(total_memory)));
  }
  if (need > limits_.memory_bytes)
    return plim::failure(fmt::format("thumbnail: {}: {}", path, needed_too_much(limits_)));

  Picture picture;
  try {
    const std::size_t bytes = thumbnail_header_size + need;
    picture.storage.resize_and_overwrite(bytes, [bytes](char*, std::size_t) { return bytes; });
  } catch (const std::bad_alloc&) {
    return plim::failure(imaging_failure_text(path, os_imaging_failure(ENOMEM)));
  }
  if (!channel.write(draw_at_request(drawn)))
    return plim::failure(unanswered(path, limits_, *child, channel));
  const std::span<std::uint8_t> pixels(
      reinterpret_cast<std::uint8_t*>(picture.storage.data()) + thumbnail_header_size, need);
  const DrawingAnswer answer = read_pixels_answer(channel, drawn, pixels);
  if (answer.kind != DrawingAnswer::Kind::pixels)
    return plim::failure(failed(path, limits_, answer, *child, channel));
  picture.width = drawn.width;
  picture.height = drawn.height;
  picture.natural_width = natural.width;
  picture.natural_height = natural.height;
  checkin(std::move(child));
  return picture;
}

DrawingChildren* process_drawing_children() { return process_children.load(); }

void this_program_draws_in_its_child() { use_children("/proc/self/exe"); }

void draw_drawings_with(const std::string& program) { use_children(program); }

}  // namespace brisol
