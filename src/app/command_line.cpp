/*
 * Parses the arguments with QCommandLineParser before any Qt application exists and returns a
 * StartPlan: exit with help or an error, hash a password, or run with settings and ports. Qt's own
 * options are registered hidden so they parse, and the raw arguments are then scanned for such an
 * option written with '='. Checks go in a fixed order: parse errors, joined toolkit values, help,
 * stray arguments, --hash-password, then settings and ports. So help is printed even with a stray
 * argument, and a bad settings file only stops a run.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <optional>

#include "app/toolkit_options.h"

namespace km52t {
namespace {

// Every usage error ends the process with this code.
constexpr int kUsageError = 2;

StartPlan exitWith(int code, std::string error) {
  StartPlan plan;
  plan.action = StartPlan::Action::Exit;
  plan.exitCode = code;
  plan.error = std::move(error);
  return plan;
}

// Qt takes its own options from the same command line later; they are
// accepted here and left to it.
void addToolkitOptions(QCommandLineParser& parser) {
  for (const ToolkitOption& t : ToolkitOptions()) {
    // A value name is given only when the toolkit option takes one, so the parser then consumes
    // the next argument as its value.
    QCommandLineOption o(QString::fromLatin1(t.name), QString::fromLatin1(t.what),
                         t.value ? QString::fromLatin1(t.value) : QString());
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(o);
  }
}

// Qt passes over "-platform=offscreen" without a word (it reads most values
// only as the next argument), so such a value would never be used.
std::optional<std::string> joinedToolkitValue(const QStringList& arguments,
                                              const QList<QCommandLineOption>& own) {
  // Tells whether one of the program's own options with this name takes a value; --config and
  // --port do, --hash-password does not.
  auto ownTakesValue = [&own](const QString& name) {
    for (const QCommandLineOption& o : own)
      if (o.names().contains(name)) return !o.valueName().isEmpty();
    return false;
  };
  // Index 0 is the program's name. A "--" ends the options.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == QLatin1String("--")) break;
    if (!arg.startsWith(u'-')) continue;
    // One or two leading dashes are stripped, so "-platform=x" and "--platform=x" both give
    // "platform=x".
    const QString option = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = option.indexOf(u'=');
    // With no '=', equals is -1 and left returns the whole option as the name.
    const std::string name = option.left(equals).toStdString();
    const ToolkitOption* t = FindToolkitOption(name);
    const bool takesValue = (t && t->value) || ownTakesValue(option.left(equals));
    if (equals < 0) {
      // The next argument is skipped so that a value beginning with '-' is not read as an option.
      if (takesValue) ++i;  // its value, whatever it looks like
    } else if (t && t->value && !t->joined) {
      return "-" + name + " takes its value as the next argument (-" + name + " " +
             option.mid(equals + 1).toStdString() + "), not " + arg.toStdString();
    }
  }
  return std::nullopt;
}

}  // namespace

StartPlan PlanStart(const QStringList& arguments, const std::string& defaultConfig) {
  QCommandLineParser parser;
  // A single dash introduces a long name, so "-config" means "--config", as Qt writes its own
  // options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(
      QStringLiteral("Tests and sets up T6512K and T6534K measurement modules on a serial line."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption config(QStringLiteral("config"),
                                  QStringLiteral("Settings file (read-only INI)."),
                                  QStringLiteral("FILE"));
  const QCommandLineOption port(QStringLiteral("port"),
                                QStringLiteral("Device of a port, such as COM1=/dev/ttyUSB0."),
                                QStringLiteral("COMn=PATH"));
  const QCommandLineOption hash(
      QStringLiteral("hash-password"),
      QStringLiteral("Print the hash of a password read on standard input."));
  const QList<QCommandLineOption> own{config, port, hash};
  parser.addOptions(own);
  addToolkitOptions(parser);

  if (!parser.parse(arguments)) return exitWith(kUsageError, parser.errorText().toStdString());
  if (const auto joined = joinedToolkitValue(arguments, own)) return exitWith(kUsageError, *joined);
  // addHelpOption also registers --help-all, which is looked up by name here.
  const bool helpAll = parser.isSet(QStringLiteral("help-all"));
  if (parser.isSet(help) || helpAll) {
    StartPlan plan = exitWith(0, {});
    // Without an application object Qt cannot name the program.
    const QString name =
        arguments.isEmpty() ? QStringLiteral("km52t") : QFileInfo(arguments.first()).fileName();
    plan.output =
        parser.helpText().replace(QStringLiteral("<executable_name>"), name).toStdString();
    // The toolkit options are hidden from help, so --help-all adds their own help after it.
    if (helpAll) plan.output += "\n" + ToolkitOptionsHelp();
    return plan;
  }
  if (!parser.positionalArguments().isEmpty())
    return exitWith(kUsageError,
                    "unexpected argument " + parser.positionalArguments().first().toStdString());
  if (parser.isSet(hash)) {
    StartPlan plan;
    plan.action = StartPlan::Action::HashPassword;
    return plan;
  }

  StartPlan plan;
  // The value is empty when -display is not given.
  plan.displayOption = parser.value(QStringLiteral("display")).toStdString();
  try {
    // A SettingsError from either load becomes a usage error carrying its message.
    plan.settings = parser.isSet(config) ? Settings::load(parser.value(config).toStdString(), true)
                                         : Settings::load(defaultConfig);
  } catch (const SettingsError& e) {
    return exitWith(kUsageError, e.what());
  }
  // Ports COM1..COM8 come from portPaths[0..7]; empty paths are skipped. The --port values are
  // applied after them.
  for (int n = 1; n <= 8; ++n)
    if (!plan.settings.portPaths[n - 1].empty()) plan.ports.set(n, plan.settings.portPaths[n - 1]);
  // --port may be repeated. The first value that does not parse ends the start.
  for (const QString& value : parser.values(port))
    if (!plan.ports.parseAssignment(value.toStdString()))
      return exitWith(kUsageError,
                      "--port takes COMn=PATH with n from 1 to 8, not " + value.toStdString());
  return plan;
}

}  // namespace km52t
