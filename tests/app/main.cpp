// The application tests' entry: one QApplication on the offscreen platform, so
// models, widgets and queued calls work without a display. The environment a
// developer runs the tests in never reaches them: the settings folder starts
// as a fresh scratch folder and the launch variables are unset.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  for (const char* name : {"BC_STORE", "BC_TAB", "BC_IMPORT", "BC_PART", "BC_ORDER", "BC_DOC", "BC_CHECK",
                           "BC_BOARDS", "BC_SCAN"})
    ::unsetenv(name);
  ::setenv("TZ", "UTC", 1);
  ::tzset();

  QApplication app(argc, argv);
  QTemporaryDir support;
  ::setenv("BC_SUPPORT", support.path().toLocal8Bit().constData(), 1);

  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
