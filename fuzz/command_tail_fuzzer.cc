// The command tail and the "/D:" option over arbitrary command lines. The
// first byte says how the host hands the command line over: even, as
// separate arguments (the rest split at NUL bytes, which no POSIX argument
// can hold); odd, as one raw text (the rest whole, NUL bytes and all), as
// Windows hands it.
//
// The tail and the base must be exactly what the tail's rules and the
// option's scan, step by step, give; and whatever those say, the base is a
// piece of the tail without a blank, and the tail has no lower-case letter,
// no CR, no NUL and no leading blank.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "invariant.h"
#include "run/bulletin_base.h"
#include "support/fake_host.h"
#include "text/text.h"

namespace winglore::fuzzing {

using test::FakeHost;
namespace {

// Hands the command line over as separate arguments, as a POSIX host does.
class ArgumentHost : public FakeHost {
 public:
  std::vector<std::string_view> CommandArguments() override {
    return std::vector<std::string_view>(arguments.begin(), arguments.end());
  }
  std::vector<std::string> arguments;
};

std::string TailByTheRules(std::string_view raw) {
  std::size_t next = 0;
  while (next < raw.size() && raw[next] == ' ') ++next;
  std::string tail;
  for (; next < raw.size(); ++next) {
    const char c = raw[next];
    if (c == '\r' || c == '\0') break;
    tail += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  return tail;
}

// The scan with 1-based positions, as it is told: the first "/D:" decides,
// and its value runs to the first blank after it. A blank that is the tail's
// last character ends the value too.
std::string BaseByTheRules(const std::string& tail) {
  const std::size_t n = tail.size();
  for (std::size_t i = 1; i + 2 <= n; ++i) {
    if (tail.compare(i - 1, 3, "/D:") != 0) continue;
    const std::size_t s = i + 3;
    for (std::size_t j = s; j <= n; ++j) {
      const bool is_blank = tail[j - 1] == ' ';
      if (is_blank) return tail.substr(s - 1, j - s);
      if (j == n) return tail.substr(s - 1, n + 1 - s);
    }
    // "/D:" ends the tail: no later one can follow.
  }
  return "";
}

}  // namespace
}  // namespace winglore::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace winglore;
  using namespace winglore::fuzzing;
  if (size < 1) return 0;
  const bool is_one_raw_text = (data[0] & 1) != 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1,
                              size - 1);

  ArgumentHost host;
  std::string raw;
  if (is_one_raw_text) {
    host.arguments.emplace_back(rest);
    raw = std::string(rest);
  } else {
    std::size_t start = 0;
    for (;;) {
      const std::size_t nul = rest.find('\0', start);
      host.arguments.emplace_back(rest.substr(start, nul - start));
      if (nul == std::string_view::npos) break;
      start = nul + 1;
    }
    for (std::size_t i = 0; i < host.arguments.size(); ++i) {
      if (i > 0) raw += ' ';
      raw += host.arguments[i];
    }
  }
  Expect(JoinArguments(host.CommandArguments()) == raw,
         "the arguments are joined with one blank between them");

  const std::string expected_tail = TailByTheRules(raw);
  const std::string tail = CommandTail(raw);
  Expect(tail == expected_tail, "the tail is what its rules give");
  Expect(tail.find_first_of(std::string_view("\r\0", 2)) == std::string::npos,
         "the tail holds no CR and no NUL");
  for (char c : tail) Expect(c < 'a' || c > 'z', "the tail is upper case");
  Expect(tail.empty() || tail.front() != ' ', "the tail starts with no blank");

  const std::string base = BulletinBaseOf(tail);
  Expect(base == BaseByTheRules(tail), "the base is what the scan gives");
  Expect(base.find(' ') == std::string::npos, "the base holds no blank");
  Expect(tail.find(base) != std::string::npos,
         "the base is a piece of the tail");
  if (!base.empty()) {
    Expect(tail.find("/D:" + base) == tail.find("/D:"),
           "the base follows the first /D:");
  }

  try {
    Expect(ReadBulletinBase(host) == base,
           "the phase gives the base of the tail");
    Expect(host.console ==
               "Reading Command Line Parameters.\r\nCommand= " + tail + "\r\n",
           "the phase echoes the tail");
  } catch (const TextLimitExceeded&) {
    Expect(tail.size() + 9 > kMaxTextLength,
           "only a tail past the limit fails");
  }
  return 0;
}
