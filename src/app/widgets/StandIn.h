#pragma once
// The seam a test uses to stand in for something that would block or reach
// outside the program (a file dialog, the desktop's opener): while an object
// of a StandIn class lives, current() is it; they nest, the newest wins.

namespace bc::app {

template <typename Fake>
class StandIn {
public:
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // The stand-in in place now, or null.
  static Fake* current() { return current_; }

protected:
  StandIn() : previous_(current_) { current_ = static_cast<Fake*>(this); }
  ~StandIn() { current_ = previous_; }

private:
  Fake* previous_;
  inline static Fake* current_ = nullptr;
};

} // namespace bc::app
