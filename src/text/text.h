#ifndef WINGLORE_TEXT_TEXT_H_
#define WINGLORE_TEXT_TEXT_H_

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

// Texts are plain 8-bit byte strings; equality is std::string_view's ==, which
// is exact: same length, same bytes, case-sensitive, nothing trimmed.
namespace winglore {

// The longest text the program handles.
inline constexpr std::size_t kMaxTextLength = 32767;

// Raised by the text operations themselves, so a fault of ours elsewhere (an
// index past a container's end, say) is never mistaken for one of theirs.
class TextLimitExceeded : public std::exception {
 public:
  enum class Kind {
    kTooLong,     // a text would grow past kMaxTextLength
    kOutOfRange,  // a substring's start or count outside its range
  };
  explicit TextLimitExceeded(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  const char* what() const noexcept override;

 private:
  Kind kind_;
};

// The 1-based substring: at most `count` bytes of `text` from position
// `start` on, empty when `start` lies past the end. A start below 1 or a
// negative count raises TextLimitExceeded.
std::string_view Mid(std::string_view text, long start, long count);

// Concatenates the pieces. A result longer than kMaxTextLength raises
// TextLimitExceeded; running out of memory throws std::bad_alloc.
std::string Join(std::initializer_list<std::string_view> pieces);

}  // namespace winglore

#endif  // WINGLORE_TEXT_TEXT_H_
