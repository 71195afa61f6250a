#include "bulletin/bulletin_file.h"

namespace winglore {

void BulletinFile::Create(std::string_view name) {
  file_ = host_.CreateForWriting(name);
}

void BulletinFile::Write(std::string_view text) { host_.Write(file_, text); }

void BulletinFile::WriteLine(std::string_view text) {
  host_.Write(file_, text);
  host_.Write(file_, "\r\n");
}

void BulletinFile::Close() { host_.Close(file_); }

}  // namespace winglore
