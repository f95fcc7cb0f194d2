// The main routine of every test program: fixes the environment every test relies on, then
// runs GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

// The leak checker stops on the thread-local storage of the Firebird client's engine (a
// corrupt entry it then reads crashes it), so a program that loaded that client skips the leak
// check at exit; the address checks stay on.
extern "C" int __lsan_is_turned_off() {
  void *client = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!client) return 0;
  dlclose(client);
  return 1;
}
#endif

int main(int argc, char **argv) {
  // A registry file in a folder that does not exist: a test that forgets its own temporary
  // registry fails instead of touching the user's real configuration.
  setenv("PLEXARO_REGISTRY_FILE", "/nonexistent/plexaro-test/registry.ini", 1);
  // Windows of GUI tests go to Qt's offscreen platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
