#pragma once
// Helpers of the application tests: a scratch folder removed after the test,
// launch variables set for one scope, a fixture with its own settings
// folder, a store whose reads are counted, a screen shown with the model
// tester over its rows, pumping the event loop, a double click, a turn of
// the mouse wheel and a walk with Tab.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/store/Store.h"

namespace bc::test {

// A fresh folder for one test, removed with everything in it afterwards.
struct Scratch {
  QTemporaryDir dir;
  std::string path(const std::string& name = "") const {
    std::string base = dir.path().toStdString();
    return name.empty() ? base : base + "/" + name;
  }
};

// An environment variable set (or unset, with nullopt) for one scope.
class ScopedEnv {
public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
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

// A test with a settings folder of its own ($BC_SUPPORT), two levels deep in
// a scratch folder and not made yet.
class SettingsTest : public ::testing::Test {
protected:
  Scratch scratch;
  std::string folder = scratch.path("support/Brindlecove");
  ScopedEnv support{"BC_SUPPORT", folder};

  // A new store file in the scratch folder.
  std::string makeStore(const std::string& name, const std::string& company) {
    std::string path = scratch.path(name);
    Store::create(path, "maker", company);
    return path;
  }
};

// A connection that counts the statements run through it, and can run a
// step before each (to change what the screen sees in the middle of a read).
class CountingDB : public SQLDatabase {
public:
  explicit CountingDB(std::shared_ptr<SQLDatabase> inner) : inner_(std::move(inner)) {}
  int queries = 0;
  std::function<void(const std::string& sql)> before;

  void exec(const std::string& script) override { inner_->exec(script); }
  std::vector<SQLRow> query(const std::string& sql, const SQLParams& params) override {
    ++queries;
    if (before) before(sql);
    return inner_->query(sql, params);
  }
  std::optional<Bytes> blob(const std::string& sql, const SQLParams& params) override {
    ++queries;
    return inner_->blob(sql, params);
  }
  int64_t lastID() const override { return inner_->lastID(); }
  void beginOp() override { inner_->beginOp(); }
  void endOp(bool ok) override { inner_->endOp(ok); }

private:
  std::shared_ptr<SQLDatabase> inner_;
};

// A new store in memory whose statements db counts.
struct CountedStore {
  std::shared_ptr<CountingDB> db;
  std::shared_ptr<Store> store;
};
inline CountedStore countedStore(const std::string& company = "Acme") {
  auto made = Store::create(":memory:", "ann", company);
  auto db = std::make_shared<CountingDB>(made->db);
  return {db, std::make_shared<Store>(db, "ann")};
}

// The model tester over a model for as long as this lives, its complaints
// collected instead of printed: a table model's test asserts none.
class ModelChecks {
public:
  explicit ModelChecks(QAbstractItemModel* model) {
    // Nested checks share the one handler, installed by the outermost.
    if (depth_()++ == 0) {
      failures_().clear();
      previous_() = qInstallMessageHandler(&ModelChecks::note);
    }
    tester_ = new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
  }
  ModelChecks(const ModelChecks&) = delete;
  ModelChecks& operator=(const ModelChecks&) = delete;
  ~ModelChecks() {
    delete tester_;
    if (--depth_() == 0) qInstallMessageHandler(previous_());
  }
  const QStringList& failures() const { return failures_(); }

private:
  static QStringList& failures_() {
    static QStringList list;
    return list;
  }
  static void note(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && context.category && QLatin1String(context.category) == QLatin1String("qt.modeltest"))
      failures_().push_back(text);
    else if (previous_())
      previous_()(type, context, text);
  }
  static int& depth_() {
    static int depth = 0;
    return depth;
  }
  static QtMessageHandler& previous_() {
    static QtMessageHandler handler = nullptr;
    return handler;
  }
  QAbstractItemModelTester* tester_;
};

// Gives a label and a plain label the same looks in turn, each on top of
// the one before: as made, a font twice the size, margins, an indent with
// the text at the top and the given side. `compare` runs after each;
// `withLargerFont` (if any) right after the font changed.
inline void sameLooksInTurn(QLabel* label, QLabel* plain, Qt::Alignment side,
                            const std::function<void(const char* look)>& compare,
                            const std::function<void()>& withLargerFont = {}) {
  compare("as made");
  QFont larger = label->font();
  larger.setPointSizeF(larger.pointSizeF() * 2);
  label->setFont(larger);
  plain->setFont(larger);
  compare("a larger font");
  if (withLargerFont) withLargerFont();
  for (QLabel* l : {label, plain}) {
    l->setMargin(5);
    l->setContentsMargins(1, 2, 3, 4);
  }
  compare("margins");
  for (QLabel* l : {label, plain}) {
    l->setIndent(7);
    l->setAlignment(Qt::AlignTop | side);
  }
  compare("an indent");
}

// Runs what is queued on the event loop.
inline void pump() { QCoreApplication::processEvents(); }
// One turn of a running event loop, as the program's own: what waits in the
// queue is delivered while the loop runs.
inline void turn() {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
}

// A double click as the window system delivers it: press, release, press,
// double click, release.
inline void doubleClick(QWidget* w, QPointF at) {
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
  }
}
inline void doubleClick(QWidget* w) { doubleClick(w, QRectF(w->rect()).center()); }

