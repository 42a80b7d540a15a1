#include "platform/system.h"

#include <stdlib.h>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Sets an environment variable for one scope and restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(System, HomeDirPrefersUserProfileThenHome) {
  {
    ScopedEnv a("USERPROFILE", "/profile");
    ScopedEnv b("HOME", "/home/x");
    EXPECT_EQ(home_dir(), "/profile");
  }
  {
    ScopedEnv a("USERPROFILE", nullptr);
    ScopedEnv b("HOME", "/home/x");
    EXPECT_EQ(home_dir(), "/home/x");
  }
  {
    ScopedEnv a("USERPROFILE", nullptr);
    ScopedEnv b("HOME", nullptr);
    auto h = home_dir();  // from the password database
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->empty());
  }
}

TEST(System, EnvVarDistinguishesUnsetFromEmpty) {
  ScopedEnv a("VLK_TEST_EMPTY", "");
  ScopedEnv b("VLK_TEST_UNSET", nullptr);
  EXPECT_EQ(env_var("VLK_TEST_EMPTY"), "");
  EXPECT_FALSE(env_var("VLK_TEST_UNSET"));
}

TEST(System, MachineFacts) {
  EXPECT_GE(cpu_count(), 1u);
  auto cwd = current_dir();
  ASSERT_TRUE(cwd);
  EXPECT_EQ((*cwd)[0], '/');
  auto host = host_name();
  ASSERT_TRUE(host);
  EXPECT_FALSE(host->empty());
}

}  // namespace
}  // namespace platform
