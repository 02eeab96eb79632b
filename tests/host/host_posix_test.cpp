// The POSIX host: how system errors become run-time error numbers, and what
// an arriving keyboard interruption raises.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "console/core.hpp"
#include "console/host.hpp"
#include "console/host_posix.hpp"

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
    EXPECT_EQ(console::host::error_number(c.e), c.number) << "errno " << c.e;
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

}  // namespace
