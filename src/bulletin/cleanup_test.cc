#include "bulletin/cleanup.h"

#include <gtest/gtest.h>

#include "errors/failure.h"
#include "support/fake_host.h"
#include "support/raised_code.h"

namespace winglore {
namespace {

using test::FakeHost;

TEST(DeleteBulletins, RemovesBothOnlyOnAnEmptyDay) {
  FakeHost host;
  host.files = {{"OUT.BBS", "plain"}, {"OUT.CLR", "colour"}};
  DeleteBulletins(host, "OUT", 1);
  EXPECT_EQ(2u, host.files.size());
  EXPECT_EQ("", host.console);

  DeleteBulletins(host, "OUT", 0);
  EXPECT_TRUE(host.files.empty());
  EXPECT_EQ("No Events!  Deleting Files.\r\n", host.console);
}

TEST(DeleteBulletins, LeavesTheColourBulletinWhenThePlainOneCannotGo) {
  FakeHost host;
  host.files = {{"OUT.BBS", "plain"}, {"OUT.CLR", "colour"}};
  host.ArmFailure(FakeHost::Call::kDelete, test::kAccessRefused);
  EXPECT_EQ(kPathFileAccessError,
            test::RaisedCode([&] { DeleteBulletins(host, "OUT", 0); }));
  EXPECT_EQ(2u, host.files.size());
}

}  // namespace
}  // namespace winglore
