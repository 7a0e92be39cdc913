// A platform plugin that loads but cannot start, for a reason Qt does not
// give: it makes no platform (it is no QPlatformIntegrationPlugin) and says
// why in its own words.

#include <QObject>

class UnstartablePlatform : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                        "unstartable_platform.json")
 public:
  UnstartablePlatform() { qWarning("km52t-unstartable: this platform has no screen"); }
};

#include "unstartable_platform.moc"
