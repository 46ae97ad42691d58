#pragma once
// A settings window on a model with an own store (or the example store), for
// the tests of its tabs.

#include <gtest/gtest.h>

#include "AppTest.h"
#include "app/model/Model.h"
#include "app/shell/SettingsWindow.h"

namespace bc::test {

class SettingsWindowTest : public SettingsTest {
protected:
  std::string own = makeStore("Acme.brindlecove", "Acme");
  app::Model model{Store::open(own, "ann"), own};
  app::SettingsWindow window{model};

  // Shows the window on a tab and returns the tab's view.
  template <typename View>
  View* show(const std::string& name) {
    window.show();
    window.showTab(name);
    pump();
    return window.tab<View>(name);
  }
  int64_t history() { return int64_t(model.store()->history().size()); }
};

} // namespace bc::test
