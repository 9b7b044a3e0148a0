/*
 * Drives dial-up connections through the nmcli command-line tool. Run is the single path to nmcli:
 * it starts the tool with an argument list, collects standard output, and records a code-page
 * error text in ErrorText on failure. Names and values cross between the code page and UTF-8 at
 * each call. CredentialSetting maps a profile to the setting that holds its user name and
 * password, and the listing, credential and connect calls all build on it. Up hands nmcli a
 * password through an owner-only temporary file that exists only for the duration of the call.
 */
#include "platform/network_manager.h"

#include "app/string_table.h"
#include "platform/codec.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

std::string TrimLineEnd(std::string text)
{
    // Strips trailing line breaks and spaces; other whitespace is kept.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Terse output: fields split at ':', with "\:" and "\\" standing for the characters.
std::vector<std::string> SplitTerseLine(const std::string& line)
{
    // Starts with one empty field, so an empty line gives one empty field and front() is always
    // valid. "My\:Net:gsm" gives "My:Net" and "gsm".
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A backslash at the end of the line has nothing to escape and is kept literally.
        if (line[i] == '\\' && i + 1 < line.size())
            fields.back() += line[++i];
        else if (line[i] == ':')
            fields.emplace_back();
        else
            fields.back() += line[i];
    }
    return fields;
}

// A file only its owner can read, removed when the object goes.
class TPrivateFile {
public:
    explicit TPrivateFile(const std::string& content)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvix-dial-XXXXXX";
        // mkstemp replaces the XXXXXX in pattern in place, so pattern then holds the file's real
        // name.
        int fd = mkstemp(pattern.data()); // created 0600
        if (fd < 0)
            return;
        // A short or failed write counts as a failure: the file is removed and Name stays empty,
        // which callers check for.
        bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        close(fd);
        Path = pattern;
        if (!written) {
            std::remove(Path.c_str());
            Path.clear();
        }
    }
    ~TPrivateFile()
    {
        if (!Path.empty())
            std::remove(Path.c_str());
    }
    TPrivateFile(const TPrivateFile&) = delete;
    TPrivateFile& operator=(const TPrivateFile&) = delete;

    const std::string& Name() const { return Path; }

private:
    std::string Path;
};

} // namespace

// Program is empty when nmcli is not found on PATH.
TNetworkManager::TNetworkManager()
    : Program(QStandardPaths::findExecutable(QStringLiteral("nmcli")).toStdString())
{
}

bool TNetworkManager::Run(const std::vector<std::string>& args, std::string& output)
{
    output.clear();
    if (!IsAvailable())
        return false;
    QStringList arguments;
    for (const auto& a : args)
        arguments << QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
    QProcess process;
    // nmcli reads end of file from its standard input, so a prompt for input cannot block the
    // call.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(Program), arguments);
    // Waits without a time limit. A crash or a kill counts as failure, whatever output was
    // produced.
    if (!process.waitForStarted() || !process.waitForFinished(-1)
        || process.exitStatus() != QProcess::NormalExit) {
        ErrorText = LoadNamedText("DialUpToolFailed");
        return false;
    }
    // Output is kept even when the exit code is non-zero below.
    QByteArray out = process.readAllStandardOutput();
    output.assign(out.constData(), static_cast<std::size_t>(out.size()));
    if (process.exitCode() != 0) {
        QByteArray err = process.readAllStandardError();
        // nmcli's own error message is preferred; the numbered exit-code message is used only when
        // standard error was blank.
        ErrorText = Utf8ToCodePage(TrimLineEnd(std::string(err.constData(), static_cast<std::size_t>(err.size()))));
        if (ErrorText.empty())
            ErrorText = FormatText(LoadNamedText("DialUpToolExitCode"), {std::to_string(process.exitCode())});
        return false;
    }
    return true;
}

bool TNetworkManager::IsOnline()
{
    std::string output;
    // With terse output the connectivity state is a single word, and only "full" counts as online.
    return Run({"-t", "networking", "connectivity"}, output) && TrimLineEnd(output) == "full";
}

