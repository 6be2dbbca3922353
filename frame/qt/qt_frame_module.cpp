// Entry of the Qt frame module, looked up by name after dlopen.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "frame/qt/qt_desktop.h"
#include "frame/qt/qt_frame_module.h"

namespace {

// A module that brings its own Qt (the no-root bundle) has the plugins in
// qt6/plugins beside it; the system's plugins would not fit that Qt.
void useBundledPlugins() {
  Dl_info self{};
  if (::dladdr(reinterpret_cast<void*>(&useBundledPlugins), &self) == 0 || !self.dli_fname) return;
  QString plugins =
      QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath() + "/qt6/plugins";
  if (QDir(plugins).exists()) QCoreApplication::setLibraryPaths({plugins});
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bale::Desktop* baleCreateQtDesktop(
    const bale::ProgramDesign* design) {
  if (!QCoreApplication::instance()) useBundledPlugins();
  return new bale::QtDesktop(*design);
}

// Checks at compile time that the entry matches the contract.
[[maybe_unused]] static const bale::CreateQtDesktop kEntryMatchesContract = &baleCreateQtDesktop;
