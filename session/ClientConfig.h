#pragma once
// The client's configuration files: UTF-8 "key = value" lines, "#" starts a comment line, blank
// lines are ignored. They are read over the built-in values in order (the system file, the
// user's file, the file named by KORVEL_CONFIG), a later file overriding an earlier one key by
// key. A line that cannot be used (unknown key, bad value) is reported with its file and line
// and changes nothing, so the key keeps the value it had before that file.

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "session/ServerEndpoints.h"

namespace session {

// The system file the client package installs.
inline constexpr const char* kSystemConfigFile = "/etc/korvel/korvel.conf";

// Where a key's value came from: the build (empty file) or a line of a file.
struct ConfigOrigin {
    QString file;
    int line = 0;
    QString text() const;  // "yerleşik" or "file:line"
};

struct ConfigProblem {
    QString file;
    int line = 0;  // 0: the file as a whole
    QString text;
    QString describe() const;  // "file:line: text"
};

struct ClientConfig {
    EndpointSettings settings;
    std::map<QString, ConfigOrigin> origins;  // every key
    std::vector<ConfigProblem> problems;
};

// Every key, in the order the files document them.
QStringList clientConfigKeys();

// The files read at start, in order: `systemFile`, $XDG_CONFIG_HOME/korvel/korvel.conf (default
// ~/.config/korvel/korvel.conf), then the file named by KORVEL_CONFIG when it is set.
QStringList clientConfigFiles(const QString& systemFile = QString::fromUtf8(kSystemConfigFile));

// Reads `files` over `defaults`. A file that does not exist is skipped; one that exists but
// cannot be read is a problem.
ClientConfig readClientConfig(const QStringList& files, const EndpointSettings& defaults = EndpointSettings::builtIn());

// A key's effective value as the files write it.
QString clientConfigValue(const EndpointSettings& settings, const QString& key);

// Every key with its value and where it came from, one "key = value  # origin" line each.
QString describeClientConfig(const ClientConfig& config);

// The one message listing every problem; empty when there is none.
QString clientConfigProblemsMessage(const std::vector<ConfigProblem>& problems);

// At start: reads `files`, puts the settings in force and reports the problems, if any, in one
// message box.
ClientConfig loadClientConfig(const QStringList& files);

}  // namespace session
