// The real program on the real console, with one fault the kernel cannot make
// on demand: the disk fills the first time every file is closed. That first
// time is the trap's own close, so any failed run (a missing WINGLORE.DAT,
// say) ends in the fatal report and, at a terminal, in its key wait.

#include <string>
#include <string_view>

#include "errors/error_code.h"
#include "errors/failure.h"
#include "host/forwarding_host.h"
#include "host/system_host.h"
#include "run/run_program.h"

namespace winglore {
namespace {

class DiskFullOnFirstCloseAll : public ForwardingHost {
 public:
  using ForwardingHost::ForwardingHost;

  void CloseAllFiles() override {
    ForwardingHost::CloseAllFiles();
    if (has_failed_) return;
    has_failed_ = true;
    RaiseError(kDiskFull, Place::kCloseWriting);
  }

 private:
  bool has_failed_ = false;
};

}  // namespace
}  // namespace winglore

int main(int argc, char** argv) {
  winglore::Host& console = winglore::SystemHost(argc, argv);
  winglore::DiskFullOnFirstCloseAll host(console);
  winglore::RunProgram(host);
  return 0;
}
