#pragma once
// The tool's own preferences, config.txt in AppDir: login, whether the login
// dialog fills the password in, the port and "Auto" choice of the last
// scanner connection, and two keys kept for older versions (LANGUE, SKIN).
// The password itself lives in the per-user credential store; older files
// that still carry it scrambled on the PWD line are read.

#include "credential_store.h"

#include <QString>

struct TConfigFile
{
    QString Language;    // LANGUE
    QString Skin;        // SKIN
    QString WebLogin;    // LOG
    QString WebPassword; // PWD (kept in the credential store)
    bool KeepPassword = false; // KEEP
    QString DefaultCom;  // DEFAULTCOM
    bool AutoPort = false; // AUTO
};

// Files above this size are not settings files (ours is ~300 bytes): they
// are ignored unread, so a huge or endless file cannot stall the start-up.
constexpr qint64 kMaxSettingsFileSize = 64 * 1024;

// Fills `settings` from directory + "config.txt". Never fails: a missing,
// foreign or oversized file leaves the record empty. When the file gives a
// login but no password, the password comes from `store`.
void ReadSettings(TConfigFile &settings, const QString &directory,
                  TCredentialStore &store = DefaultCredentialStore());

// Replaces directory + "config.txt" atomically (the old file stays whole if
// anything fails) and then files WebPassword in `store` under WebLogin (an
// empty password removes the entry). False when the file could not be
// written; the store is then left as it was. A store that fails or does not
// answer only costs the kept password: the call still succeeds and logs it.
bool WriteSettings(const TConfigFile &settings, const QString &directory,
                   TCredentialStore &store = DefaultCredentialStore());

// The older PWD form: value = ScramblePassword(p) + CheckValue(ScramblePassword(p)).
QString CheckValue(const QString &text);
QString ScramblePassword(const QString &password);
// False when `scrambled` is not made of hexadecimal pairs.
bool UnscramblePassword(const QString &scrambled, QString &password);
