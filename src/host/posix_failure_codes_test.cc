#include "host/posix_failure_codes.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace winglore {
namespace {

using Op = FileOperation;

TEST(SystemFailure, MapsEachOperationsErrnoToItsCode) {
  struct Case {
    Op operation;
    SystemFailure failure;
    ErrorCode code;
  };
  const Case cases[] = {
    {Op::kOpenForReading, {ENOENT}, 53},
    {Op::kOpenForReading, {EMFILE}, 53},  // no free handle
    {Op::kOpenForReading, {ENFILE}, 53},
    {Op::kOpenForReading, {ENOENT, false, true}, 76},  // directory missing
    {Op::kOpenForReading, {ENOTDIR}, 76},
    {Op::kOpenForReading, {EACCES}, 75},
    {Op::kOpenForReading, {EPERM}, 75},
    {Op::kOpenForReading, {EISDIR}, 75},
    {Op::kOpenForReading, {EIO}, 57},
#if defined(ENOMEDIUM) && defined(EMEDIUMTYPE)
    {Op::kOpenForReading, {ENOMEDIUM}, 71},
    {Op::kOpenForReading, {EMEDIUMTYPE}, 72},
#endif
    {Op::kRead, {EIO}, 57},
    {Op::kRead, {EISDIR}, 75},
    {Op::kRead, {EINVAL}, 75},
    {Op::kRead, {EINVAL, true}, 57},  // a character device
    {Op::kCreate, {ENOENT}, 76},
    {Op::kCreate, {ENOTDIR}, 76},
    {Op::kCreate, {EACCES}, 75},
    {Op::kCreate, {EPERM}, 75},
    {Op::kCreate, {EISDIR}, 75},
    {Op::kCreate, {EROFS}, 70},    // write-protected medium
    {Op::kCreate, {ETXTBSY}, 70},  // another process's claim
    {Op::kCreate, {ENOSPC}, 67},   // no room for the entry
    {Op::kCreate, {EDQUOT}, 67},
    {Op::kCreate, {EMFILE}, 67},
    {Op::kCreate, {EINVAL}, 67},
    {Op::kCreate, {ENAMETOOLONG}, 64},  // past the host's path limit
    {Op::kReopenCreated, {ENOENT}, 53},
    {Op::kReopenCreated, {EACCES}, 75},
    {Op::kWrite, {0}, 61},  // took fewer bytes than given
    {Op::kWrite, {ENOSPC}, 61},
    {Op::kWrite, {EDQUOT}, 61},
    {Op::kWrite, {EFBIG}, 61},  // a file-size limit
    {Op::kWrite, {EROFS}, 70},
    {Op::kWrite, {EIO}, 25},  // a write fault
    {Op::kWrite, {EINVAL, true}, 57},
    {Op::kWrite, {EBADF}, 75},
    {Op::kClose, {ENOSPC}, 61},
    {Op::kClose, {EFBIG}, 61},
    {Op::kClose, {EIO}, 25},
    {Op::kClose, {EBADF}, 75},
    {Op::kDelete, {ENOENT}, 53},
    {Op::kDelete, {ENOTDIR}, 53},
    {Op::kDelete, {EBUSY}, 53},
    {Op::kDelete, {EACCES}, 75},
    {Op::kDelete, {EPERM}, 75},
    {Op::kDelete, {EISDIR}, 75},
    {Op::kDelete, {EROFS}, 70},
    // A loop of symbolic links, on every operation.
    {Op::kOpenForReading, {ELOOP}, 75},
    {Op::kRead, {ELOOP}, 75},
    {Op::kCreate, {ELOOP}, 75},
    {Op::kReopenCreated, {ELOOP}, 75},
    {Op::kWrite, {ELOOP}, 75},
    {Op::kClose, {ELOOP}, 75},
    {Op::kDelete, {ELOOP}, 75},
    {Op::kCreate, {ENXIO}, 75},  // a FIFO without a reader, a socket
    // Another run's claim on the event file, still held after the wait.
    {Op::kOpenForReading, {EWOULDBLOCK}, 70},
    {Op::kOpenForReading, {ENOLCK}, 53},  // no lock to be had at all
    // A library call that could not allocate, whatever it was doing.
    {Op::kOpenForReading, {ENOMEM}, 14},
    {Op::kRead, {ENOMEM}, 14},
    {Op::kCreate, {ENOMEM}, 14},
    {Op::kWrite, {ENOMEM}, 14},
    {Op::kDelete, {ENOMEM}, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "operation " << static_cast<int>(c.operation) << " errno "
                 << c.failure.error);
    EXPECT_EQ(c.code, CodeForSystemFailure(c.operation, c.failure));
  }
}

TEST(SystemFailure, RaisesAtTheOperationsPlace) {
  try {
    RaiseSystemFailure(Op::kWrite, {ENOSPC});
    FAIL() << "nothing raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(kDiskFull, failure.code());
    EXPECT_EQ(Place::kWrite, failure.place());
  }
}

}  // namespace
}  // namespace winglore
