// The program as it ships, over the same core and the same host, with one
// difference: a run waits a second, not a minute, for another run's claim on
// the event file, so a test can see the wait run out.

#include <chrono>

#include "host/posix_host.h"
#include "run/run_program.h"

int main(int argc, char** argv) {
  winglore::PosixHost host(argc, argv, std::chrono::seconds(1));
  winglore::RunProgram(host);
  return 0;
}
