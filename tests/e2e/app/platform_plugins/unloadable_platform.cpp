// A platform plugin that is installed but cannot be loaded: it needs a
// library the loader cannot find, as the xcb plugin does when one of its
// libraries is missing.

#include <QObject>

int Km52tOutOfReach();

class UnloadablePlatform : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                        "unloadable_platform.json")
 public:
  UnloadablePlatform() { Km52tOutOfReach(); }
};

#include "unloadable_platform.moc"
