#pragma once
// Why an installed platform plugin could not be loaded. Qt keeps the
// loader's words to itself unless QT_DEBUG_PLUGINS is set, and a library
// the plugin needs that is missing is the commonest reason a window does
// not open.

#include <QString>
#include <optional>
#include <string>

namespace km52t {

// Loads the file of the platform plugin named plugin, found as Qt finds it
// (the platforms folder of each library path, then pluginPath, which
// -platformpluginpath or QT_QPA_PLATFORM_PLUGIN_PATH gave), and returns the
// loader's reason when that fails: nothing when it loads or no file names
// the plugin.
std::optional<std::string> WhyPlatformPluginCannotLoad(const std::string& plugin,
                                                       const QString& pluginPath);

}  // namespace km52t
