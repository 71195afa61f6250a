// Holds a file open the way another program on the board might, until its
// standard input ends:
//   hold_file exclusive NAME      reads it, shares it with no one
//   hold_file shared-writer NAME  writes it, lets others read and write
// Prints "held" once the file is open, or "failed" and the error.

#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold_file exclusive|shared-writer NAME\n");
    return 2;
  }
  const bool is_exclusive = std::strcmp(argv[1], "exclusive") == 0;
  const HANDLE file =
      ::CreateFileA(argv[2], is_exclusive ? GENERIC_READ : GENERIC_WRITE,
                    is_exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("failed %lu\n", ::GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  char input;
  DWORD got = 0;
  while (
      ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &input, 1, &got, nullptr) &&
      got == 1) {
  }
  ::CloseHandle(file);
  return 0;
}