bool TNetworkManager::DialConnections(std::vector<std::string>& names)
{
    names.clear();
    std::string output;
    if (!Run({"-t", "-f", "NAME,TYPE", "connection", "show"}, output))
        return false;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::vector<std::string> fields = SplitTerseLine(output.substr(start, end - start));
        start = end + 1;
        // Lines without exactly two fields are skipped, including the empty piece after the final
        // line break.
        if (fields.size() != 2)
            continue;
        const std::string& type = fields[1];
        // A Bluetooth profile is listed only when CredentialSetting accepts it. This costs extra
        // nmcli runs per Bluetooth profile and may leave ErrorText set for one that is not for
        // dial-up.
        if (type == "gsm" || type == "cdma" || type == "pppoe"
            || (type == "bluetooth" && !CredentialSetting(Utf8ToCodePage(fields[0])).empty()))
            names.push_back(Utf8ToCodePage(fields[0]));
    }
    return true;
}

std::string TNetworkManager::CredentialSetting(const std::string& name)
{
    std::string type;
    if (!Run({"-t", "-g", "connection.type", "connection", "show", "id", CodePageToUtf8(name)}, type))
        return std::string();
    type = TrimLineEnd(type);
    if (type == "gsm" || type == "cdma" || type == "pppoe")
        return type;
    std::string kind;
    // A dial-up networking profile over Bluetooth keeps its credentials in its gsm setting.
    if (type == "bluetooth"
        && Run({"-t", "-g", "bluetooth.type", "connection", "show", "id", CodePageToUtf8(name)}, kind)
        && TrimLineEnd(kind) == "dun")
        return "gsm";
    ErrorText = FormatText(LoadNamedText("DialUpNotADialUpConnection"), {name});
    return std::string();
}

bool TNetworkManager::StoredCredentials(const std::string& name, std::string& userName, std::string& password)
{
    userName.clear();
    password.clear();
    std::string setting = CredentialSetting(name);
    if (setting.empty())
        return false;
    std::string user, secret;
    // -s asks nmcli to show secrets; without it the password field is not shown in clear.
    if (!Run({"-t", "-g", setting + ".username", "connection", "show", "id", CodePageToUtf8(name)}, user)
        || !Run({"-s", "-t", "-g", setting + ".password", "connection", "show", "id", CodePageToUtf8(name)}, secret))
        return false;
    userName = Utf8ToCodePage(SplitTerseLine(TrimLineEnd(user)).front());
    password = Utf8ToCodePage(SplitTerseLine(TrimLineEnd(secret)).front());
    return true;
}

bool TNetworkManager::Up(const std::string& name, const std::string& userName, const std::string& password)
{
    if (!IsAvailable())
        return false;
    std::string setting = CredentialSetting(name);
    if (setting.empty())
        return false;
    std::string output;
    if (!userName.empty()
        && !Run({"connection", "modify", "--temporary", "id", CodePageToUtf8(name), setting + ".username",
                 CodePageToUtf8(userName)},
                output))
        return false;
    std::vector<std::string> args = {"connection", "up", "id", CodePageToUtf8(name)};
    if (password.empty())
        return Run(args, output);
    // One line per secret: a password with a line break cannot be handed over.
    if (password.find_first_of("\r\n") != std::string::npos) {
        ErrorText = LoadNamedText("DialUpPasswordLineBreak");
        return false;
    }
    // The file holds one "setting.password:value" line, in the form that nmcli's passwd-file
    // option reads.
    TPrivateFile secrets(setting + ".password:" + CodePageToUtf8(password) + "\n");
    if (secrets.Name().empty()) {
        ErrorText = LoadNamedText("DialUpToolFailed");
        return false;
    }
    args.insert(args.end(), {"passwd-file", secrets.Name()});
    // The secrets file is deleted when secrets goes out of scope, which happens only after nmcli
    // has finished.
    return Run(args, output);
}

bool TNetworkManager::Down(const std::string& name)
{
    std::string output;
    return Run({"connection", "down", "id", CodePageToUtf8(name)}, output);
}
