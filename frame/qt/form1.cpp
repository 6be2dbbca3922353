/*
 * Builds the hidden window, which as Qt parent deletes cmd1.
 */
#include "frame/qt/form1.h"

namespace bale {

Form1::Form1(const std::string& filterList) : cmd1_(new OpenFileControl(filterList, this)) {
  setObjectName("Form1");
  setWindowTitle("Form1");
  hide();
}

}  // namespace bale
