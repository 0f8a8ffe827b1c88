#pragma once
// The local HTTPS test service (tools/orvandel-web-sim.py) as a child
// process, with a throw-away authority made by openssl for the life of the
// object. Start() points ORVANDEL_ENDPOINT and ORVANDEL_CA_BUNDLE at it for
// the windows and programs a test starts; a request is handed Service().
// The CONNECT proxy (tools/orvandel-connect-proxy.py) likewise.

#include "endpoints.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

// A child process started with posix_spawn. QProcess is not used: the way
// it starts a child leaves ThreadSanitizer blind in the parent for the rest
// of the run, and these tests also run under it (scripts/tsan.sh).
class TChildProcess
{
public:
    ~TChildProcess() { Stop(); }

    // Standard output and error go to the two files.
    bool Start(const QString &program, const QStringList &arguments, const QString &output, const QString &errors)
    {
        std::vector<QByteArray> words{QFile::encodeName(program)};
        for (const QString &argument : arguments)
            words.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const QByteArray out = QFile::encodeName(output);
        const QByteArray err = QFile::encodeName(errors);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int failed = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0)
            m_pid = -1;
        return failed == 0;
    }

    bool Running() { return m_pid > 0 && !Reap(false); }

    // The port a server child prints as the first line of `output`; 0 when
    // it ends or prints none within 30 s.
    int FirstLinePort(const QString &output)
    {
        const QDeadlineTimer deadline(30000);
        QFile out(output);
        for (;;) {
            if (out.open(QIODevice::ReadOnly)) {
                const QByteArray line = out.readLine();
                out.close();
                if (line.endsWith('\n'))
                    return line.trimmed().toInt();
            }
            if (deadline.hasExpired() || !Running())
                return 0;
            QThread::msleep(20);
        }
    }

    // Waits for the end; true when it ended by itself with status 0.
    bool Finish(int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (m_pid > 0 && !Reap(false)) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
        return m_exited && m_status == 0;
    }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        if (!Finish(10000)) {
            ::kill(m_pid, SIGKILL);
            Reap(true);
        }
    }

private:
    bool Reap(bool block)
    {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
        if (done != m_pid)
            return false;
        m_exited = WIFEXITED(status);
        m_status = m_exited ? WEXITSTATUS(status) : -1;
        m_pid = -1;
        return true;
    }

    pid_t m_pid = -1;
    bool m_exited = false;
    int m_status = -1;
};

class TWebSim
{
public:
    ~TWebSim() { Stop(); }

