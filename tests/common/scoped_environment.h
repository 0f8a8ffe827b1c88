#pragma once
// Environment variables set or removed for the life of the object, then put
// back as they were, so that a test's proxy settings (or the machine's own)
// reach no other test. Only while no other thread of the test reads the
// environment: before a window or a request starts, after it ended.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <initializer_list>
#include <utility>

class TScopedEnvironment
{
public:
    TScopedEnvironment() = default;
    ~TScopedEnvironment()
    {
        // Backwards: a name changed twice gets its first value back.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->Set)
                qputenv(it->Name.constData(), it->Value);
            else
                qunsetenv(it->Name.constData());
        }
    }
    TScopedEnvironment(const TScopedEnvironment &) = delete;
    TScopedEnvironment &operator=(const TScopedEnvironment &) = delete;

    void Set(const QByteArray &name, const QByteArray &value)
    {
        Save(name);
        qputenv(name.constData(), value);
    }
    void Remove(const QByteArray &name)
    {
        Save(name);
        qunsetenv(name.constData());
    }
    void Remove(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            Remove(QByteArray(name));
    }

private:
    struct TSaved
    {
        QByteArray Name;
        bool Set = false;
        QByteArray Value;
    };
    void Save(const QByteArray &name)
    {
        m_saved.append({name, qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData())});
    }

    QList<TSaved> m_saved;
};

// Every variable through which libcurl may choose a proxy for an https://
// request, or exempt a host from it.
inline constexpr std::initializer_list<const char *> kProxyVariables = {
    "https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"};
