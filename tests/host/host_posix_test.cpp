// The POSIX host: how system errors become run-time error numbers, what an
// arriving keyboard interruption raises, and that it ends a read at any
// moment.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <sys/select.h>
#include <unistd.h>

#include "console/core.hpp"
#include "console/host.hpp"
#include "console/host_posix.hpp"

// The host's looks at a stream go through here (the test is linked with
// --wrap=pselect): after a look that found the stream ready, `after_ready`
// runs once, as if something else happened just then.
std::function<void()> after_ready;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> looks{0};
// The write end of the pipe that a late writer sends one more byte into.
volatile std::sig_atomic_t late_pipe = -1;

// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __real_pselect(int n, fd_set* r, fd_set* w, fd_set* x, const timespec* t,
                              const sigset_t* m);
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __wrap_pselect(int n, fd_set* r, fd_set* w, fd_set* x, const timespec* t,
                              const sigset_t* m) {
  const int ready = __real_pselect(n, r, w, x, t, m);
  ++looks;
  if (ready > 0 && after_ready) {
    const std::function<void()> now = std::move(after_ready);
    after_ready = nullptr;
    now();
  }
  return ready;
}

namespace {

TEST(ErrorNumbers, SystemErrorsMapToRunTimeErrors) {
  struct error_case {
    int e;
    std::uint16_t number;
  };
  constexpr error_case cases[] = {
      {ENOSPC, 101},      {EFBIG, 101},   {EACCES, 5},  {EPERM, 5},   {ENOENT, 2},
      {EMFILE, 4},        {ENFILE, 4},    {EBADF, 6},   {EIO, 162},   {ENXIO, 162},
      {EISDIR, 21},       {EPIPE, 32},    {EAGAIN, 11}, {EINVAL, 22}, {ENETDOWN, 162},
      {ENETUNREACH, 162}, {EISCONN, 162}, {0, 162},     {300, 162},   {255, 255},
  };
  for (const error_case& c : cases) {
    EXPECT_EQ(console::detail::run_time_error(console::host::failure_of(c.e)), c.number)
        << "errno " << c.e;
  }
}

// The handler that open installs marks the interruption for the requests and
// raises the library's flag, so that the next operation looks at it.
TEST(Interruption, ArrivalRaisesTheFlagAndIsPendingUntilAcknowledged) {
  std::signal(SIGINT, SIG_DFL);
  console::host::open(true);
  console::detail::attention.store(false);
  ASSERT_FALSE(console::host::interrupt_requested());
  ASSERT_EQ(std::raise(SIGINT), 0);
  EXPECT_TRUE(console::detail::attention.load());
  EXPECT_TRUE(console::host::interrupt_requested());
  console::host::acknowledge_interrupt();
  EXPECT_FALSE(console::host::interrupt_requested());
  EXPECT_TRUE(console::detail::attention.load()) << "the host never lowers the flag";
  console::host::open(false);  // the system's handling again for the rest
  std::signal(SIGINT, SIG_DFL);
}

// Started with the interruption ignored (a background job of a shell that
// has no job control), the run keeps it ignored: no handler is installed, not
// even for a moment.
TEST(Interruption, IgnoredOnEntryStaysIgnored) {
  std::signal(SIGINT, SIG_IGN);
  console::host::open(true);
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ASSERT_EQ(std::raise(SIGINT), 0);
  EXPECT_FALSE(console::host::interrupt_requested());
  console::host::open(false);
  std::signal(SIGINT, SIG_DFL);
}

// Standard input is a pipe shared with a second reader, which takes the
// bytes just after the host's look found them, and the interruption arrives
// at that moment too: the read must come back interrupted at once, not wait
// in the system for input that may never come. (Should it wait, a writer
// ends the wait after a while with one more byte, and the read returns that;
// it is an alarm, whose handler writes the byte, the read going on after it.)
TEST(Interruption, EndsAReadWhoseBytesASecondReaderTookAfterTheLook) {
  std::array<int, 2> pipe_ends{};
  ASSERT_EQ(::pipe(pipe_ends.data()), 0);
  const int saved_input = ::dup(0);
  ASSERT_GE(saved_input, 0);
  ASSERT_EQ(::dup2(pipe_ends[0], 0), 0);
  ASSERT_EQ(::write(pipe_ends[1], "abc", 3), 3);
  std::signal(SIGINT, SIG_DFL);
  console::host::open(true);
  after_ready = [&] {
    std::array<char, 8> taken{};
    static_cast<void>(::read(pipe_ends[0], taken.data(), taken.size()));  // the second reader
    std::raise(SIGINT);
  };
  looks = 0;
  late_pipe = pipe_ends[1];
  struct sigaction late_writer {};
  late_writer.sa_handler = [](int /*signal*/) { static_cast<void>(::write(late_pipe, "z", 1)); };
  sigemptyset(&late_writer.sa_mask);
  late_writer.sa_flags = SA_RESTART;
  ASSERT_EQ(sigaction(SIGALRM, &late_writer, nullptr), 0);
  ::alarm(2);
  std::array<std::uint8_t, 16> into{};
  const console::host::transfer t = console::host::read(into.data(), into.size());
  ::alarm(0);
  std::signal(SIGALRM, SIG_DFL);
  const bool looked = looks > 0;
  after_ready = nullptr;
  console::host::open(false);
  std::signal(SIGINT, SIG_DFL);
  ::dup2(saved_input, 0);
  ::close(saved_input);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  if (!looked) {
    GTEST_SKIP() << "the host's look goes to a call other than pselect here";
  }
  EXPECT_TRUE(t.interrupted) << "the interruption was held until more input came";
  EXPECT_EQ(t.count, 0U);
}

}  // namespace
