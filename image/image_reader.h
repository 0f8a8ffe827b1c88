#pragma once
// Scanner configuration image (image_format.h) -> configuration document.
//
// The result starts as NewDefaultConfigDocument() and every record read
// changes one element, the last record of a tag winning. The reader shows
// its own errors through ShowMessage (message_box.h) and then writes them
// with WriteLog, in that order:
//   - BadMd5: the trailer does not match the data part, or the image is
//     shorter than a trailer (33 bytes) or longer than 1057 bytes. Error
//     20213 is shown and logged; the default document is returned and no
//     record is read.
//   - UnsupportedVersion: a version record other than "1"/"2" (format 1)
//     or "2" (format 2). Error 20212 is shown and logged, then one more
//     log line with the image's size; the document as read so far is
//     returned.
//   - Undecidable: a tag 8 record while scanner.AppVersion lacks a usable
//     major (or, for major 5, minor) number. A French message is shown,
//     nothing is logged, and no document is returned.
// In every case but Undecidable the caller gets a document and may use it
// as the window would (the values after an error are mostly defaults).
// Nothing is ever read outside the image: a record that runs past the data
// part reads on into the trailer, and one that runs past the end stops there.

#include "config_document.h"
#include "scanner_values.h"

#include <QByteArray>

#include <optional>

enum class TImageReadStatus { Ok, BadMd5, UnsupportedVersion, Undecidable };

struct TImageReadResult
{
    TImageReadStatus Status = TImageReadStatus::Ok;
    std::optional<TXMLConfigType> Root; // absent only when Undecidable
};

TImageReadResult ReadConfigImage(const QByteArray &image, const TScannerValues &scanner);
