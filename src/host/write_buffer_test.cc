#include "host/write_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace winglore {
namespace {

// A file system that takes what it is given, up to a room the test sets,
// and remembers every hand-over.
class RecordingTarget : public HandOverTarget {
 public:
  HandOverResult HandOver(std::string_view bytes) override {
    hand_overs.push_back(bytes.size());
    if (refusal != kNoError) return {0, refusal};
    const std::size_t taken = std::min(room - file.size(), bytes.size());
    file.append(bytes.substr(0, taken));
    return {taken, kNoError};
  }
  void Release() noexcept override { ++releases; }

  std::string file;
  std::size_t room = 1 << 20;
  ErrorCode refusal = kNoError;
  std::vector<std::size_t> hand_overs;
  int releases = 0;
};

ErrorCode RaisedCodeAt(const std::function<void()>& work,
                       Place expected_place) {
  try {
    work();
  } catch (const Failure& failure) {
    EXPECT_EQ(expected_place, failure.place());
    return failure.code();
  }
  return kNoError;
}

TEST(WriteBuffer, HandsAFullBufferOverOnlyWhenTheNextByteArrives) {
  RecordingTarget target;
  WriteBuffer buffer;
  buffer.Append(target, std::string(512, 'a'), Place::kWrite);
  EXPECT_TRUE(target.hand_overs.empty());
  buffer.Append(target, "b", Place::kWrite);
  buffer.Append(target, std::string(1100, 'c'), Place::kWrite);
  EXPECT_EQ((std::vector<std::size_t>{512, 512, 512}), target.hand_overs);
  buffer.Flush(target, Place::kCloseWriting);
  EXPECT_EQ((std::vector<std::size_t>{512, 512, 512, 77}), target.hand_overs);
  EXPECT_EQ(std::string(512, 'a') + "b" + std::string(1100, 'c'), target.file);
  // Nothing is held any more: a second flush hands nothing over.
  buffer.Flush(target, Place::kCloseWriting);
  EXPECT_EQ(4u, target.hand_overs.size());
  EXPECT_EQ(0, target.releases);
}

TEST(WriteBuffer, ShortHandOverIsAFullDiskThatReleasesTheFileFirst) {
  RecordingTarget target;
  target.room = 700;
  WriteBuffer buffer;
  buffer.Append(target, std::string(1000, 'x'), Place::kWrite);
  EXPECT_EQ(kDiskFull,
            RaisedCodeAt([&] { buffer.Flush(target, Place::kCloseWriting); },
                         Place::kCloseWriting));
  // The file keeps exactly what the file system took.
  EXPECT_EQ(std::string(700, 'x'), target.file);
  EXPECT_EQ(1, target.releases);
}

TEST(WriteBuffer, RefusedHandOverRaisesItsOwnCodeAtTheWrite) {
  RecordingTarget target;
  target.refusal = kPermissionDenied;
  WriteBuffer buffer;
  EXPECT_EQ(
      kPermissionDenied,
      RaisedCodeAt(
          [&] { buffer.Append(target, std::string(513, 'x'), Place::kWrite); },
          Place::kWrite));
  EXPECT_EQ(1, target.releases);
  EXPECT_TRUE(target.file.empty());
}

}  // namespace
}  // namespace winglore
