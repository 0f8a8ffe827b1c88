#pragma once
// The web-session record: one per program, shared by the main thread (login)
// and the connection-test thread. Every access holds the record's lock for
// the access only, never across a network wait, so the fields live behind
// the lock and are reached through a copy or a short edit.

#include <QMutex>
#include <QString>

struct TNetFields
{
    QString WebLogin;       // sent as lg
    QString WebPassword;    // its digest is sent as pw
    QString QuerySe;        // sent as se when not empty (the tool never fills it)
    QString QueryFv;        // fv, likewise
    QString QueryDt;        // dt, likewise
    QString QueryDa;        // da, likewise
    QString Context;        // the last reply's context, sent back as si
    bool Connected = false; // the last connection test succeeded
    bool LoggedIn = false;  // the user logged in through the login dialog
};

class TNetConfig
{
public:
    // One consistent copy of every field.
    TNetFields Copy() const
    {
        QMutexLocker lock(&m_lock);
        return m_fields;
    }
    // Changes several fields as one step: `change` runs under the lock and
    // must not wait for anything.
    template <typename F> void Edit(F change)
    {
        QMutexLocker lock(&m_lock);
        change(m_fields);
    }

    void SetCredentials(const QString &login, const QString &password)
    {
        Edit([&](TNetFields &f) {
            f.WebLogin = login;
            f.WebPassword = password;
        });
    }
    void SetContext(const QString &context)
    {
        Edit([&](TNetFields &f) { f.Context = context; });
    }
    void SetConnected(bool connected)
    {
        Edit([&](TNetFields &f) { f.Connected = connected; });
    }
    void SetLoggedIn(bool loggedIn)
    {
        Edit([&](TNetFields &f) { f.LoggedIn = loggedIn; });
    }

    QString Context() const
    {
        QMutexLocker lock(&m_lock);
        return m_fields.Context;
    }
    bool Connected() const
    {
        QMutexLocker lock(&m_lock);
        return m_fields.Connected;
    }
    bool LoggedIn() const
    {
        QMutexLocker lock(&m_lock);
        return m_fields.LoggedIn;
    }

private:
    mutable QMutex m_lock;
    TNetFields m_fields;
};
