#pragma once
// The local HTTPS test service (tools/orvandel-web-sim.py) as a child
// process, with a throw-away authority made by openssl for the life of the
// object. Start() points ORVANDEL_ENDPOINT and ORVANDEL_CA_BUNDLE at it.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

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
                        File("server.key"), "-out", File("server.csr"), "-subj", "/CN=127.0.0.1"}) &&
               OpenSsl({"x509", "-req", "-in", File("server.csr"), "-CA", File("ca.pem"), "-CAkey", File("ca.key"),
                        "-set_serial", "2", "-days", "2", "-extfile", ext, "-out", File("server.pem")});
    }

    bool Start()
    {
        if (!MakeCertificates())
            return false;
        SetControl({});
        m_process.setProgram(QStringLiteral(ORVANDEL_PYTHON));
        m_process.setArguments({QStringLiteral(ORVANDEL_WEB_SIM), "--cert", File("server.pem"), "--key",
                                File("server.key"), "--control", File("control.json"), "--record",
                                File("record.jsonl")});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(30000))
            return Fail(QStringLiteral("the service did not start"));
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return Fail(QStringLiteral("the service gave no port: ") + m_process.readAllStandardError());
        }
        Port = m_process.readLine().trimmed().toInt();
        if (Port <= 0)
            return Fail(QStringLiteral("bad port line"));
        UseAuthority(QStringLiteral("ca"));
        qputenv("ORVANDEL_ENDPOINT", Endpoint().toUtf8());
        // Loopback requests never go through a proxy of the machine.
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
        return true;
    }

    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // "ca" (the service's own) or "rogue".
    void UseAuthority(const QString &name) { qputenv("ORVANDEL_CA_BUNDLE", File(name + ".pem").toUtf8()); }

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
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral(ORVANDEL_OPENSSL), arguments);
        if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            return Fail(QStringLiteral("openssl ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                        QString::fromLocal8Bit(openssl.readAll()));
        return true;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_generation = 0;
};
