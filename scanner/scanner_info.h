#pragma once
// The scanner's information block ("Info"): entries key=value joined by
// "&", in the ANSI code page. Turned into the "label<TAB>value" lines of
// "Scan Infos" and into the three scanner values the image codec consults.

#include "block_protocol.h"
#include "scanner_values.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class TComCipher80XX;

// The label shown for a key; an unknown key is shown unchanged.
QString InfoLabel(const QString &key);

// One line per entry, in order. Entries that tell a value update it; the
// others leave values as they were. Empty entries are skipped; a "dv" or
// "sv" entry whose value cannot be read (empty, or fewer than three version
// parts) is shown but leaves the value it would set unchanged.
QStringList ParseInfoText(const QString &text, TScannerValues &values);

// Logs "Get Infos Config...", runs started (the window opens its progress
// box there), gets "Info" (command 21), logs "Infos Config : " and the text
// and parses it. False when nothing came; the caller reports error 20210.
bool GetScannerInfos(TComCipher80XX &driver, QStringList &lines, TScannerValues &values,
                     const TProgressCallback &progress, const std::function<void()> &started = {});
