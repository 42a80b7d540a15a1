/*
 * Exercises the environment queries against the live process rather than a mock. The tests change
 * state that the whole process shares, its variables and its working directory, and put it back on
 * their way out, so that tests run later in the same process start from the same environment.
 */
#include "platform/system.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Sets an environment variable for one scope and restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copies the old value, because the pointer from getenv may stop being valid once setenv or
    // unsetenv runs.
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
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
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

TEST(System, CurrentDirOfADeletedDirectory) {
  auto start = current_dir();
  ASSERT_TRUE(start);
  char tmpl[] = "/tmp/vlk-cwd-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  ASSERT_EQ(::chdir(tmpl), 0);
  ASSERT_EQ(::rmdir(tmpl), 0);
  ScopedEnv pwd("PWD", "/from/pwd");
  auto os = os_current_dir();
  auto with_fallback = current_dir();
  // Both results are already taken while the directory is gone, so the process can return to a
  // real one before they are checked.
  ASSERT_EQ(::chdir(start->c_str()), 0);
  EXPECT_FALSE(os);
  EXPECT_EQ(with_fallback, "/from/pwd");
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
