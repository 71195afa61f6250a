#include <string_view>
#include <vector>

#include "check/run_check.h"
#include "host/system_host.h"

int main(int argc, char** argv) {
  // The options as the system's C runtime splits them: the command tail
  // rules of DOS are the program's own, not its checker's.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return winglore::RunCheck(winglore::SystemHost(argc, argv), arguments);
}
