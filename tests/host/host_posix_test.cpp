// The POSIX host: how system errors become run-time error numbers.
#include <gtest/gtest.h>

#include <cerrno>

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

}  // namespace