// Turns the mouse wheel over a widget, focused or not as it is: two notches
// down and one up, each sent to the widget as the window system sends it to
// the widget under the pointer. Returns how many notches the widget took; a
// notch it leaves goes on to what contains it.
inline int turnWheel(QWidget* w) {
  const QPointF at = QRectF(w->rect()).center();
  int taken = 0;
  for (int notch : {-120, -120, 120}) {
    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    if (wheel.isAccepted()) ++taken;
  }
  return taken;
}

// The widgets Tab goes through in a window, pressed on whatever has the
// focus, from the window's focus widget round to it again (a widget that
// keeps the focus over several presses, a table going cell by cell, is
// listed once).
inline std::vector<QWidget*> tabChain(QWidget* window, int presses = 300) {
  QApplication::setActiveWindow(window);
  std::vector<QWidget*> chain;
  QWidget* first = window->focusWidget();
  if (!first) return chain;
  chain.push_back(first);
  for (int i = 0; i < presses; ++i) {
    QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
    QWidget* now = window->focusWidget();
    if (!now || now == first) break;
    if (now != chain.back()) chain.push_back(now);
  }
  return chain;
}

// A fixture (one with a `model`) whose screen, a View on that model with a
// table model in rows(), is made on first use and shown at width × height,
// with the model tester over its rows until the test ends.
template <class Fixture, class View, int width, int height>
class ScreenTest : public Fixture {
protected:
  std::unique_ptr<View> view;
  std::unique_ptr<ModelChecks> checks;

  View& screen() {
    if (!view) {
      view = std::make_unique<View>(this->model);
      checks = std::make_unique<ModelChecks>(view->rows());
      view->resize(width, height);
      view->show();
      view->start();
    }
    return *view;
  }
  // Clicks the screen's Add and returns the sheet it opened, as a S.
  template <class S>
  S* openSheet() {
    screen().addButton()->click();
    auto* sheet = qobject_cast<S*>(screen().sheets()->sheet());
    EXPECT_NE(sheet, nullptr);
    return sheet;
  }
  void TearDown() override {
    if (checks) {
      EXPECT_TRUE(checks->failures().isEmpty()) << checks->failures().join('\n').toStdString();
    }
    Fixture::TearDown();
  }
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A TCP port nothing listens on now (the system's pick of a free one).
inline int64_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The permission bits of a file, as 0600 and the like.
inline unsigned mode(const std::string& path) {
  return unsigned(std::filesystem::status(path).permissions()) & 0777u;
}

} // namespace bc::test
