#pragma once
// Configuration document -> scanner configuration image (image_format.h).
//
// The scanner values decide the image: format 2 when the application is
// 6.3 or later (major >= 6 and minor >= 3), format 1 otherwise; records the
// application's version does not know are left out; the SD card, buzzer,
// vibrator and WPA2 records need a kernel code of 84 or 82; the Wi-Fi
// records need DeviceFlag. Version numbers and the kernel code are turned
// into integers only when a condition needs them, left to right, so a
// version "7.x" never needs its build number.
//
// The writer never shows anything: on failure it returns no image and a
// failure without a code carrying a French sentence, which the caller shows
// and logs (message box in the window, stderr in the command-line program)
// before sending nothing. It fails when
//   - a version number a condition needs is missing or not a decimal
//     number, or the kernel code is not one when the kernel test is needed;
//   - an integer element's text is not an integer (TConversionError's text);
//   - the data part would pass 1024 bytes;
//   - the plain Password is longer than 64 characters;
//   - a Hexa WEP key has an odd number of characters or a non-hexadecimal
//     character;
//   - in format 1, a text holds a character whose low byte is 0, or a Hexa
//     WEP key spells the byte 00 (either would end the record early and the
//     rest would be read as other records). Format 2 gives every record its
//     length, so both pass there.
// Values are otherwise not checked: integers are reduced to their byte or
// word. The document is only read (apart from its inner elements, which the
// child accessors create when missing).

#include "config_document.h"
#include "result.h"
#include "scanner_values.h"

#include <QByteArray>

struct TImageWriteResult
{
    QByteArray Image; // data part + trailer; empty on failure
    TResult Result;
    bool Ok() const { return Result.Ok(); }
};

TImageWriteResult WriteConfigImage(const TXMLConfigType &root, const TScannerValues &scanner);
