// The main routine of every test program: fixes the environment every test relies on, then
// runs GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
  // A registry file in a folder that does not exist: a test that forgets its own temporary
  // registry fails instead of touching the user's real configuration.
  setenv("PLEXARO_REGISTRY_FILE", "/nonexistent/plexaro-test/registry.ini", 1);
  // Windows of GUI tests go to Qt's offscreen platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
