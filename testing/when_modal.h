// Drives a real modal dialog or box from a test: the widget runs its own
// event loop, which serves this timer.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace bale::testing {

// Acts once on the first modal widget of type T to become the active one,
// when it has the keyboard as it would for a user: the dialog's name field
// completes typed paths only while it has the focus. The dialog and the box
// run their own event loops, which serve this timer.
template <typename T>
class WhenModal {
 public:
  // With `everyOne`, acts on each such widget in turn, one after the other.
  explicit WhenModal(std::function<void(T*)> act, bool everyOne = false)
      : act_(std::move(act)), everyOne_(everyOne) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!modal || modal == handled_) return;
      if (!modal->isActiveWindow()) {
        modal->activateWindow();
        return;
      }
      handled_ = modal;
      if (!everyOne_) timer_.stop();
      act_(modal);
    });
    timer_.start(5);
  }

 private:
  QTimer timer_;
  std::function<void(T*)> act_;
  bool everyOne_;
  QPointer<T> handled_;  // clears itself when that widget is destroyed
};

}  // namespace bale::testing
