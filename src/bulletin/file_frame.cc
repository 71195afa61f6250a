#include "bulletin/file_frame.h"

#include <string>

#include "bulletin/bulletin_file.h"
#include "text/text.h"

namespace winglore {
namespace {

class BulletinFileSink : public ByteSink {
 public:
  explicit BulletinFileSink(BulletinFile& file) : file_(file) {}
  void Write(std::string_view bytes) override { file_.Write(bytes); }

 private:
  BulletinFile& file_;
};

}  // namespace

void WriteBulletinFile(Host& host, std::string_view base,
                       std::string_view extension,
                       void (*render)(const DayTable&, const Masthead&,
                                      ByteSink&),
                       const DayTable& table, const Masthead& masthead) {
  const std::string name = Join({base, extension});
  WriteConsoleLine(host, Join({"Writing ", name}));
  BulletinFile file(host);
  file.Create(name);
  BulletinFileSink sink(file);
  render(table, masthead, sink);
  file.Close();
}

void WritePlainBulletin(Host& host, std::string_view base,
                        const DayTable& table, const Masthead& masthead) {
  WriteBulletinFile(host, base, ".BBS", RenderPlainBulletin, table, masthead);
}

void WriteColourBulletin(Host& host, std::string_view base,
                         const DayTable& table, const Masthead& masthead) {
  WriteBulletinFile(host, base, ".CLR", RenderColourBulletin, table, masthead);
}

}  // namespace winglore
