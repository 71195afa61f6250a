#include "host/system_host.h"
#include "run/run_program.h"

int main(int argc, char** argv) {
  winglore::RunProgram(winglore::SystemHost(argc, argv));
  // Board event scripts run utilities in sequence and rely on status 0; the
  // transcript tells the ends apart.
  return 0;
}
