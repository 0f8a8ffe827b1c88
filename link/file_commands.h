#pragma once
// The scanner application's file commands over the block protocol.

#include "block_protocol.h"

#include <QByteArray>
#include <QString>

class TComCipher80XX;

namespace FileName {
inline const char *const Config = "TempCfg";
inline const char *const Info = "Info";
} // namespace FileName

// The most the information block may hold: the 45 keys of "Scan Infos"
// with values of 80 characters each still fit.
constexpr qsizetype kMaxInfoSize = 4096;

// Both file commands drop whatever input still waits before they send
// their request.
//
// On return output holds the file, or is empty after any failure, a file
// larger than maxSize included (the caller knows what the file may hold:
// kImageMaxSize for "TempCfg", kMaxInfoSize for "Info").
void GetFile(const QString &name, QByteArray &output, int command, const TProgressCallback &progress,
             TComCipher80XX &driver, qsizetype maxSize);

// True when the scanner acknowledged the request and every block.
bool PutFile(const QString &name, const QByteArray &data, int command, const TProgressCallback &progress,
             TComCipher80XX &driver);

// Command 4 without data; nothing is awaited. The caller closes the port.
void EndLink(TComCipher80XX &driver);

// The block size of a put acknowledgement: decimal digits only; above 1024
// counts as 1024. -1 when it is no number or below 10 (no room for data).
int ParseBlockSize(const QByteArray &text);
