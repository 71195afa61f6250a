#include "host/read_ahead.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace winglore {
namespace {

// A file the read-ahead fills from, which remembers what it was asked for.
struct RecordingFile {
  std::size_t operator()(char* into, std::size_t capacity) {
    requests.push_back(capacity);
    if (fail_next) {
      fail_next = false;
      throw std::runtime_error("read fault");
    }
    const std::size_t count = std::min(capacity, content.size() - offset);
    content.copy(into, count, offset);
    offset += count;
    return count;
  }

  std::string content;
  std::size_t offset = 0;
  bool fail_next = false;
  std::vector<std::size_t> requests;
};

std::string Pattern(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += static_cast<char>(i % 251);
  return text;
}

// The reader's 512-byte blocks do not divide the file: the last block of
// each 64 KiB is cut short, and the bytes still come back whole and in order.
TEST(ReadAhead, AsksTheFileFor64KiBAtATime) {
  RecordingFile file;
  file.content = Pattern(2 * ReadAhead::kSize + 1000);
  ReadAhead read_ahead;
  std::string read_back;
  char block[500];
  while (const std::size_t got = read_ahead.Take(block, sizeof block, file)) {
    read_back.append(block, got);
  }
  EXPECT_EQ(file.content, read_back);
  EXPECT_EQ(std::vector<std::size_t>(4, ReadAhead::kSize), file.requests);
}

TEST(ReadAhead, AsksAgainAfterAFailedFill) {
  RecordingFile file;
  file.content = "07-04 1910 An event.\r\n";
  file.fail_next = true;
  ReadAhead read_ahead;
  char block[512];
  EXPECT_THROW(read_ahead.Take(block, sizeof block, file), std::runtime_error);
  ASSERT_EQ(file.content.size(), read_ahead.Take(block, sizeof block, file));
  EXPECT_EQ(file.content, std::string(block, file.content.size()));
}

}  // namespace
}  // namespace winglore
