#pragma once
// The tool's own preferences, config.txt in AppDir: login, whether the login
// dialog fills the password in, the port and "Auto" choice of the last
// scanner connection, and two keys kept for older versions (LANGUE, SKIN).
// The password itself lives in the per-user credential store; the older
// scrambled form of the PWD line is read, and written only where the store
// cannot take the password (it fails, does not answer, or there is no login).

#include "credential_store.h"

#include <QString>

struct TConfigFile
{
    QString Language;          // LANGUE
    QString Skin;              // SKIN
    QString WebLogin;          // LOG
    QString WebPassword;       // PWD (kept in the credential store)
    bool KeepPassword = false; // KEEP
    QString DefaultCom;        // DEFAULTCOM
    bool AutoPort = false;     // AUTO
    // Set by ReadSettings when the store failed or did not answer while it
    // was asked for the login's password: an empty WebPassword then means
    // "not known", and WriteSettings leaves the store's entry alone instead
    // of removing it.
    bool PasswordUnread = false;
};

// Files above this size are not settings files (ours is ~300 bytes): they
// are ignored unread, so a huge or endless file cannot stall the start-up.
constexpr qint64 kMaxSettingsFileSize = 64 * 1024;

// Fills `settings` from directory + "config.txt". Never fails: a missing,
// foreign or oversized file leaves the record empty. When the file gives a
// login but no password, the password comes from `store`.
void ReadSettings(TConfigFile &settings, const QString &directory, TCredentialStore &store);

// Replaces directory + "config.txt" (atomically where the folder allows a
// temporary file, in place otherwise) and then files WebPassword in `store`
// under the login as the reader will see it (an empty password removes the
// entry). Once the new password is filed, the entry of the login the
// replaced file named is removed if the login changed.
// When the store cannot take the password (fails, does not answer) or there
// is no login to file it under, the password stays in the file in the older
// scrambled PWD form, and the store's failure is logged; a password that
// form cannot hold (characters beyond the 8-bit range) is then not kept.
// False, with the French reason in `reason`, when the file could not be
// written or a value holds a line break; the store is then left as it was.
bool WriteSettings(const TConfigFile &settings, const QString &directory, TCredentialStore &store,
                   QString *reason = nullptr);

// The older PWD form: value = ScramblePassword(p) + CheckValue(ScramblePassword(p)).
QString CheckValue(const QString &text);
QString ScramblePassword(const QString &password);
// False when `scrambled` is not made of hexadecimal pairs.
bool UnscramblePassword(const QString &scrambled, QString &password);