    // Makes two authorities: "ca" signs the service's certificate, "rogue"
    // signs nothing the service uses (an authority the service is unknown to).
    bool MakeCertificates()
    {
        const QString ext = File(QStringLiteral("server.ext"));
        QFile extFile(ext);
        if (!extFile.open(QIODevice::WriteOnly))
            return Fail(QStringLiteral("cannot write server.ext"));
        extFile.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                      "extendedKeyUsage=serverAuth\n");
        extFile.close();
        for (const QString &ca : {QStringLiteral("ca"), QStringLiteral("rogue")}) {
            if (!OpenSsl({"req",
                          "-x509",
                          "-new",
                          "-newkey",
                          "ec",
                          "-pkeyopt",
                          "ec_paramgen_curve:prime256v1",
                          "-nodes",
                          "-keyout",
                          File(ca + ".key"),
                          "-out",
                          File(ca + ".pem"),
                          "-days",
                          "2",
                          "-subj",
                          "/CN=Orvandel test " + ca,
                          "-addext",
                          "basicConstraints=critical,CA:TRUE",
                          "-addext",
                          "keyUsage=critical,keyCertSign,cRLSign"}))
                return false;
        }
        return OpenSsl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                        File("server.key"), "-out", File("server.csr"), "-subj", "/CN=127.0.0.1"})
               && OpenSsl({"x509", "-req", "-in", File("server.csr"), "-CA", File("ca.pem"), "-CAkey", File("ca.key"),
                           "-set_serial", "2", "-days", "2", "-extfile", ext, "-out", File("server.pem")});
    }

    bool Start()
    {
        if (!MakeCertificates())
            return false;
        SetControl({});
        if (!m_process.Start(QStringLiteral(ORVANDEL_PYTHON),
                             {QStringLiteral(ORVANDEL_WEB_SIM), "--cert", File("server.pem"), "--key",
                              File("server.key"), "--control", File("control.json"), "--record", File("record.jsonl")},
                             File("sim.out"), File("sim.err")))
            return Fail(QStringLiteral("the service did not start"));
        Port = m_process.FirstLinePort(File("sim.out"));
        if (Port <= 0)
            return Fail(QStringLiteral("the service gave no port: ") + ReadText("sim.err"));
        UseAuthority(QStringLiteral("ca"));
        qputenv("ORVANDEL_ENDPOINT", Endpoint().toUtf8());
        // Loopback requests never go through a proxy of the machine.
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
        return true;
    }

    void Stop() { m_process.Stop(); }

    // "ca" (the service's own) or "rogue": for the requests of Service(),
    // and through ORVANDEL_CA_BUNDLE for a window or a program started after.
    void UseAuthority(const QString &name)
    {
        m_authority = name;
        qputenv("ORVANDEL_CA_BUNDLE", File(name + ".pem").toUtf8());
    }

    // The service as a request is handed it, at `path`, with the authority
    // in use.
    TWebService Service(const QString &path = QStringLiteral("/apps3/")) const
    {
        return {Endpoint(path), QString(), File(m_authority + ".pem")};
    }

    QString Endpoint(const QString &path = QStringLiteral("/apps3/")) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(Port).arg(path);
    }

    // The service's behaviour from the next connection on (keys: see the
    // tool's help); forgets what was recorded so far. Its requests are
    // numbered from 1 again (ctx-1 first).
    void SetControl(const QJsonObject &control)
    {
        QJsonObject settings = control;
        settings.insert(QStringLiteral("generation"), ++m_generation);
        QSaveFile file(File("control.json"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(settings).toJson());
            file.commit();
        }
        QFile::remove(File("record.jsonl"));
    }

    // What the service recorded, in order: connections and requests.
    QList<QJsonObject> Recorded(const QString &kind) const
    {
        QList<QJsonObject> entries;
        QFile file(File("record.jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return entries;
        while (!file.atEnd()) {
            const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
            if (entry.value(QStringLiteral("kind")).toString() == kind)
                entries.append(entry);
        }
        return entries;
    }
    QList<QJsonObject> Requests() const { return Recorded(QStringLiteral("request")); }

    // A request's headers as "Name: value" lines, in the order sent.
    static QStringList HeaderLines(const QJsonObject &request)
    {
        QStringList lines;
        for (const QJsonValue &pair : request.value(QStringLiteral("headers")).toArray())
            lines.append(pair.toArray().at(0).toString() + QStringLiteral(": ") + pair.toArray().at(1).toString());
        return lines;
    }

    QString File(const QString &name) const { return m_dir.filePath(name); }
    QString File(const char *name) const { return File(QString::fromLatin1(name)); }

    int Port = 0;
    QString Error;

private:
    bool Fail(const QString &why)
    {
        Error = why;
        return false;
    }
    bool OpenSsl(const QStringList &arguments)
    {
        TChildProcess openssl;
        if (!openssl.Start(QStringLiteral(ORVANDEL_OPENSSL), arguments, File("openssl.out"), File("openssl.err"))
            || !openssl.Finish(60000))
            return Fail(QStringLiteral("openssl ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                        + ReadText("openssl.err"));
        return true;
    }
    QString ReadText(const char *name) const
    {
        QFile file(File(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    TChildProcess m_process;
    int m_generation = 0;
    QString m_authority = QStringLiteral("ca");
};

// tools/orvandel-connect-proxy.py as a child process, recording what it was
// asked.
class TConnectProxy
{
public:
    // `options`: the tool's --login, --refuse, --header.
    bool Start(const QStringList &options = {})
    {
        if (!m_dir.isValid())
            return Fail(QStringLiteral("no folder for the proxy"));
        if (!m_process.Start(QStringLiteral(ORVANDEL_PYTHON),
                             QStringList{QStringLiteral(ORVANDEL_CONNECT_PROXY), "--record", File("record.jsonl")}
                                 + options,
                             File("proxy.out"), File("proxy.err")))
            return Fail(QStringLiteral("the proxy did not start"));
        Port = m_process.FirstLinePort(File("proxy.out"));
        if (Port <= 0) {
            QFile errors(File("proxy.err"));
            return Fail(QStringLiteral("the proxy gave no port: ")
                        + (errors.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(errors.readAll()) : QString()));
        }
        return true;
    }

    // Its address as libcurl takes it, with `login` ("user:password",
    // already percent-encoded) when given.
    QString Url(const QString &login = {}) const
    {
        return QStringLiteral("http://") + (login.isEmpty() ? QString() : login + QLatin1Char('@'))
               + QStringLiteral("127.0.0.1:%1").arg(Port);
    }

    // One entry per request it read: "line" (the request line) and
    // "authorized".
    QList<QJsonObject> Requests() const
    {
        QList<QJsonObject> entries;
        QFile file(File("record.jsonl"));
        if (file.open(QIODevice::ReadOnly))
            while (!file.atEnd())
                entries.append(QJsonDocument::fromJson(file.readLine()).object());
        return entries;
    }

    int Port = 0;
    QString Error;

private:
    QString File(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    bool Fail(const QString &why)
    {
        Error = why;
        return false;
    }

    QTemporaryDir m_dir;
    TChildProcess m_process;
};
